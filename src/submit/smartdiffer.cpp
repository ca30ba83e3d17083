// How many fields the smart matcher would fill differently from the
// name-keyword rules: both are run on the document without changing it and
// their outcomes compared field by field.
#include "submit/smartmatcher.h"

#include "submit/formfiller.h"

#include <QHash>
#include <QSet>

#include <memory>
#include <optional>
#include <unordered_map>

namespace {

// What a run would leave in a field.
struct Outcome
{
    // Empty when the run never set the value, which is how "left alone" is told apart from "set to
    // an empty text".
    std::optional<QString> value;
    std::optional<bool> checked;
};

// A document that passes every read through and keeps every change to itself.
class DryRunDocument : public PageDocument
{
public:
    // Only a reference to the wrapped document is kept, so that document must outlive this
    // wrapper.
    explicit DryRunDocument(PageDocument &document) : m_document(document) {}

    int bodyTextLength() const override { return m_document.bodyTextLength(); }
    // Frames are reported as absent, so a run over this wrapper sees only the top document's
    // elements.
    int frameCount() const override { return 0; }
    PageDocument *frameDocument(int) override { return nullptr; }
    int elementCount() const override { return m_document.elementCount(); }
    // The first lookup of an index creates its wrapper and its outcome entry via operator[], so
    // outcomes() can hold entries with nothing set for elements that were only looked up.
    PageElement *element(int index) override
    {
        PageElement *inner = m_document.element(index);
        if (!inner)
            return nullptr;
        auto &slot = m_elements[index];
        if (!slot)
            slot = std::make_unique<Element>(*inner, m_outcomes[index]);
        return slot.get();
    }

    const QHash<int, Outcome> &outcomes() const { return m_outcomes; }

private:
    class Element : public PageElement
    {
    public:
        Element(PageElement &inner, Outcome &outcome) : m_inner(inner), m_outcome(outcome) {}
        bool isInput() const override { return m_inner.isInput(); }
        QString type() const override { return m_inner.type(); }
        QString name() const override { return m_inner.name(); }
        // Writes go only to the outcome record; the real element keeps its value.
        void setValue(const QString &value) override { m_outcome.value = value; }
        void setChecked(bool checked) override { m_outcome.checked = checked; }
        QString property(const QString &name) const override { return m_inner.property(name); }
        // Clicking does nothing, so a dry run never submits the form.
        void click() override {}
        ElementView view() const override { return m_inner.view(); }

    private:
        PageElement &m_inner;
        Outcome &m_outcome;
    };

    PageDocument &m_document;
    QHash<int, Outcome> m_outcomes;
    std::unordered_map<int, std::unique_ptr<Element>> m_elements;
};

} // namespace

int SmartWouldDiffer(PageDocument &document, const FeedInfo &feed)
{
    // The name-keyword rules run against the wrapper, so their writes land in its outcomes instead
    // of on the page.
    DryRunDocument keywords(document);
    FillFormFields(keywords, feed);
    QHash<int, Outcome> smart;
    // The smart plan is only planned, never applied, so its Write and Tick decisions are turned
    // into outcomes here; Skip, Keep and Click leave nothing.
    for (const SmartDecision &decision : PlanSmartFill(document, feed)) {
        if (decision.action == SmartDecision::Action::Write)
            smart[decision.index].value = decision.value;
        else if (decision.action == SmartDecision::Action::Tick)
            smart[decision.index].checked = true;
    }

    // Compared with what the field holds now wherever only one run changes it.
    QSet<int> touched;
    for (auto it = keywords.outcomes().cbegin(); it != keywords.outcomes().cend(); ++it) {
        // An element that was only looked up, with nothing set, does not count as touched.
        if (it->value || it->checked)
            touched.insert(it.key());
    }
    for (auto it = smart.cbegin(); it != smart.cend(); ++it)
        touched.insert(it.key());
    int differ = 0;
    for (int index : std::as_const(touched)) {
        const Outcome a = keywords.outcomes().value(index);
        const Outcome b = smart.value(index);
        PageElement *element = document.element(index);
        if (a.value || b.value) {
            // When only one run writes, the other side stands for the field's current value.
            // Example: the field holds "x", the keyword run writes "x" and the smart run leaves
            // it; both sides compare as "x", so there is no difference.
            const QString now = (a.value && b.value) ? QString() : element->property(QStringLiteral("value"));
            if (a.value.value_or(now) != b.value.value_or(now)) {
                ++differ;
                // A field counts at most once, even when both its value and its check state
                // differ.
                continue;
            }
        }
        if (a.checked || b.checked) {
            // The check state is read as the text of the "checked" property, and only "true"
            // counts as ticked.
            const bool now = element->property(QStringLiteral("checked")) == QLatin1String("true");
            if (a.checked.value_or(now) != b.checked.value_or(now))
                ++differ;
        }
    }
    return differ;
}
