#pragma once

#include "controls/animationscene.h"

#include <QPixmap>
#include <QWidget>

namespace raffle {

// The wheel's canvas: a background picture, tiled from the top-left corner over a
// background colour, and the scene's visible objects drawn over it in list order.
class AnimationBox : public QWidget {
    Q_OBJECT
public:
    explicit AnimationBox(QWidget *parent = nullptr);

    void setBackgroundPicture(const QPixmap &picture);
    void setBackgroundColor(const QColor &colour);

    AnimationScene &scene() { return m_scene; }
    const AnimationScene &scene() const { return m_scene; }

    int addObject(const AnimationTemplate &design, double left, double top);

    // Repaints the area an object covers now (after the scene changed it).
    void updateObject(int id);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AnimationScene m_scene;
    QPixmap m_background;
    QColor m_backgroundColor;
};

} // namespace raffle
