#include "ui/ieaddress.h"

#include "ui/typedaddresses.h"

#include <QCompleter>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QtDebug>

QString imeAddressReplacement(const QString &text)
{
    if (text == QLatin1String("wrong"))
        return QStringLiteral("www");
    if (text == QLatin1String("???"))
        return QStringLiteral("http");
    return QString();
}

namespace {
bool isEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}
} // namespace

TIEAddress::TIEAddress(const QString &historyFile, QWidget *parent)
    : QComboBox(parent)
    , m_historyFile(historyFile)
    , m_typed(new QStringListModel(this))
{
    setEditable(true);
    // The list is ours: QComboBox must not add entries on Enter.
    setInsertPolicy(QComboBox::NoInsert);
    setModel(m_typed);
    setMaxVisibleItems(20);

    // Completion shows matching entries in a popup and leaves the typed text
    // alone (inline completion would append to it and defeat the exact-text
    // input-method fix).
    auto *completer = new QCompleter(m_typed, this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    setCompleter(completer);

    // In a window the keys go to the combo box (its line edit's focus proxy),
    // which hands them to the line edit without passing its event filters;
    // keys sent to the line edit itself come through the second filter.
    installEventFilter(this);
    lineEdit()->installEventFilter(this);

    connect(this, &QComboBox::activated, this, [this](int index) {
        // An entry chosen in the drop-down stands in the box; Enter or "Go"
        // opens it.
        if (index >= 0)
            m_storedText = itemText(index);
    });

    const typedaddresses::LoadResult loaded = typedaddresses::load(m_historyFile);
    if (!loaded.error.isEmpty()) {
        m_historyError = loaded.error;
        m_keepOldHistory = QFileInfo(m_historyFile).isFile();
        qWarning("Typed addresses not loaded: %s", qPrintable(loaded.error));
    }
    showTypedAddresses(loaded.addresses);
}

QString TIEAddress::visibleText() const
{
    return lineEdit()->text();
}

void TIEAddress::setAddress(const QString &address)
{
    m_storedText = address;
    lineEdit()->setText(address);
}

bool TIEAddress::isBeingEdited() const
{
    return lineEdit()->hasFocus() && lineEdit()->isModified();
}

bool TIEAddress::showPageAddress(const QString &address)
{
    if (isBeingEdited())
        return false;
    setAddress(address);
    return true;
}

QStringList TIEAddress::typedAddresses() const
{
    return m_typed->stringList();
}

void TIEAddress::FixImeAddress()
{
    const QString replacement = imeAddressReplacement(lineEdit()->text());
    if (replacement.isNull())
        return;
    setAddress(replacement);
    lineEdit()->end(false);
}

bool TIEAddress::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lineEdit() || watched == this) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (isEnterKey(key->key()) && !key->isAutoRepeat())
                m_enterDown = true;
            break;
        }
        case QEvent::KeyRelease: {
            const auto *key = static_cast<QKeyEvent *>(event);
            FixImeAddress();
            // A held Enter repeats; it opens the address once, on the real
            // release.
            if (isEnterKey(key->key()) && !key->isAutoRepeat() && m_enterDown) {
                m_enterDown = false;
                acceptEnter();
            }
            break;
        }
        case QEvent::FocusOut:
            m_enterDown = false;
            break;
        default:
            break;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void TIEAddress::acceptEnter()
{
    m_storedText = lineEdit()->text();
    const QString address = m_storedText.trimmed();
    if (address.isEmpty())
        return;
    rememberTyped(address);
    emit enterPressed(address);
}

void TIEAddress::rememberTyped(const QString &address)
{
    const QStringList before = m_typed->stringList();
    const QStringList after = typedaddresses::remember(before, address);
    if (after == before)
        return;
    showTypedAddresses(after);

    if (m_keepOldHistory) {
        // A history file we could not read may still matter to someone:
        // keep it next to the new one rather than overwrite it.
        const QString aside = m_historyFile + QStringLiteral(".unreadable");
        QFile::remove(aside);
        QFile::rename(m_historyFile, aside);
        m_keepOldHistory = false;
    }
    QString error;
    if (!typedaddresses::save(m_historyFile, after, &error)) {
        // The entry stays in the drop-down for this run.
        m_historyError = error;
        qWarning("Typed addresses not saved: %s", qPrintable(error));
    }
}

void TIEAddress::showTypedAddresses(const QStringList &addresses)
{
    // Replacing the list resets the combo's current item, which would blank
    // the text being typed; keep the text and the cursor.
    QLineEdit *edit = lineEdit();
    const QString text = edit->text();
    const int cursor = edit->cursorPosition();
    {
        const QSignalBlocker blocker(this);
        m_typed->setStringList(addresses);
        setCurrentIndex(-1);
        edit->setText(text);
        edit->setCursorPosition(cursor);
    }
}
