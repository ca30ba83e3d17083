// A label that acts as a link: blue text, the hand cursor, and a click
// anywhere on it emits clicked(). The keyboard reaches it with Tab (it is
// then underlined) and Enter or Space click it. What the click opens is up
// to its owner.
#pragma once

#include <QLabel>

class LinkLabel : public QLabel
{
    Q_OBJECT

public:
    explicit LinkLabel(const QString &text, QWidget *parent);

signals:
    // The left mouse button was pressed and released over the label.
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_pressed = false;
};
