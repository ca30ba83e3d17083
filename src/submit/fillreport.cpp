/*
 * Turns a FillReport into the text the fill bar shows: a one-line summary and a list of details,
 * one item per line. Both go through Qt translation under the FillReport context, and fields are
 * named the same way in every list.
 */
#include "submit/fillreport.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("FillReport", text);
}

// The singular text is used only when n is exactly 1, and the number fills %1 in either form. Zero
// takes the plural, so fillSummaryText writes its own "Filled no fields" for that case.
QString count(qsizetype n, const char *one, const char *many)
{
    return (n == 1 ? tr(one) : tr(many)).arg(n);
}

// A field without a name is shown by its element index. A frame path is shown one-based and
// dotted, so frame {0, 2} reads " in frame 1.3".
QString fieldName(const FilledFieldRef &field)
{
    QString name = field.name.isEmpty() ? tr("(no name, element %1)").arg(field.index) : field.name;
    if (!field.frame.isEmpty()) {
        QStringList path;
        for (int frame : field.frame)
            path.append(QString::number(frame + 1));
        name += tr(" in frame %1").arg(path.join(QLatin1Char('.')));
    }
    return name;
}

} // namespace

QString keywordReason(const QString &keyword)
{
    return tr("the keyword \"%1\" in its name").arg(keyword);
}

QString fillSummaryText(const FillReport &report)
{
    const qsizetype fields = report.written.size();
    const qsizetype boxes = report.ticked.size();
    QString text;
    // Example: 3 fields, 1 box and 2 hidden skips give "Filled 3 fields, ticked 1 box; left 2
    // hidden fields alone."; "ticked" starts lower case only after a field count.
    if (fields == 0 && boxes == 0)
        text = tr("Filled no fields");
    else if (boxes == 0)
        text = count(fields, "Filled %1 field", "Filled %1 fields");
    else if (fields == 0)
        text = count(boxes, "Ticked %1 box", "Ticked %1 boxes");
    else
        text = count(fields, "Filled %1 field", "Filled %1 fields") + QLatin1String(", ")
            + count(boxes, "ticked %1 box", "ticked %1 boxes");
    if (!report.skippedInvisible.isEmpty())
        text += QLatin1String("; ")
            + count(report.skippedInvisible.size(), "left %1 hidden field alone", "left %1 hidden fields alone");
    text += QLatin1Char('.');
    if (report.captcha)
        text += QLatin1Char(' ') + tr("This page has a captcha: type it in yourself.");
    if (report.smartWouldDiffer > 0)
        text += QLatin1Char(' ')
            + count(report.smartWouldDiffer, "Smart filling would fill %1 field differently.",
                    "Smart filling would fill %1 fields differently.");
    return text;
}

QString fillDetailsText(const FillReport &report)
{
    QStringList lines;
    if (!report.written.isEmpty()) {
        lines.append(tr("Fields written:"));
        for (const WrittenField &field : report.written) {
            // Password values are replaced by a placeholder. Other values are shown in quotes, so
            // an empty one appears as "".
            const QString value = field.secret ? tr("(password)") : QLatin1Char('"') + field.value + QLatin1Char('"');
            lines.append(tr("  %1: %2, because of %3").arg(fieldName(field), value, field.reason));
        }
    }
    if (!report.ticked.isEmpty()) {
        lines.append(tr("Boxes ticked:"));
        for (const FilledFieldRef &field : report.ticked)
            lines.append(QLatin1String("  ") + fieldName(field));
    }
    if (!report.skippedInvisible.isEmpty()) {
        lines.append(tr("Left alone because they cannot be seen on the page:"));
        for (const FilledFieldRef &field : report.skippedInvisible)
            lines.append(QLatin1String("  ") + fieldName(field));
    }
    if (report.captcha) {
        lines.append(report.captchaField ? tr("Captcha: type it into %1.").arg(fieldName(*report.captchaField))
                                         : tr("Captcha: the page has one; answer it yourself."));
    }
    if (!report.requiredEmpty.isEmpty()) {
        lines.append(tr("Required by the page and still empty:"));
        for (const FilledFieldRef &field : report.requiredEmpty)
            lines.append(QLatin1String("  ") + fieldName(field));
    }
    // Only a report with no sections reaches this line; a captcha alone still adds its own line.
    if (lines.isEmpty())
        lines.append(tr("Nothing was filled."));
    return lines.join(QLatin1Char('\n'));
}
