#include "submit/submitfinder.h"

#include "submit/pagetext.h"

namespace {

struct ExclusionRow
{
    const char *type;
    const char *property;
    const char *word;
};

// Tried in this order; the first row whose word occurs in its text rejects
// the input. An image input's value is never read: for it only the alt text
// tells a cancel button from a submit button.
const ExclusionRow kExclusions[] = {
    {"SUBMIT", "alt", "Cancel"},
    {"SUBMIT", "alt", "reset"},
    {"SUBMIT", "value", "no"},
    {"SUBMIT", "value", "back"},
    {"IMAGE", "alt", "Cancel"},
    {"IMAGE", "alt", "reset"},
};

} // namespace

bool IsSubmitButton(PageElement &element, const QString &upperType)
{
    if (upperType != QLatin1String("SUBMIT") && upperType != QLatin1String("IMAGE"))
        return false;
    for (const ExclusionRow &row : kExclusions) {
        if (upperType != QLatin1String(row.type))
            continue;
        const QString text = element.property(QLatin1String(row.property));
        if (text.contains(QLatin1String(row.word), Qt::CaseSensitive))
            return false;
    }
    return true;
}

void ClickSubmitButton(PageDocument *document, QStringList &messages)
{
    PageElement *chosen = nullptr;
    if (document) {
        const int count = document->elementCount();
        for (int i = 0; i < count; ++i) {
            PageElement *element = document->element(i);
            if (!element || !element->isInput())
                continue;
            // The pass goes on after a match: the last acceptable button wins.
            if (IsSubmitButton(*element, pagetext::asciiUpper(element->type())))
                chosen = element;
        }
    }
    if (chosen)
        chosen->click();
    else
        messages.append(QStringLiteral("Submit button not found."));
}
