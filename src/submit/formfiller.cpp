#include "submit/formfiller.h"

#include "submit/pagetext.h"

namespace {

using FeedField = QString FeedInfo::*;

struct KeywordRow
{
    const char *keyword;
    FeedField field;
};

// Tried in this order; the first keyword found in the name decides the value.
// The order matters: "page" before "mail" sends email_page the URL, "mail"
// and "Category" before "RSS" send rss_email and rss_category their own values.
const KeywordRow kKeywords[] = {
    {"page", &FeedInfo::Url},
    {"pad", &FeedInfo::Url},
    {"xml", &FeedInfo::Url},
    {"pname", &FeedInfo::Url},
    {"home", &FeedInfo::Url},
    {"URL", &FeedInfo::Url},
    {"mail", &FeedInfo::EMail},
    {"send_to", &FeedInfo::EMail},
    {"sendto", &FeedInfo::EMail},
    {"Category", &FeedInfo::Category},
    {"catalog", &FeedInfo::Category},
    {"RSS", &FeedInfo::Url},
    {"WebSite", &FeedInfo::Url},
};

void fillTextField(PageElement &element, const FeedInfo &feed)
{
    const pagetext::KeywordName name(element.name());
    for (const KeywordRow &row : kKeywords) {
        if (name.contains(QLatin1String(row.keyword))) {
            // Written whatever the field held: an empty stored value empties it.
            element.setValue(feed.*row.field);
            return;
        }
    }
}

} // namespace

void FillFormFields(PageDocument &document, const FeedInfo &feed)
{
    const int count = document.elementCount();
    for (int i = 0; i < count; ++i) {
        PageElement *element = document.element(i);
        if (!element || !element->isInput())
            continue;
        const QString type = pagetext::asciiUpper(element->type());
        if (type == QLatin1String("TEXT"))
            fillTextField(*element, feed);
        else if (type == QLatin1String("CHECKBOX") || type == QLatin1String("RADIO"))
            element->setChecked(true);
        // PASSWORD and every other type (hidden, email, url, submit, ...) stay untouched.
    }
}
