/*
 * Plans and applies the smart matcher's form fill from the feed information. FillPlanner reads the
 * fields whose best rule is a fill value. It then reassigns generic address fields to the feed or
 * site address and picks category list options, before turning each field into one decision.
 * ApplySmartPlan carries out the writes and ticks in plan order and the click last, logging as it
 * goes. Because planning and applying are separate, a plan can also be compared with the
 * name-keyword rules without touching the page.
 */
#include "submit/smartmatcher.h"

#include "submit/smartfield.h"

using smart::Evidence;
using smart::Fit;
using smart::RuleTable;
using smart::ValueRule;
using smartfield::Field;

namespace {

using FeedField = QString FeedInfo::*;

// The values the form fill writes and the feed information each takes.
struct FillValue
{
    const char *key;
    FeedField field;
};
// Entries with a null member take nothing from the feed information, and feedValue gives them an
// empty text. The address fields are resolved by placeAddresses, and agree becomes a tick.
const FillValue kFillValues[] = {
    {"email", &FeedInfo::EMail},
    {"title", &FeedInfo::Title},
    {"description", &FeedInfo::Description},
    {"tags", &FeedInfo::Tags},
    {"owner", &FeedInfo::Owner},
    {"category", &FeedInfo::Category},
    {"feedUrl", &FeedInfo::Url},
    {"siteUrl", &FeedInfo::SiteUrl},
    {"address", nullptr}, // the feed URL or the site address, by placement
    {"agree", nullptr},   // a check mark
};

const QString kFeedUrl = QStringLiteral("feedUrl");
const QString kSiteUrl = QStringLiteral("siteUrl");
const QString kAddress = QStringLiteral("address");
const QString kCategory = QStringLiteral("category");
const QString kAgree = QStringLiteral("agree");
// What the RSS feeds dialog holds when no category was chosen.
const QString kNoCategory = QStringLiteral("[No category selected]");

bool isFillValue(const QString &key)
{
    for (const FillValue &value : kFillValues) {
        if (key == QLatin1String(value.key))
            return true;
    }
    return false;
}

QString feedValue(const FeedInfo &feed, const QString &key)
{
    for (const FillValue &value : kFillValues) {
        // Entries without a member are passed over, so "address" and "agree" yield an empty text
        // here.
        if (value.field && key == QLatin1String(value.key))
            return feed.*value.field;
    }
    return {};
}

// The option of a category list that takes `category`: the one whose text
// equals it, else the first whose text contains it; -1 for none.
int categoryOption(const QStringList &texts, const QString &category, bool *equal)
{
    // Exact matches are looked for before partial ones. Example: category "News" with options
    // ["Newsletters", "news"] picks "news" at 1 as equal; without that option, the second pass
    // picks "Newsletters" at 0 as contains.
    const QString wanted = category.simplified();
    for (int i = 0; i < texts.size(); ++i) {
        if (texts[i].simplified().compare(wanted, Qt::CaseInsensitive) == 0) {
            *equal = true;
            return i;
        }
    }
    for (int i = 0; i < texts.size(); ++i) {
        if (texts[i].contains(wanted, Qt::CaseInsensitive)) {
            *equal = false;
            return i;
        }
    }
    return -1;
}

SmartDecision decisionFor(const Field &field, SmartDecision::Action action, const QString &reason)
{
    SmartDecision decision;
    decision.index = field.index;
    decision.name = field.name;
    decision.action = action;
    // A field without a rule gets an empty value key instead of a dereference.
    decision.valueKey = field.rule ? field.rule->value : QString();
    decision.reason = reason;
    return decision;
}

class FillPlanner
{
public:
    FillPlanner(const FeedInfo &feed, const RuleTable &rules) : m_feed(feed), m_rules(rules) {}

    QList<SmartDecision> plan(PageDocument &document)
    {
        // The fields are kept as a member because the placement steps below adjust their rule,
        // note and option in place. Those steps must run before decide(), which reads what they
        // set.
        m_fields = smartfield::readFields(document, m_rules, [](const QString &key) { return isFillValue(key); });
        placeAddresses();
        placeCategories();
        QList<SmartDecision> decisions;
        for (Field &field : m_fields) {
            if (!field.rule)
                continue;
            if (!field.visibleEtc) {
                SmartDecision skip = decisionFor(field, SmartDecision::Action::Skip,
                                                 QStringLiteral("%1: %2; the field is %3")
                                                     .arg(field.rule->describe, field.fit.because(field.evidence),
                                                          field.unusable));
                skip.invisible = !field.view.visible;
                decisions.append(skip);
                continue;
            }
            decisions.append(decide(field));
        }
        return decisions;
    }

private:
    // The feed URL goes to the fields that ask for the feed. On a form
    // without one, it goes to the single field that asks for an address;
    // with a feed field there, a single such field is the listed site's.
    void placeAddresses()
    {
        bool feedField = false;
        QList<Field *> addresses;
        for (Field &field : m_fields) {
            // Hidden or unusable fields are not counted, so a hidden feed field does not turn a
            // lone address field into the site address.
            if (!field.rule || !field.visibleEtc)
                continue;
            if (field.rule->value == kFeedUrl)
                feedField = true;
            else if (field.rule->value == kAddress)
                addresses.append(&field);
        }
        for (Field *field : std::as_const(addresses)) {
            const QString evidence = field->fit.because(field->evidence);
            // Example: two address fields keep the address rule with a note, and decide() later
            // skips both. A single one with no feed field becomes the feed URL; a single one
            // beside a feed field becomes the site address.
            if (addresses.size() > 1) {
                field->note = QStringLiteral("one of %1 address fields, none of which asks for the feed (%2)")
                                  .arg(addresses.size())
                                  .arg(evidence);
            } else if (!feedField) {
                field->rule = m_rules.rule(kFeedUrl);
                field->note = QStringLiteral("the only field that asks for an address (%1)").arg(evidence);
            } else {
                field->rule = m_rules.rule(kSiteUrl);
                field->note = QStringLiteral("the only address field beside the feed's (%1)").arg(evidence);
            }
        }
    }

    void placeCategories()
    {
        const QString category = m_feed.Category.trimmed();
        // Nothing is placed when the feed has no category or only the placeholder text the feeds
        // dialog stores.
        if (category.isEmpty() || category == kNoCategory)
            return;
        for (Field &field : m_fields) {
            if (!field.rule || !field.visibleEtc || field.rule->value != kCategory
                || field.evidence.control != smart::Control::Select)
                continue;
            bool equal = false;
            field.option = categoryOption(field.view.optionTexts, category, &equal);
            if (field.option < 0)
                continue;
            // Once any visible category list takes the category, decide() skips text category
            // fields, so the category is not written twice.
            m_listMatched = true;
            field.note = QStringLiteral("option \"%1\" %2 the category (%3)")
                             .arg(field.view.optionTexts[field.option].simplified(),
                                  equal ? QStringLiteral("equals") : QStringLiteral("contains"),
                                  field.fit.because(field.evidence));
        }
    }

    SmartDecision decide(Field &field)
    {
        const ValueRule &rule = *field.rule;
        // A note from placement replaces the plain evidence explanation in the reason.
        const QString because = field.note.isEmpty() ? field.fit.because(field.evidence) : field.note;
        const QString reason = QStringLiteral("%1: %2").arg(rule.describe, because);
        using Action = SmartDecision::Action;

        if (rule.value == kAgree) {
            if (field.checked)
                return decisionFor(field, Action::Keep, reason + QStringLiteral("; already ticked"));
            return decisionFor(field, Action::Tick, reason);
        }
        // An address field that still has the address rule is one of several, so none of them gets
        // a value.
        if (rule.value == kAddress)
            return decisionFor(field, Action::Skip, reason);
        if (field.evidence.control == smart::Control::Select) {
            // A select that is not a category list, or whose options have none matching, is
            // skipped.
            if (rule.value != kCategory || field.option < 0)
                return decisionFor(field, Action::Skip,
                                   reason + QStringLiteral("; no option takes the category"));
            // An option the page or the user already chose is kept.
            if (!smartfield::selectIsEmpty(field.view))
                return decisionFor(field, Action::Keep, reason + QStringLiteral("; an option is already chosen"));
            SmartDecision decision = decisionFor(field, Action::Write, reason);
            // The option index comes from the option texts, so it picks the value at the same
            // position; value() gives an empty text if that position is missing.
            decision.value = field.view.optionValues.value(field.option);
            return decision;
        }
        QString value = feedValue(m_feed, rule.value);
        if (rule.value == kCategory) {
            // The category goes to a matched list rather than to a text field.
            if (m_listMatched)
                return decisionFor(field, Action::Skip, reason + QStringLiteral("; the category list took it"));
            // The placeholder text counts as having no category, so it is never written into a
            // field.
            if (value.trimmed() == kNoCategory)
                value.clear();
        }
        if (value.trimmed().isEmpty())
            return decisionFor(field, Action::Skip,
                               reason + QStringLiteral("; no %1 in the feed information").arg(rule.describe));
        if (!smartfield::textIsEmpty(field.value, field.view))
            return decisionFor(field, Action::Keep, reason + QStringLiteral("; it already holds a value"));
        SmartDecision decision = decisionFor(field, Action::Write, reason);
        decision.value = value;
        return decision;
    }

    const FeedInfo &m_feed;
    const RuleTable &m_rules;
    std::vector<Field> m_fields;
    bool m_listMatched = false;
};

} // namespace

QList<SmartDecision> PlanSmartFill(PageDocument &document, const FeedInfo &feed, const RuleTable &rules)
{
    return FillPlanner(feed, rules).plan(document);
}

void ApplySmartPlan(PageDocument &document, const QList<SmartDecision> &plan, FillLog *log)
{
    // Only one click is kept; if the plan holds more than one Click, the last one wins.
    const SmartDecision *click = nullptr;
    for (const SmartDecision &decision : plan) {
        switch (decision.action) {
        case SmartDecision::Action::Write:
            // Indices come from planning on this document, so its elements must stay the same
            // between planning and applying.
            document.element(decision.index)->setValue(decision.value);
            if (log)
                log->wrote(decision.index, decision.name, decision.value, decision.reason, decision.secret);
            break;
        case SmartDecision::Action::Tick:
            document.element(decision.index)->setChecked(true);
            if (log)
                log->ticked(decision.index, decision.name);
            break;
        case SmartDecision::Action::Click:
            click = &decision;
            break;
        case SmartDecision::Action::Skip:
            // Skips are logged only for invisible fields; other skips and every Keep leave no log
            // entry.
            if (log && decision.invisible)
                log->skippedInvisible(decision.index, decision.name);
            break;
        case SmartDecision::Action::Keep:
            break;
        }
    }
    // Clicked after every write, so the form sends them all.
    if (click)
        document.element(click->index)->click();
}

QList<SmartDecision> SmartFillFormFields(PageDocument &document, const FeedInfo &feed, FillLog *log)
{
    // The plan is returned, so the caller can report the reason behind each decision.
    const QList<SmartDecision> plan = PlanSmartFill(document, feed);
    ApplySmartPlan(document, plan, log);
    return plan;
}
