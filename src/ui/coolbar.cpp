/*
 * Lays out tool-bar controls in bands. Each TCoolBand wraps one control behind a TCoolGrip.
 * TCoolBar keeps the bands in m_bands, and the list's order with each band's break flag and width
 * alone decides the rows. Every change to that list or to a band's fields ends in relayout(),
 * which rebuilds the row layouts from scratch. A grip reports its drag to the bar, but the bar
 * acts only on release: it then reorders, re-breaks or resizes bands and lays them out again.
 */
#include "ui/coolbar.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>

// The grip at a band's left edge: the handle the user drags.
class TCoolGrip : public QWidget
{
public:
    explicit TCoolGrip(TCoolBand *band);

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QStyleOption opt;
        opt.initFrom(this);
        opt.state |= QStyle::State_Horizontal;
        style()->drawPrimitive(QStyle::PE_IndicatorToolBarHandle, &opt, &p, this);
    }
    // Only the left button starts a drag; move and release events act only while m_dragging is
    // set.
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton)
            m_dragging = true;
    }
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    TCoolBand *m_band;
    bool m_dragging = false;
};

class TCoolBand : public QWidget
{
public:
    // The control is reparented into the band with stretch 1, so it takes all the band's width
    // beyond the fixed 8 pixel grip.
    TCoolBand(TCoolBar *bar, QWidget *control)
        : QWidget(bar), m_bar(bar), m_control(control)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 1, 2, 1);
        layout->setSpacing(2);
        m_grip = new TCoolGrip(this);
        layout->addWidget(m_grip);
        control->setParent(this);
        layout->addWidget(control, 1);
        control->show();
    }

    TCoolBar *bar() const { return m_bar; }
    QWidget *control() const { return m_control; }
    // A true break makes the band start a new row; the default is true, so each added band gets a
    // row of its own until setBandBreak clears it.
    bool brk = true;
    // Width is the exact width of a band that is not last in its row, and the minimum width of one
    // that is.
    int width = TCoolBar::DefaultBandWidth;
    // Above zero this forces the band's height; -1 leaves the height to the layout.
    int height = -1;

private:
    TCoolBar *m_bar;
    // Through the QPointer, control() returns null once the control has been deleted elsewhere;
    // clearBands and bandControl callers check for that.
    QPointer<QWidget> m_control;
    TCoolGrip *m_grip;
};

TCoolGrip::TCoolGrip(TCoolBand *band)
    : QWidget(band), m_band(band)
{
    setFixedWidth(8);
    setCursor(Qt::SizeAllCursor);
    setToolTip(tr("Drag to move or resize the band"));
}

void TCoolGrip::mouseMoveEvent(QMouseEvent *e)
{
    // Moves are passed on with finished false, which gripDragged ignores, so only the release
    // changes the bar.
    if (m_dragging)
        m_band->bar()->gripDragged(m_band, e->globalPosition().toPoint(), false);
}

void TCoolGrip::mouseReleaseEvent(QMouseEvent *e)
{
    if (m_dragging && e->button() == Qt::LeftButton) {
        m_dragging = false;
        m_band->bar()->gripDragged(m_band, e->globalPosition().toPoint(), true);
    }
}

TCoolBar::TCoolBar(QWidget *parent)
    : QWidget(parent)
{
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(0, 0, 0, 1);
    m_rows->setSpacing(1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TCoolBar::addBand(QWidget *control)
{
    if (!control)
        return;
    const int existing = bandIndexOf(control);
    if (existing >= 0) {
        // An existing band keeps its break, width and height and only changes place.
        m_bands.append(m_bands.takeAt(existing));
    } else {
        m_bands.append(new TCoolBand(this, control));
    }
    relayout();
}

void TCoolBar::clearBands()
{
    for (TCoolBand *band : std::as_const(m_bands)) {
        if (QWidget *c = band->control()) {
            // The control is moved out to the bar before its band goes, so deleting the band does
            // not delete the control with it.
            c->hide();
            c->setParent(this);
        }
        band->deleteLater();
        // Hidden at once because deleteLater only deletes once control returns to the event loop.
        band->hide();
    }
    m_bands.clear();
    relayout();
}

QWidget *TCoolBar::bandControl(int index) const
{
    return index >= 0 && index < m_bands.size() ? m_bands[index]->control() : nullptr;
}

int TCoolBar::bandIndexOf(const QWidget *control) const
{
    for (int i = 0; i < m_bands.size(); ++i) {
        if (m_bands[i]->control() == control)
            return i;
    }
    return -1;
}

int TCoolBar::bandTag(int index) const
{
    const QWidget *c = bandControl(index);
    // A control without a "tag" property gives 0 here; -1 means only that there is no control at
    // that index.
    return c ? c->property("tag").toInt() : -1;
}

bool TCoolBar::bandBreak(int index) const
{
    return index >= 0 && index < m_bands.size() ? m_bands[index]->brk : false;
}

void TCoolBar::setBandBreak(int index, bool brk)
{
    if (index < 0 || index >= m_bands.size())
        return;
    m_bands[index]->brk = brk;
    relayout();
}

int TCoolBar::bandWidth(int index) const
{
    return index >= 0 && index < m_bands.size() ? m_bands[index]->width : 0;
}

void TCoolBar::setBandWidth(int index, int width)
{
    if (index < 0 || index >= m_bands.size())
        return;
    m_bands[index]->width = qMax(0, width);
    relayout();
}

void TCoolBar::setBandHeight(int index, int height)
{
    if (index < 0 || index >= m_bands.size())
        return;
    m_bands[index]->height = height;
    relayout();
}

void TCoolBar::moveBand(int from, int to)
{
    if (from < 0 || from >= m_bands.size() || to < 0 || to >= m_bands.size() || from == to)
        return;
    m_bands.move(from, to);
    relayout();
}

void TCoolBar::relayout()
{
    // Take the old rows apart; the bands themselves stay.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QLayout *row = item->layout()) {
            // Deleting layout items deletes only their wrappers, not the band widgets, which stay
            // children of the bar and are added again below.
            while (QLayoutItem *inner = row->takeAt(0))
                delete inner;
        }
        delete item;
    }
    QHBoxLayout *row = nullptr;
    for (int i = 0; i < m_bands.size(); ++i) {
        TCoolBand *band = m_bands[i];
        // The first band always opens a row, even when its break is false.
        if (!row || band->brk) {
            row = new QHBoxLayout;
            row->setSpacing(2);
            m_rows->addLayout(row);
        }
        // A band is last in its row when it is the last band or the next band starts a row.
        const bool lastInRow = i + 1 == m_bands.size() || m_bands[i + 1]->brk;
        band->setMinimumWidth(band->width);
        // Example: widths 100 and 150 in one row of a 400 pixel bar: the first is held at exactly
        // 100, the second is at least 150 and, with stretch 1, takes the rest.
        band->setMaximumWidth(lastInRow ? QWIDGETSIZE_MAX : band->width);
        // A forced height never clips the band's own control.
        if (band->height > 0)
            band->setFixedHeight(qMax(band->height, band->sizeHint().height()));
        row->addWidget(band, lastInRow ? 1 : 0);
        band->show();
    }
    // updateGeometry lets the parent's layout pick up a new height when the number of rows
    // changed.
    updateGeometry();
    emit layoutChanged();
}

void TCoolBar::gripDragged(TCoolBand *band, const QPoint &globalPos, bool finished)
{
    if (!finished)
        return;
    const int from = int(m_bands.indexOf(band));
    if (from < 0)
        return;
    // Bands are laid out in the bar's own layouts, so their geometry is in the same bar
    // coordinates as this point.
    const QPoint local = mapFromGlobal(globalPos);
    if (local.y() > height()) {
        // Dropped below the bar: the band starts a line of its own at the end.
        m_bands.move(from, int(m_bands.size()) - 1);
        band->brk = true;
        relayout();
        return;
    }
    for (int i = 0; i < m_bands.size(); ++i) {
        TCoolBand *other = m_bands[i];
        if (other != band && other->geometry().contains(local)) {
            // The two bands swap break flags before the move, so the dragged band takes over
            // whether the target started a row: dropped on the first band of row 2, it now starts
            // row 2.
            const bool brk = other->brk;
            other->brk = band->brk;
            band->brk = brk;
            m_bands.move(from, i);
            relayout();
            return;
        }
    }
    // Dragged sideways within its own band area: the band before it in the
    // same line gets wider or narrower.
    if (from > 0 && !band->brk) {
        TCoolBand *prev = m_bands[from - 1];
        // Example: previous width 100, band's left edge at 104, released at x 134: delta 30, width
        // 130; released at x 30: delta -74, width 26; anything under 20 is held at 20.
        const int delta = local.x() - band->geometry().left();
        prev->width = qMax(20, prev->width + delta);
        relayout();
    }
}
