#include "controls/opaquelabel.h"

#include "controls/colours.h"

#include <QPaintEvent>
#include <QPainter>

namespace raffle {

OpaqueLabel::OpaqueLabel(QWidget *parent) : CaptionLabel(parent), m_backgroundColor(colours::face)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void OpaqueLabel::setBackgroundColor(const QColor &color)
{
    if (color == m_backgroundColor)
        return;
    m_backgroundColor = color;
    update();
}

void OpaqueLabel::setBackgroundPicture(const QPixmap &picture)
{
    m_backgroundPicture = picture;
    update();
}

void OpaqueLabel::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setClipRect(event->rect());
    // The colour also shows through any transparent parts of the picture.
    painter.fillRect(rect(), m_backgroundColor);
    if (!m_backgroundPicture.isNull())
        painter.drawTiledPixmap(rect(), m_backgroundPicture, QPoint(0, 0));
    paintCaption(painter);
}

} // namespace raffle
