// What one fill (the automatic fill, Fill Forms, Login) did to a page: the
// fields written and why, the boxes ticked, the fields left alone because the
// user cannot see them, the captcha, and the required fields still empty.
// The fill bar, its details and the headless report show it.
#pragma once

#include <QList>
#include <QString>

#include <optional>

struct FilledFieldRef
{
    QList<int> frame; // frame index path; {} for the top document
    int index = -1;   // position in that document's all-elements collection
    QString name;
};

struct WrittenField : FilledFieldRef
{
    QString value;  // as written (the headless report masks passwords)
    QString reason; // why: "the keyword "URL" in its name"
    bool secret = false; // a password field: its value is never shown
};

struct FillReport
{
    QList<WrittenField> written;
    QList<FilledFieldRef> ticked;
    QList<FilledFieldRef> skippedInvisible;
    QList<FilledFieldRef> requiredEmpty;
    bool captcha = false;
    // The captcha's text field, when the page has one.
    std::optional<FilledFieldRef> captchaField;
    // With the name-keyword rules: how many fields the smart matcher would
    // have decided differently (0 until it has been asked).
    int smartWouldDiffer = 0;

    bool changedAnything() const { return !written.isEmpty() || !ticked.isEmpty(); }
};

// What the fill routines tell about the document they work on; the
// dispatcher gives each document's log its frame path.
class FillLog
{
public:
    FillLog(FillReport &report, QList<int> frame) : m_report(report), m_frame(std::move(frame)) {}

    void wrote(int index, const QString &name, const QString &value, const QString &reason, bool secret = false)
    {
        WrittenField field;
        field.frame = m_frame;
        field.index = index;
        field.name = name;
        field.value = value;
        field.reason = reason;
        field.secret = secret;
        m_report.written.append(field);
    }
    void ticked(int index, const QString &name) { m_report.ticked.append(ref(index, name)); }
    void skippedInvisible(int index, const QString &name) { m_report.skippedInvisible.append(ref(index, name)); }

    const QList<int> &frame() const { return m_frame; }
    FillReport &report() { return m_report; }

private:
    FilledFieldRef ref(int index, const QString &name) const
    {
        FilledFieldRef field;
        field.frame = m_frame;
        field.index = index;
        field.name = name;
        return field;
    }

    FillReport &m_report;
    QList<int> m_frame;
};

// The reason given for a field written because of a keyword in its name.
QString keywordReason(const QString &keyword);

// The fill bar's line: "Filled 3 fields, ticked 1 box", and what the user
// must know besides (a captcha to type, fields the smart matcher would fill
// differently).
QString fillSummaryText(const FillReport &report);
// The fill bar's details: each field written (name, value, why), each box
// ticked, the fields skipped as invisible, the captcha and the required
// fields still empty, one per line. Password values are never shown.
QString fillDetailsText(const FillReport &report);
