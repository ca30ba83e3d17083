// The fields of one page document as the smart matcher sees them: each with
// its evidence and the value whose rule fits it best. Shared by the form
// fill, the login and the comparison with the name-keyword rules.
#pragma once

#include "submit/pagedocument.h"
#include "submit/smartrules.h"

#include <QList>
#include <QString>

#include <functional>
#include <vector>

namespace smartfield {

struct Field
{
    int index = -1;
    PageElement *element = nullptr;
    QString name;
    ElementView view;
    smart::Evidence evidence;
    // The value whose rule fits best, nullptr for none, and how it fits.
    const smart::ValueRule *rule = nullptr;
    smart::Fit fit;
    // Visible, enabled and writable; otherwise `unusable` says which not.
    bool visibleEtc = true;
    QString unusable;
    QString value;  // the field's value now (only read for fields with a rule)
    bool checked = false;
    int option = -1; // select: the option chosen for it
    QString note;    // how placement decided it, replacing the plain reason
};

// Reads the document's fields that some rule of a value in `use` fits. For
// password and submit controls the rule that allows them fits unless its
// negative patterns rule it out; for the others the best positive evidence
// wins (ties to the earlier rule) and a fallback rule counts only for a
// field no other rule fits. A PageError propagates.
std::vector<Field> readFields(PageDocument &document, const smart::RuleTable &rules,
                        const std::function<bool(const QString &)> &use);

// A text field counts as empty when it holds nothing but blanks, just
// "http://" (or "https://"), or its own placeholder text.
bool textIsEmpty(const QString &value, const ElementView &view);
// A selection list counts as empty when its selected option has an empty
// value or is its first option (or none is selected).
bool selectIsEmpty(const ElementView &view);

} // namespace smartfield
