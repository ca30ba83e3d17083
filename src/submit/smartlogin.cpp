// The smart matcher's login: the user field, the visible password fields and
// the submit control of the form they belong to.
#include "submit/smartmatcher.h"

#include "submit/smartfield.h"

using smartfield::Field;

namespace {

// These are the value keys the login acts on; readFields returns only fields whose best rule is
// one of them.
const QString kUser = QStringLiteral("user");
const QString kPassword = QStringLiteral("password");
const QString kSubmit = QStringLiteral("submit");
const QString kAgree = QStringLiteral("agree");

bool isLoginValue(const QString &key)
{
    return key == kUser || key == kPassword || key == kSubmit || key == kAgree;
}

// The field must have a rule, which readFields guarantees for every field it returns.
SmartDecision decisionFor(const Field &field, SmartDecision::Action action, const QString &reason)
{
    SmartDecision decision;
    decision.index = field.index;
    decision.name = field.name;
    decision.action = action;
    decision.valueKey = field.rule->value;
    decision.reason = reason;
    return decision;
}

QString reasonOf(const Field &field)
{
    return QStringLiteral("%1: %2").arg(field.rule->describe, field.fit.because(field.evidence));
}

} // namespace

QList<SmartDecision> PlanSmartLogin(PageDocument &document, const QString &userName, const QString &password,
                                    const smart::RuleTable &rules)
{
    using Action = SmartDecision::Action;
    std::vector<Field> fields = smartfield::readFields(document, rules, isLoginValue);
    QList<SmartDecision> decisions;
    // Positions in `fields` of what the login uses.
    QList<int> users, passwords, submits;
    for (int i = 0; i < int(fields.size()); ++i) {
        const Field &field = fields[i];
        // Unusable fields become Skip decisions and never become candidates, so a hidden password
        // field is neither filled nor used to place the user field.
        if (!field.visibleEtc) {
            SmartDecision skip =
                decisionFor(field, Action::Skip, QStringLiteral("%1; the field is %2").arg(reasonOf(field), field.unusable));
            skip.invisible = !field.view.visible;
            decisions.append(skip);
            continue;
        }
        const QString &key = field.rule->value;
        if (key == kUser)
            users.append(i);
        else if (key == kPassword)
            passwords.append(i);
        else if (key == kSubmit)
            submits.append(i);
        else if (key == kAgree && !field.checked)
            decisions.append(decisionFor(field, Action::Tick, reasonOf(field)));
    }

    // The user field is the one just before the first password field (a
    // page may have a search box or a sign-up form elsewhere); without a
    // password field, the first one.
    int user = -1;
    const int firstPassword = passwords.isEmpty() ? -1 : passwords.first();
    // Example: user fields at positions 1 and 5 and a password at 3. Candidate 1 is taken, then 5
    // comes after the password and stops the loop, so the user field is 1. With no password, the
    // loop stops at the first candidate.
    for (int candidate : std::as_const(users)) {
        if (firstPassword >= 0 && candidate > firstPassword)
            break;
        user = candidate;
        if (firstPassword < 0)
            break;
    }
    // This is reached when every user field comes after the first password field; the first of
    // them is then used.
    if (user < 0 && !users.isEmpty())
        user = users.first();
    int lastFilled = -1;
    // With an empty user name nothing is written to the user field, and it does not count towards
    // placing the submit control.
    if (user >= 0 && !userName.isEmpty()) {
        SmartDecision decision = decisionFor(fields[user], Action::Write, reasonOf(fields[user]));
        decision.value = userName;
        decisions.append(decision);
        lastFilled = user;
    }
    if (!password.isEmpty()) {
        // Every visible password field gets the password, which covers a form that asks for it
        // twice.
        for (int i : std::as_const(passwords)) {
            SmartDecision decision = decisionFor(fields[i], Action::Write, QStringLiteral("password: a visible password field"));
            decision.value = password;
            decision.secret = true;
            decisions.append(decision);
            lastFilled = qMax(lastFilled, i);
        }
    }
    // When nothing was filled, no submit control is clicked.
    if (lastFilled < 0)
        return decisions;

    // The form's own submit control: the first one after the fields filled,
    // else the last one before them.
    int submit = -1;
    // Example: submit controls at 2 and 7 with the last filled field at 4. Position 2 is
    // remembered first, then 7 comes after 4 and wins. With a submit control only at 2, that one
    // stays.
    for (int i : std::as_const(submits)) {
        if (i > lastFilled) {
            submit = i;
            break;
        }
        submit = i;
    }
    if (submit >= 0) {
        const Field &field = fields[submit];
        const QString caption = field.evidence.text[size_t(smart::Source::Label)];
        decisions.append(decisionFor(field, Action::Click,
                                     caption.isEmpty() ? QStringLiteral("submit control: the login form's")
                                                       : QStringLiteral("submit control: \"%1\", the login form's").arg(caption)));
    }
    return decisions;
}

QList<SmartDecision> SmartFillLoginFields(PageDocument &document, const QString &userName, const QString &password,
                                          FillLog *log)
{
    // The plan is returned, so the caller can show why each field was handled as it was.
    const QList<SmartDecision> plan = PlanSmartLogin(document, userName, password);
    ApplySmartPlan(document, plan, log);
    return plan;
}
