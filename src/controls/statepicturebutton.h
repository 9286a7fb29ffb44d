#pragma once

#include <QAbstractButton>
#include <QPixmap>

namespace raffle {

// A flat button drawn only from pictures: the disabled picture while disabled (even under
// the mouse), else the hover picture while the mouse is over it, else the normal one.
// In each picture the colour of its own top-left pixel is transparent, so the parent shows
// through there. No border, no focus rectangle; it takes the focus on a mouse press (the
// focus arrives before clicked). A disabled button raises nothing.
class StatePictureButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit StatePictureButton(QWidget *parent = nullptr);

    void setPictures(const QPixmap &normal, const QPixmap &hover, const QPixmap &disabled);

    QSize sizeHint() const override;

signals:
    // Every mouse move over the enabled button.
    void mouseMoved();
    void focusGained();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QPixmap m_normal;
    QPixmap m_hover;
    QPixmap m_disabled;
};

} // namespace raffle
