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

void OpaqueLabel::paintBackground(QPainter &painter, const QRect &area) const
{
    // The colour also shows through any transparent parts of the picture, which is tiled
    // from the label's corner.
    painter.fillRect(area, m_backgroundColor);
    if (!m_backgroundPicture.isNull())
        painter.drawTiledPixmap(area, m_backgroundPicture, area.topLeft());
}

void OpaqueLabel::paintEvent(QPaintEvent *event)
{
    if (width() <= 0 || height() <= 0)
        return;
    const QRect dirty = event->rect();
    if (caption().empty()) {
        // Without text there is no layout to keep: the power cover changes its height
        // every 10 ms, and a cache would be thrown away each time.
        QPainter painter(this);
        paintBackground(painter, dirty);
        return;
    }
    if (m_rendered.isNull()) {
        const qreal ratio = devicePixelRatioF();
        m_rendered = QPixmap(size() * ratio);
        m_rendered.setDevicePixelRatio(ratio);
        QPainter canvas(&m_rendered);
        paintBackground(canvas, rect());
        paintCaption(canvas);
    }
    QPainter painter(this);
    painter.drawPixmap(dirty, m_rendered,
                       QRectF(dirty.topLeft() * devicePixelRatioF(), dirty.size() * devicePixelRatioF()));
}

} // namespace raffle
