// A band container for tool bars: each band holds one control, starts a new
// line or follows the band before it, and has a width. Bands are moved by
// dragging their grip: dropped on another band the band takes that band's
// place; dragged sideways within its line it changes its width; dropped
// below the last line it starts a line of its own.
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;
class TCoolBand;

class TCoolBar : public QWidget
{
    Q_OBJECT
public:
    explicit TCoolBar(QWidget *parent = nullptr);

    // Appends `control` as the next band. A control already in the bar is
    // moved to the end. The band's tag is the control's "tag" property.
    void addBand(QWidget *control);
    // Takes every control out of the bar (they stay alive, hidden).
    void clearBands();

    int bandCount() const { return int(m_bands.size()); }
    QWidget *bandControl(int index) const;
    int bandIndexOf(const QWidget *control) const;
    int bandTag(int index) const;
    bool bandBreak(int index) const;
    void setBandBreak(int index, bool brk);
    int bandWidth(int index) const;
    void setBandWidth(int index, int width);
    void setBandHeight(int index, int height);
    void moveBand(int from, int to);

    static constexpr int DefaultBandWidth = 100;

signals:
    void layoutChanged();

private:
    friend class TCoolBand;
    friend class TCoolGrip;
    void relayout();
    void gripDragged(TCoolBand *band, const QPoint &globalPos, bool finished);

    QVBoxLayout *m_rows;
    QList<TCoolBand *> m_bands;
};
