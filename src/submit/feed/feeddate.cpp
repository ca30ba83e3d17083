/*
 * Reads the date forms feeds use and returns them in UTC. parseRfc822Date splits the e-mail form
 * into day, month, year, clock and zone tokens. parseRfc3339Date walks the ISO form character by
 * character, and parseAnyFeedDate tries the first and then the second with short forms allowed.
 * Both parsers share the digit reader number() and pass their fields and a zone offset in seconds
 * to makeUtc, which checks the calendar and the clock and converts to UTC. A failed read returns a
 * default FeedDate whose invalid utc is the only failure signal, while a readable RFC 822 date
 * with the wrong weekday comes back valid with a warning.
 */
#include "submit/feed/feeddate.h"

#include <QList>
#include <QLocale>
#include <QStringList>

#include <array>

namespace {

// Lower-case three-letter names. The index plus one is the month number, so "sep" at index 8 gives
// 9.
constexpr std::array<const char *, 12> Months{"jan", "feb", "mar", "apr", "may", "jun",
                                              "jul", "aug", "sep", "oct", "nov", "dec"};
// Monday comes first, so the index plus one matches QDate::dayOfWeek, where Monday is 1 and Sunday
// is 7.
constexpr std::array<const char *, 7> Weekdays{"mon", "tue", "wed", "thu", "fri", "sat", "sun"};

// Digits only, at most `maxDigits` of them; -1 otherwise.
int number(QStringView text, int minDigits, int maxDigits)
{
    // The length test comes first, so "0930" with maxDigits 2 fails without being read, and an
    // empty view fails whenever minDigits is at least 1.
    if (text.size() < minDigits || text.size() > maxDigits)
        return -1;
    int value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        // Builds the value in base ten, so "09" gives 0 and then 9. Only ASCII digits get past the
        // test above, so digits from other scripts are refused.
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

int monthNumber(QStringView name)
{
    // Three letters or the full English name, in any case.
    const QString lower = name.toString().toLower();
    // A name shorter than three letters cannot match any entry, so it is refused before the
    // comparisons.
    if (lower.size() < 3)
        return 0;
    static const QStringList full{QStringLiteral("january"), QStringLiteral("february"), QStringLiteral("march"),
                                  QStringLiteral("april"),   QStringLiteral("may"),      QStringLiteral("june"),
                                  QStringLiteral("july"),    QStringLiteral("august"),   QStringLiteral("september"),
                                  QStringLiteral("october"), QStringLiteral("november"), QStringLiteral("december")};
    for (int i = 0; i < 12; ++i) {
        // Index 8 also accepts "sept", the four-letter form of September.
        if (lower == QLatin1String(Months[i]) || lower == full[i] || (i == 8 && lower == QLatin1String("sept")))
            return i + 1;
    }
    return 0;
}

// Returns 1 for Monday through 7 for Sunday, matching QDate::dayOfWeek, or 0 when the token is not
// a weekday name in three-letter or full form, in any case.
int weekdayNumber(QStringView name)
{
    const QString lower = name.toString().toLower();
    if (lower.size() < 3)
        return 0;
    static const QStringList full{QStringLiteral("monday"), QStringLiteral("tuesday"), QStringLiteral("wednesday"),
                                  QStringLiteral("thursday"), QStringLiteral("friday"), QStringLiteral("saturday"),
                                  QStringLiteral("sunday")};
    for (int i = 0; i < 7; ++i) {
        if (lower == QLatin1String(Weekdays[i]) || lower == full[i])
            return i + 1;
    }
    return 0;
}

// Offset from UTC in seconds of a zone as RFC 822 writes it; false when unknown.
bool zoneOffset(QStringView zone, int *seconds)
{
    const QString upper = zone.toString().toUpper();
    struct Named { const char *name; int hours; };
    // Named zones are whole hours and are compared after upper-casing, so "est" reads like "EST"
    // as -5 hours, which is -18000 seconds.
    static constexpr Named named[] = {
        {"GMT", 0}, {"UT", 0}, {"UTC", 0}, {"Z", 0},
        {"EST", -5}, {"EDT", -4}, {"CST", -6}, {"CDT", -5},
        {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7},
    };
    for (const Named &n : named) {
        if (upper == QLatin1String(n.name)) {
            *seconds = n.hours * 3600;
            return true;
        }
    }
    // The numeric form is a sign, two hour digits and two minute digits: "+0130" gives 1 * 3600 +
    // 30 * 60 = 5400 seconds, and "-0500" gives -18000.
    if (upper.size() == 5 && (upper[0] == QLatin1Char('+') || upper[0] == QLatin1Char('-'))) {
        const int hh = number(QStringView(upper).mid(1, 2), 2, 2);
        const int mm = number(QStringView(upper).mid(3, 2), 2, 2);
        if (hh < 0 || mm < 0 || hh > 23 || mm > 59)
            return false;
        *seconds = (hh * 3600 + mm * 60) * (upper[0] == QLatin1Char('-') ? -1 : 1);
        return true;
    }
    return false;
}

// Builds the instant from fields written in a zone offsetSeconds east of UTC and returns it in
// UTC. Any field out of range gives an invalid QDateTime. For example, 10:00 at offset 3600 comes
// back as 09:00 UTC.
QDateTime makeUtc(int year, int month, int day, int hour, int minute, int second, int msec, int offsetSeconds)
{
    const QDate date(year, month, day);
    // second accepts 60 so that a leap second is not refused. QDate rejects impossible dates such
    // as 31 April or 29 February in a common year.
    if (!date.isValid() || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60)
        return {};
    // A leap second is kept as the last second of its minute.
    const QTime time(hour, minute, qMin(second, 59), msec);
    if (!time.isValid())
        return {};
    QDateTime local(date, time, Qt::OffsetFromUTC, offsetSeconds);
    return local.toUTC();
}

} // namespace

// After the optional weekday the shape is day, month name, year, clock and an optional zone. For
// example, "Sun, 01 Dec 2026 10:00:00 GMT" leaves the tokens 01, Dec, 2026, 10:00:00 and GMT.
FeedDate parseRfc822Date(const QString &text)
{
    // Tokens separated by blanks, with the comma after a weekday and any
    // comma or blank run treated alike.
    QString cleaned = text.trimmed();
    // Turning commas into blanks lets "Sun,01 Dec" and "Sun, 01 Dec" split the same way.
    cleaned.replace(QLatin1Char(','), QLatin1Char(' '));
    QStringList tokens = cleaned.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Some writers put parentheses comments after the zone: "(EST)".
    while (!tokens.isEmpty() && tokens.last().startsWith(QLatin1Char('(')))
        tokens.removeLast();

    int weekday = 0;
    // The weekday token is optional. When present it is removed so the remaining tokens sit at
    // fixed positions, and its number is kept for the check against the date.
    if (!tokens.isEmpty() && weekdayNumber(tokens.first()) != 0) {
        weekday = weekdayNumber(tokens.first());
        tokens.removeFirst();
    }
    // day month year time [zone]: the zone is required by the format, but a
    // missing one is read as UTC rather than losing the date.
    if (tokens.size() != 4 && tokens.size() != 5)
        return {};
    const int day = number(tokens[0], 1, 2);
    const int month = monthNumber(tokens[1]);
    int year = number(tokens[2], 2, 4);
    // A three-digit year is refused because no century can be added to it. Two-digit years are
    // widened below.
    if (day < 1 || month == 0 || year < 0 || tokens[2].size() == 3)
        return {};
    // Two-digit years pivot at 50: "26" becomes 2026 and "75" becomes 1975.
    if (tokens[2].size() == 2)
        year += year < 50 ? 2000 : 1900;

    const QStringList clock = tokens[3].split(QLatin1Char(':'));
    // Seconds are optional, so "10:00" and "10:00:00" both pass. Minutes and seconds need exactly
    // two digits, while the hour may have one.
    if (clock.size() != 2 && clock.size() != 3)
        return {};
    const int hour = number(clock[0], 1, 2);
    const int minute = number(clock[1], 2, 2);
    const int second = clock.size() == 3 ? number(clock[2], 2, 2) : 0;
    if (hour < 0 || minute < 0 || second < 0)
        return {};

    int offset = 0;
    // With four tokens the offset stays 0, meaning UTC. An unknown zone name refuses the whole
    // date.
    if (tokens.size() == 5 && !zoneOffset(tokens[4], &offset))
        return {};

    FeedDate result;
    result.utc = makeUtc(year, month, day, hour, minute, second, 0, offset);
    if (!result.utc.isValid())
        return {};
    // The weekday belongs to the date as written, before the zone is applied.
    const QDate written(year, month, day);
    // The weekday is compared with the date as written. So "01 Dec 2026 23:00 -0500" is checked
    // against 1 December, although in UTC it is 2 December.
    if (weekday != 0 && written.dayOfWeek() != weekday) {
        result.warning = QStringLiteral("the weekday of \"%1\" does not match its date (%2 was a %3)")
                             .arg(text.trimmed(), written.toString(Qt::ISODate),
                                  QLocale::c().dayName(written.dayOfWeek()));
    }
    return result;
}

// Reads YYYY-MM-DD, then T (in either case) or a blank, then hh:mm[:ss[.fraction]], then Z or
// ±hh:mm. Without allowShortForms, the date on its own and a time without seconds are refused.
FeedDate parseRfc3339Date(const QString &input, bool allowShortForms)
{
    const QString text = input.trimmed();
    // YYYY-MM-DD
    if (text.size() < 10 || text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-'))
        return {};
    const int year = number(QStringView(text).mid(0, 4), 4, 4);
    const int month = number(QStringView(text).mid(5, 2), 2, 2);
    const int day = number(QStringView(text).mid(8, 2), 2, 2);
    // Only the lower bounds are checked here. Month 13 or day 32 are refused later, when makeUtc
    // builds the QDate.
    if (year < 0 || month < 1 || day < 1)
        return {};
    if (text.size() == 10) {
        if (!allowShortForms)
            return {};
        FeedDate result;
        // A date on its own is taken as midnight UTC.
        result.utc = makeUtc(year, month, day, 0, 0, 0, 0, 0);
        return result;
    }
    const QChar separator = text[10].toUpper();
    if (separator != QLatin1Char('T') && separator != QLatin1Char(' '))
        return {};

    qsizetype pos = 11;
    // Reads two digits at pos and moves past them. It returns false when the text ends first or
    // the characters are not digits.
    auto twoDigits = [&](int *out) {
        if (pos + 2 > text.size())
            return false;
        *out = number(QStringView(text).mid(pos, 2), 2, 2);
        pos += 2;
        return *out >= 0;
    };
    int hour = 0, minute = 0, second = 0, msec = 0;
    if (!twoDigits(&hour) || pos >= text.size() || text[pos] != QLatin1Char(':'))
        return {};
    ++pos;
    if (!twoDigits(&minute))
        return {};
    if (pos < text.size() && text[pos] == QLatin1Char(':')) {
        ++pos;
        if (!twoDigits(&second))
            return {};
        if (pos < text.size() && text[pos] == QLatin1Char('.')) {
            ++pos;
            const qsizetype start = pos;
            while (pos < text.size() && text[pos].isDigit())
                ++pos;
            if (pos == start)
                return {};
            // The fraction is padded and cut to three digits of milliseconds: ".5" gives "500" and
            // ".123456" gives "123". Further digits are dropped, not rounded.
            const QString fraction = (text.mid(start, pos - start) + QStringLiteral("00")).left(3);
            msec = fraction.toInt();
        }
    } else if (!allowShortForms) {
        return {};
    }

    int offset = 0;
    // Everything after the time must be the zone, so trailing text or a missing zone refuses the
    // date.
    const QString zone = text.mid(pos);
    if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0) {
        offset = 0;
    } else if (zone.size() == 6 && (zone[0] == QLatin1Char('+') || zone[0] == QLatin1Char('-'))
               && zone[3] == QLatin1Char(':')) {
        const int hh = number(QStringView(zone).mid(1, 2), 2, 2);
        const int mm = number(QStringView(zone).mid(4, 2), 2, 2);
        if (hh < 0 || mm < 0 || hh > 23 || mm > 59)
            return {};
        // "+05:30" gives 5 * 3600 + 30 * 60 = 19800 seconds, and a leading minus makes it
        // negative.
        offset = (hh * 3600 + mm * 60) * (zone[0] == QLatin1Char('-') ? -1 : 1);
    } else {
        return {};
    }
    FeedDate result;
    result.utc = makeUtc(year, month, day, hour, minute, second, msec, offset);
    return result;
}

FeedDate parseAnyFeedDate(const QString &text)
{
    // RFC 822 is tried first. RFC 3339, with its short forms, is tried only when that fails, so
    // any weekday warning comes from the RFC 822 reading.
    FeedDate date = parseRfc822Date(text);
    if (!date.isValid())
        date = parseRfc3339Date(text, true);
    return date;
}

QString isoUtc(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return {};
    // The value is converted to UTC first so the appended Z is correct. Milliseconds are not
    // shown.
    return dateTime.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}
