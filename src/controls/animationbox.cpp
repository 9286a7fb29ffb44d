#include "controls/animationbox.h"

#include <QPaintEvent>
#include <QPainter>

namespace raffle {

AnimationBox::AnimationBox(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void AnimationBox::setBackgroundPicture(const QPixmap &picture)
{
    m_background = picture;
    update();
}

void AnimationBox::setBackgroundColor(const QColor &colour)
{
    m_backgroundColor = colour;
    update();
}

int AnimationBox::addObject(const AnimationTemplate &design, double left, double top)
{
    const int id = m_scene.addObject(design, left, top);
    updateObject(id);
    return id;
}

void AnimationBox::updateObject(int id)
{
    if (const AnimationObject *object = m_scene.object(id))
        update(object->area());
}

void AnimationBox::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect dirty = event->rect();
    painter.fillRect(dirty, m_backgroundColor.isValid() ? m_backgroundColor : palette().color(QPalette::Window));
    if (!m_background.isNull())
        painter.drawTiledPixmap(rect(), m_background);
    for (const AnimationObject &object : m_scene.objects()) {
        if (!object.visible || object.drawn.isNull() || !object.area().intersects(dirty))
            continue;
        painter.drawImage(object.area().topLeft(), object.drawn);
    }
}

} // namespace raffle
