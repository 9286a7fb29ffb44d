#pragma once

#include <QAbstractButton>
#include <QPixmap>

namespace raffle {

// The small close button: the hover picture while the mouse is over it, the hover picture
// shifted one pixel right and down while pressed, the normal picture at 40 % opacity while
// disabled. The background colour (palette Window, the face colour) shows behind the
// pictures' transparent corners. It never takes the focus.
class SmallPictureButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit SmallPictureButton(QWidget *parent = nullptr);

    void setPictures(const QPixmap &normal, const QPixmap &hover);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QPixmap m_normal;
    QPixmap m_hover;
};

} // namespace raffle
