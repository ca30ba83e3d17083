// Dragging the feed information from the side panel's "RSS" list into any
// text field of a page (or any other window that takes text).
#pragma once

#include "submit/feedinfo.h"

#include <QListWidget>
#include <QString>

#include <functional>
#include <optional>

// The text a drag from `selectedRow` (showing `rowText`) carries: none without
// a selected row (-1); empty for a row whose text contains "==="; rows 0, 1
// and 2 carry the category, the feed URL and the contact e-mail; later rows
// an empty text.
std::optional<QString> dragTextForRow(int selectedRow, const QString &rowText, const FeedInfo &feed);

// The "RSS" tab's list (object name "SoftListBox") with the rows "Category",
// "RSS URL" and "Contact email". Moving the mouse with the left or right
// button held starts a drag of the selected row's value as text/plain; there
// is no minimum distance. A left press selects the row under the mouse as
// usual; a right press leaves the selection alone, so a right-button drag
// carries the row selected before it. The middle button starts nothing.
class SoftListBox : public QListWidget
{
    Q_OBJECT
public:
    // `feed` gives the feed information at the moment a drag starts.
    explicit SoftListBox(std::function<FeedInfo()> feed, QWidget *parent = nullptr);

    // The selected row, or -1.
    int selectedRow() const;

signals:
    // A drag of `text` is about to start.
    void dragStarted(const QString &text);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void dragSelectedRow();

    std::function<FeedInfo()> m_feed;
    bool m_dragging = false;
};
