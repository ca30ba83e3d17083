#include "submit/formfiller.h"

#include "submit/fillreport.h"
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

const KeywordRow *keywordRow(const QString &fieldName)
{
    const pagetext::KeywordName name(fieldName);
    for (const KeywordRow &row : kKeywords) {
        if (name.contains(QLatin1String(row.keyword)))
            return &row;
    }
    return nullptr;
}

void fillTextField(PageElement &element, int index, const FeedInfo &feed, FillLog *log)
{
    const QString name = element.name();
    const KeywordRow *row = keywordRow(name);
    if (!row)
        return;
    // Never into a field the user cannot see (a spam trap, a collapsed part).
    if (!element.view().visible) {
        if (log)
            log->skippedInvisible(index, name);
        return;
    }
    // Written whatever the field held: an empty stored value empties it.
    element.setValue(feed.*row->field);
    if (log)
        log->wrote(index, name, feed.*row->field, keywordReason(QLatin1String(row->keyword)));
}

} // namespace

QString FillKeywordOf(const QString &fieldName)
{
    const KeywordRow *row = keywordRow(fieldName);
    return row ? QLatin1String(row->keyword) : QString();
}

void FillFormFields(PageDocument &document, const FeedInfo &feed, FillLog *log)
{
    const int count = document.elementCount();
    for (int i = 0; i < count; ++i) {
        PageElement *element = document.element(i);
        if (!element || !element->isInput())
            continue;
        const QString type = pagetext::asciiUpper(element->type());
        if (type == QLatin1String("TEXT")) {
            fillTextField(*element, i, feed, log);
        } else if (type == QLatin1String("CHECKBOX") || type == QLatin1String("RADIO")) {
            if (!element->view().visible) {
                if (log)
                    log->skippedInvisible(i, element->name());
                continue;
            }
            const bool wasChecked = log && element->property(QStringLiteral("checked")) == QLatin1String("true");
            element->setChecked(true);
            if (log && !wasChecked)
                log->ticked(i, element->name());
        }
        // PASSWORD and every other type (hidden, email, url, submit, ...) stay untouched.
    }
}
