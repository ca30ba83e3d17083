#include "submit/dragsource.h"

#include "core/messages.h"

#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

namespace {

// Qt reports a drag that was cancelled with Esc and a drop on a window that
// refused it alike (Qt::IgnoreAction), and its drag loop swallows every key
// event. So we watch the keys ourselves: the watcher is installed on the
// application from inside the drag loop (a zero timer fires there), which
// puts it in front of the drag loop's own filter, and it lets every key
// through. Esc is the only key that ends a drag, so an Esc press seen during
// the drag means the drag was cancelled.
class EscapeWatcher : public QObject
{
public:
    void install() { qApp->installEventFilter(this); }
    bool escapePressed() const { return m_escape; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            m_escape = true;
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_escape = false;
};

} // namespace

std::optional<QString> dragTextForRow(int selectedRow, const QString &rowText, const FeedInfo &feed)
{
    if (selectedRow < 0)
        return std::nullopt;
    if (rowText.contains(QLatin1String("===")))
        return QString();
    switch (selectedRow) {
    case 0:
        return feed.Category;
    case 1:
        return feed.Url;
    case 2:
        return feed.EMail;
    default:
        return QString();
    }
}

SoftListBox::SoftListBox(std::function<FeedInfo()> feed, QWidget *parent)
    : QListWidget(parent)
    , m_feed(std::move(feed))
{
    setObjectName(QStringLiteral("SoftListBox"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    addItems({QStringLiteral("Category"), QStringLiteral("RSS URL"), QStringLiteral("Contact email")});
}

int SoftListBox::selectedRow() const
{
    const QList<QListWidgetItem *> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.first());
}

void SoftListBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        // The right button drags the row selected before it was pressed.
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QListWidget::mousePressEvent(event);
}

void SoftListBox::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & (Qt::LeftButton | Qt::RightButton))) {
        QListWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    if (!m_dragging)
        dragSelectedRow();
}

void SoftListBox::dragSelectedRow()
{
    const int row = selectedRow();
    const std::optional<QString> text
        = dragTextForRow(row, row >= 0 ? item(row)->text() : QString(), m_feed ? m_feed() : FeedInfo{});
    if (!text)
        return; // no row selected yet: nothing to carry

    auto *mime = new QMimeData;
    mime->setText(*text);
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);

    EscapeWatcher watcher;
    QTimer::singleShot(0, &watcher, [&watcher] { watcher.install(); });
    QPointer<SoftListBox> self(this);
    m_dragging = true;
    emit dragStarted(*text);
    // The platform's drag loop runs until the drag ends. A move removes
    // nothing from the list, so the resulting action is of no interest.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    if (!self)
        return;
    m_dragging = false;
    if (watcher.escapePressed())
        messages().inform(QStringLiteral("Drop cancel"));
}
