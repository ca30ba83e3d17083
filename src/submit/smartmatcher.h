// The smart matcher: fills the fields of one page document by what their
// labels say, from the rules in resources/rules/smartrules.json. It is the
// alternative to the name-keyword rules (formfiller.h, loginfiller.h) that
// the user chooses in the RSS feeds dialog.
//
// Only fields the user can see, that are enabled and writable, are decided.
// A field that already holds something (other than "http://" or its own
// placeholder) keeps it; a selection list counts as empty when its selected
// option has an empty value or is its first option. Check boxes and radio
// buttons are ticked only when their label asks for agreement or
// notification. Every decision carries its reason, for the fill report.
#pragma once

#include "submit/feedinfo.h"
#include "submit/fillreport.h"
#include "submit/pagedocument.h"
#include "submit/smartrules.h"

#include <QList>
#include <QString>

struct SmartDecision
{
    enum class Action {
        Write, // the value goes into the field
        Tick,  // the check box or radio button gets its check mark
        Click, // the submit control is clicked (login)
        Keep,  // the field fits a value but keeps what it holds
        Skip,  // the field fits a value but is left alone (see reason)
    };
    int index = -1;   // position in the document's all-elements collection
    QString name;     // the field's name attribute
    Action action = Action::Write;
    QString valueKey; // the rule's value: "feedUrl", "email", "category", "agree", "user", ...
    QString value;    // what is written (Write); never shown for passwords
    QString reason;   // "feed URL: label "RSS feed URL" says "rss feed""
    bool invisible = false; // Skip: because the user cannot see the field
    bool secret = false;    // Write: a password
};

// What the matcher would do to the document, changing nothing. A PageError
// from the document propagates.
QList<SmartDecision> PlanSmartFill(PageDocument &document, const FeedInfo &feed,
                                   const smart::RuleTable &rules = smart::RuleTable::builtIn());
QList<SmartDecision> PlanSmartLogin(PageDocument &document, const QString &userName, const QString &password,
                                    const smart::RuleTable &rules = smart::RuleTable::builtIn());

// Makes the writes, ticks and the click of a plan, in order (the click
// last), telling `log` (when given) each write and tick as it is made and
// the fields skipped because the user cannot see them. A PageError ends it;
// what was changed before stays.
void ApplySmartPlan(PageDocument &document, const QList<SmartDecision> &plan, FillLog *log = nullptr);

// Plan and apply: the smart counterparts of FillFormFields and FillLoginFields.
QList<SmartDecision> SmartFillFormFields(PageDocument &document, const FeedInfo &feed, FillLog *log = nullptr);
QList<SmartDecision> SmartFillLoginFields(PageDocument &document, const QString &userName, const QString &password,
                                          FillLog *log = nullptr);

// How many fields of the document would end up different if the smart
// matcher filled it instead of the name-keyword rules (another value, a
// check mark set or not). Changes nothing; a PageError propagates.
int SmartWouldDiffer(PageDocument &document, const FeedInfo &feed);
