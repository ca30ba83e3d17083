// A small find-in-page bar: the text to look for, next and previous, match
// case, and how many matches the page holds.
#pragma once

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QWebEnginePage;
class QWebEngineFindTextResult;

class FindBar : public QWidget
{
    Q_OBJECT
public:
    FindBar(QWebEnginePage *page, QWidget *parent);

    // Shows the bar and puts the cursor in its text box, text selected.
    void activate();
    void findNext();
    void findPrevious();
    // Hides the bar and clears the page's highlighting.
    void close();

    QLineEdit *edit() const { return m_edit; }
    QCheckBox *matchCase() const { return m_matchCase; }
    // "n of m" after each search; "No matches" when there is none.
    QString resultText() const;

signals:
    // The page answered a search: active match (1-based, 0 when none) and total.
    void searched(int activeMatch, int numberOfMatches);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void find(bool backward);
    void showResult(const QWebEngineFindTextResult &result);

    QPointer<QWebEnginePage> m_page;
    QLineEdit *m_edit;
    QToolButton *m_previous;
    QToolButton *m_next;
    QCheckBox *m_matchCase;
    QLabel *m_result;
    QToolButton *m_close;
};
