// The fill bar: a slim bar above the page of a tab that says what the last
// fill did ("Filled 3 fields, ticked 1 box"), with "Details" (each field and
// why, shown in the bar itself) and a close button; "Use smart filling" when
// the smart matcher would have filled differently. Never a message box.
#pragma once

#include <QFrame>

class QLabel;
class QPlainTextEdit;
class QToolButton;

class FillBar : public QFrame
{
    Q_OBJECT
public:
    explicit FillBar(QWidget *parent = nullptr);

    // Shows the bar with these texts; `offerSmart` shows "Use smart filling".
    void showReport(const QString &summary, const QString &details, bool offerSmart);

    QString summaryText() const;
    QString detailsText() const;
    bool detailsShown() const;
    bool smartOffered() const;

signals:
    // The close button was pressed (the bar is hidden already).
    void closed();
    void useSmartRequested();

private:
    QLabel *m_summary;
    QToolButton *m_details;
    QToolButton *m_smart;
    QToolButton *m_close;
    QPlainTextEdit *m_detailsView;
};
