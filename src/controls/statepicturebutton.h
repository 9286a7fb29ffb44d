#pragma once

#include <QAbstractButton>
#include <QPixmap>

#include <optional>

class QTouchEvent;

namespace raffle {

// A flat button drawn only from pictures: the disabled picture while disabled (even under
// the mouse), else the hover picture while the mouse is over it, else the normal one.
// In each picture the colour of its own top-left pixel is transparent, so the parent shows
// through there. No border, no focus rectangle; it takes the focus on a mouse press (the
// focus arrives before clicked). A disabled button raises nothing.
//
// A finger does not rest on the button as the mouse does: it lands, holds and lifts. The
// button takes touches itself (Qt then makes no mouse events of them) and treats the mouse
// events a touch screen or the system made from a touch the same way: a finger landing on the
// enabled button holds it (fingerDown), and lifting that finger on the button is the finger's
// click (fingerLifted), never clicked. The finger sliding off the button, or the system
// cancelling the touch, loses the hold (fingerLost); so does the focus leaving the button,
// silently, as whoever took it has done with the bar what it meant to. Other fingers change
// nothing while one holds the button. A grey button takes no touch, and a button turning
// grey under a finger ends its hold silently too.
class StatePictureButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit StatePictureButton(QWidget *parent = nullptr);

    void setPictures(const QPixmap &normal, const QPixmap &hover, const QPixmap &disabled);

    QSize sizeHint() const override;

signals:
    // Every move of the mouse over the enabled button; a finger's moves are none.
    void mouseMoved();
    void focusGained();
    void fingerDown();
    void fingerLifted();
    void fingerLost();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    // Whether the touch goes on here; false lets a grey button's touch go on as mouse events.
    bool followFingers(QTouchEvent &event);
    bool fingerHolds() const { return m_touchFinger || m_mouseFinger; }
    // The holding finger lifted on the button, or left it (slid off, cancelled); or the hold
    // ends without a word.
    void releaseFinger();
    void loseFinger();
    void forgetFinger();

    // The touch point holding the button.
    std::optional<int> m_touchFinger;
    // Or the finger whose mouse events hold it.
    bool m_mouseFinger = false;
    QPixmap m_normal;
    QPixmap m_hover;
    QPixmap m_disabled;
};

} // namespace raffle
