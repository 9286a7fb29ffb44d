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
    captionLookChanged();
}

void OpaqueLabel::setBackgroundPicture(const QPixmap &picture)
{
    m_backgroundPicture = picture;
    captionLookChanged();
}

void OpaqueLabel::captionLookChanged()
{
    m_rendered = QPixmap();
    update();
}

void OpaqueLabel::resizeEvent(QResizeEvent *event)
{
    m_rendered = QPixmap();
    QWidget::resizeEvent(event);
}

void OpaqueLabel::paintEvent(QPaintEvent *event)
{
    if (width() <= 0 || height() <= 0)
        return;
    if (m_rendered.isNull()) {
        const qreal ratio = devicePixelRatioF();
        m_rendered = QPixmap(size() * ratio);
        m_rendered.setDevicePixelRatio(ratio);
        QPainter canvas(&m_rendered);
        // The colour also shows through any transparent parts of the picture.
        canvas.fillRect(rect(), m_backgroundColor);
        if (!m_backgroundPicture.isNull())
            canvas.drawTiledPixmap(rect(), m_backgroundPicture, QPoint(0, 0));
        paintCaption(canvas);
    }
    QPainter painter(this);
    const QRect dirty = event->rect();
    painter.drawPixmap(dirty, m_rendered, QRectF(dirty.topLeft() * devicePixelRatioF(), dirty.size() * devicePixelRatioF()));
}

} // namespace raffle
