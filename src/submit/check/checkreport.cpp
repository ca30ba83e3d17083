/*
 * Turns check results into the report. siteCheckJson builds one object per site, checkReportJson
 * gathers them with a tally per state, and checkReportCsv writes a header row and one row per
 * site, with the would_fill lists flattened into three columns. Missing optional values become
 * JSON null or an empty CSV field.
 */
#include "submit/check/checkreport.h"

#include <QJsonArray>

namespace {

// An absent HTTP status or change flag is written as null, not omitted, so every site object has
// the same keys.
QJsonValue nullable(const std::optional<int> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue nullable(const std::optional<bool> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QByteArray csvField(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    // A field holding a comma, quote or line break is quoted, with its inner quotes doubled: a
    // "b",c becomes "a ""b"",c".
    if (bytes.contains(',') || bytes.contains('"') || bytes.contains('\n') || bytes.contains('\r')) {
        bytes.replace("\"", "\"\"");
        bytes = '"' + bytes + '"';
    }
    return bytes;
}

QString csvBool(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

QJsonObject siteCheckJson(const SiteCheckResult &result)
{
    // When there is no submit button, the whole submit entry is null.
    QJsonValue submit = QJsonValue::Null;
    if (result.submit) {
        submit = QJsonObject{{QStringLiteral("name"), result.submit->name},
                             {QStringLiteral("value"), result.submit->value}};
    }
    return QJsonObject{
        {QStringLiteral("url"), result.url},
        {QStringLiteral("final_url"), result.finalUrl},
        {QStringLiteral("state"), result.state},
        {QStringLiteral("http_status"), nullable(result.httpStatus)},
        {QStringLiteral("error"), result.error},
        {QStringLiteral("title"), result.title},
        {QStringLiteral("would_fill"), QJsonObject{
             {QStringLiteral("url"), QJsonArray::fromStringList(result.wouldFillUrl)},
             {QStringLiteral("email"), QJsonArray::fromStringList(result.wouldFillEmail)},
             {QStringLiteral("category"), QJsonArray::fromStringList(result.wouldFillCategory)},
         }},
        {QStringLiteral("checkboxes"), result.checkboxes},
        {QStringLiteral("password_fields"), result.passwordFields},
        {QStringLiteral("submit"), submit},
        {QStringLiteral("captcha"), result.captcha},
        {QStringLiteral("signature"), result.signature},
        {QStringLiteral("changed"), nullable(result.changed)},
        {QStringLiteral("ms"), result.ms},
    };
}

QJsonObject checkReportJson(const QList<SiteCheckResult> &results)
{
    QJsonArray sites;
    QJsonObject counts;
    for (const SiteCheckResult &result : results) {
        sites.append(siteCheckJson(result));
        // A state seen for the first time reads as 0 from the empty object, so its first
        // occurrence stores 1.
        counts[result.state] = counts.value(result.state).toInt() + 1;
    }
    return QJsonObject{{QStringLiteral("sites"), sites}, {QStringLiteral("counts"), counts}};
}

QByteArray checkReportCsv(const QList<SiteCheckResult> &results)
{
    static const QStringList header{
        QStringLiteral("url"), QStringLiteral("final_url"), QStringLiteral("state"),
        QStringLiteral("http_status"), QStringLiteral("error"), QStringLiteral("title"),
        QStringLiteral("would_fill_url"), QStringLiteral("would_fill_email"),
        QStringLiteral("would_fill_category"), QStringLiteral("checkboxes"),
        QStringLiteral("password_fields"), QStringLiteral("submit"), QStringLiteral("captcha"),
        QStringLiteral("signature"), QStringLiteral("changed"), QStringLiteral("ms"),
    };
    // Rows end in CR LF, as RFC 4180 asks.
    auto row = [](const QStringList &fields) {
        QByteArray line;
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i > 0)
                line += ',';
            line += csvField(fields[i]);
        }
        return line + "\r\n";
    };
    QByteArray csv = row(header);
    for (const SiteCheckResult &r : results) {
        // Several names in one would_fill column are joined by spaces, and the submit button is
        // written as name=value. An absent status, submit button or change flag becomes an empty
        // field.
        csv += row({
            r.url, r.finalUrl, r.state,
            r.httpStatus ? QString::number(*r.httpStatus) : QString(),
            r.error, r.title,
            r.wouldFillUrl.join(QLatin1Char(' ')), r.wouldFillEmail.join(QLatin1Char(' ')),
            r.wouldFillCategory.join(QLatin1Char(' ')),
            QString::number(r.checkboxes), QString::number(r.passwordFields),
            r.submit ? r.submit->name + QLatin1Char('=') + r.submit->value : QString(),
            csvBool(r.captcha), r.signature,
            r.changed ? csvBool(*r.changed) : QString(),
            QString::number(r.ms),
        });
    }
    return csv;
}
