// The address box: an editable combo box whose drop-down lists the addresses
// typed into it before (kept in a small file across runs), with completion
// from that list.
//
// Besides its visible text the box keeps a stored text: the text as it was
// when the user last pressed Enter or chose a drop-down entry, or as last set
// through setAddress() (the address of the page being shown). Enter opens the
// stored text; choosing an entry only puts it in the box.
#pragma once

#include <QComboBox>
#include <QString>
#include <QStringList>

class QStringListModel;

// The input-method fix: with an input method left in its native mode, a
// typed "www" or "http" can arrive as "wrong" or "???"; the box puts back
// what was meant. Returns the text the box should hold instead, or a null
// string when `text` is not exactly one of those two.
QString imeAddressReplacement(const QString &text);

class TIEAddress : public QComboBox
{
    Q_OBJECT
public:
    // historyFile: where the typed addresses are kept (read now, written after
    // each new entry). A missing file gives an empty drop-down.
    explicit TIEAddress(const QString &historyFile, QWidget *parent = nullptr);

    QString visibleText() const;
    QString storedText() const { return m_storedText; }
    // Shows an address: sets the visible and the stored text. Does not add it
    // to the typed addresses.
    void setAddress(const QString &address);
    // The address of the page now shown, as its navigation commits: set
    // like setAddress() unless the user is editing the box (it has the focus
    // and its text was changed by hand). True when it was set.
    bool showPageAddress(const QString &address);
    // The box has the focus and the user changed its text.
    bool isBeingEdited() const;

    // The drop-down entries, newest first.
    QStringList typedAddresses() const;
    // Why the history file could not be read or written, or empty.
    QString historyError() const { return m_historyError; }

    // Replaces exactly "wrong" by "www" and exactly "???" by "http" (visible
    // and stored text), with the cursor at the end. Run after every key
    // release in the box.
    void FixImeAddress();

signals:
    // Enter was pressed in the box with a non-blank text: the stored text,
    // trimmed of surrounding blanks. The main window opens it.
    void enterPressed(const QString &address);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void acceptEnter();
    void rememberTyped(const QString &address);
    void showTypedAddresses(const QStringList &addresses);

    QString m_historyFile;
    QString m_storedText;
    QString m_historyError;
    QStringListModel *m_typed;
    // Set by an Enter press inside the box, so that the release of an Enter
    // pressed elsewhere (in the drop-down list, which closes on the press)
    // opens nothing.
    bool m_enterDown = false;
    // The history file could not be parsed: keep it aside before the first
    // write instead of overwriting it.
    bool m_keepOldHistory = false;
};
