// Dates as feeds write them. RSS uses the e-mail date form (RFC 822 with
// two- or four-digit years, "GMT", "UT", the US zone names or a numeric
// offset, the weekday optional); Atom and Dublin Core use RFC 3339 and its
// W3C profile. Qt's own RFC 2822 reader refuses several forms found in real
// feeds, hence these.
#pragma once

#include <QDateTime>
#include <QString>

struct FeedDate
{
    QDateTime utc;   // invalid when the text could not be read
    QString warning; // set when the date was read but something is off
                     // (a weekday that does not match the date)

    bool isValid() const { return utc.isValid(); }
};

// "Sun, 01 Dec 2026 10:00:00 GMT", "1 Dec 26 10:00 EST", "01 Dec 2026 10:00:00 +0100"...
FeedDate parseRfc822Date(const QString &text);

// "2026-12-01T10:00:00Z", "2026-12-01T10:00:00.5+01:00"; with
// `allowShortForms` also the W3C profile's "2026-12-01" and "2026-12-01T10:00Z".
FeedDate parseRfc3339Date(const QString &text, bool allowShortForms = false);

// Either form, as an RSS item's date may come in either.
FeedDate parseAnyFeedDate(const QString &text);

// ISO 8601 in UTC with a "Z": "2026-12-01T10:00:00Z".
QString isoUtc(const QDateTime &dateTime);
