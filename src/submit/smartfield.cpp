/*
 * Turns a page document's form controls into candidate fields for the smart matcher. Each input,
 * textarea, select or button element has its evidence read and is scored against every value rule
 * the caller wants. It then keeps the best-fitting rule, whether it is usable, and its current
 * value. Elements that no rule fits are dropped, so callers only see fields worth deciding on. The
 * two emptiness tests let callers decide whether a field already holds something worth keeping.
 */
#include "submit/smartfield.h"

namespace smartfield {

namespace {

// The checks run in a fixed order, so a hidden field that is also disabled reports "not visible";
// an empty result means the field is usable.
QString unusableReason(const ElementView &view)
{
    if (!view.visible)
        return QStringLiteral("not visible");
    if (view.disabled)
        return QStringLiteral("disabled");
    if (view.readOnly)
        return QStringLiteral("read-only");
    return {};
}

} // namespace

std::vector<Field> readFields(PageDocument &document, const smart::RuleTable &rules,
                        const std::function<bool(const QString &)> &use)
{
    const QList<smart::ValueRule> &values = rules.values();
    // Whether each rule's value is wanted is asked once per rule, not once per field and rule.
    QList<bool> used(values.size());
    for (int r = 0; r < values.size(); ++r)
        used[r] = use(values[r].value);
    std::vector<Field> fields;
    fields.reserve(size_t(document.elementCount()));
    const int count = document.elementCount();
    for (int i = 0; i < count; ++i) {
        PageElement *element = document.element(i);
        if (!element)
            continue;
        ElementView view = element->view();
        const QString tag = view.tag.toLower();
        if (tag != QLatin1String("input") && tag != QLatin1String("textarea") && tag != QLatin1String("select")
            && tag != QLatin1String("button"))
            continue;
        Field field;
        field.index = i;
        field.element = element;
        field.evidence = smart::readEvidence(*element, view, rules);
        // A control kind of None means the evidence gave nothing the rules handle, so the element
        // is dropped.
        if (field.evidence.control == smart::Control::None)
            continue;
        field.name = field.evidence.text[size_t(smart::Source::Name)];
        if (field.evidence.control == smart::Control::Submit) {
            // A button says what it does in its value (its caption).
            const QString caption = element->property(QStringLiteral("value"));
            // The caption only stands in for the label when the page gave none. The label source
            // then carries it both for rule matching and for the login's click reason.
            if (view.label.isEmpty() && !caption.isEmpty()) {
                field.evidence.text[size_t(smart::Source::Label)] = caption.simplified();
                field.evidence.words[size_t(smart::Source::Label)] = smart::splitWords(caption);
            }
        }
        // Password and submit controls take the first allowed rule that is not ruled out, even at
        // a score of zero or below, since their kind alone identifies them.
        const bool structural = field.evidence.control == smart::Control::Password
            || field.evidence.control == smart::Control::Submit;
        const smart::ValueRule *fallback = nullptr;
        smart::Fit fallbackFit;
        const QList<smart::Fit> fits = smart::fitsOf(field.evidence, rules);
        for (int r = 0; r < values.size(); ++r) {
            const smart::ValueRule *rule = &values[r];
            if (!used[r] || !rule->allows(field.evidence.control))
                continue;
            const smart::Fit &fit = fits[r];
            if (fit.ruledOut)
                continue;
            if (structural) {
                if (!field.rule) {
                    field.rule = rule;
                    field.fit = fit;
                }
                continue;
            }
            // Other fields need positive evidence before any rule can claim them.
            if (fit.score <= 0)
                continue;
            if (rule->fallback) {
                // Strict greater-than keeps the earlier rule on a tie: with two rules both scoring
                // 3, the first one stays.
                if (!fallback || fit.score > fallbackFit.score) {
                    fallback = rule;
                    fallbackFit = fit;
                }
            } else if (!field.rule || fit.score > field.fit.score) {
                field.rule = rule;
                field.fit = fit;
            }
        }
        // A fallback is used only when no regular rule scored above zero.
        if (!field.rule && fallback) {
            field.rule = fallback;
            field.fit = fallbackFit;
        }
        if (!field.rule)
            continue;
        field.unusable = unusableReason(view);
        field.visibleEtc = field.unusable.isEmpty();
        if (field.evidence.control == smart::Control::Check)
            field.checked = element->property(QStringLiteral("checked")) == QLatin1String("true");
        else if (field.evidence.control != smart::Control::Select)
            field.value = element->property(QStringLiteral("value"));
        field.view = std::move(view);
        fields.push_back(std::move(field));
    }
    return fields;
}

bool textIsEmpty(const QString &value, const ElementView &view)
{
    const QString trimmed = value.trimmed();
    // The placeholder comparison uses the untrimmed value, so a placeholder with extra blanks
    // around it does not match.
    return trimmed.isEmpty() || trimmed == QLatin1String("http://") || trimmed == QLatin1String("https://")
        || (!view.placeholder.isEmpty() && value == view.placeholder);
}

bool selectIsEmpty(const ElementView &view)
{
    const int selected = view.selectedIndex;
    // Index 0 counts as empty because the first option is taken as a prompt, and any out-of-range
    // index also counts as empty. Example: selectedIndex 2 with option values ["", "a", ""] is
    // empty, because that option's value is empty.
    return selected <= 0 || selected >= view.optionValues.size() || view.optionValues[selected].isEmpty();
}

} // namespace smartfield
