#include "controls/shapebox.h"

#include "controls/colours.h"

#include <QPaintEvent>
#include <QPainter>

namespace raffle {

ShapeBox::ShapeBox(QWidget *parent) : QWidget(parent)
{
    // The background is filled by paintEvent itself, only where it is asked to paint: the
    // banner strip repaints a one-pixel column behind the moving text every 10 ms.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setBackgroundColor(colours::face);
}

void ShapeBox::setShape(Shape shape)
{
    if (shape == m_shape)
        return;
    m_shape = shape;
    update();
}

void ShapeBox::setBackgroundColor(const QColor &color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
}

QColor ShapeBox::backgroundColor() const
{
    return palette().color(QPalette::Window);
}

void ShapeBox::setOutlineColor(const QColor &color)
{
    if (color == m_outlineColor)
        return;
    m_outlineColor = color;
    update();
}

void ShapeBox::setFillColor(const QColor &color)
{
    if (color == m_fillColor)
        return;
    m_fillColor = color;
    update();
}

void ShapeBox::paintEvent(QPaintEvent *event)
{
    const QRect dirty = event->rect();
    QPainter painter(this);
    painter.fillRect(dirty, palette().color(QPalette::Window));
    if (m_shape == Shape::Rectangle) {
        // Filled rectangles clipped to what is asked for: stroking the whole outline of the
        // banner strip for a one-pixel column would cost more than the rest of the frame.
        if (m_fillColor.isValid())
            painter.fillRect(rect().adjusted(1, 1, -1, -1) & dirty, m_fillColor);
        if (m_outlineColor.isValid()) {
            const QRect edges[4] = {
                {0, 0, width(), 1}, {0, height() - 1, width(), 1}, {0, 0, 1, height()}, {width() - 1, 0, 1, height()}};
            for (const QRect &edge : edges)
                painter.fillRect(edge & dirty, m_outlineColor);
        }
        return;
    }
    // A 1-px cosmetic pen without antialiasing covers the pixels from 0 to width - 1 for
    // a rectangle one pixel smaller than the widget.
    painter.setPen(m_outlineColor.isValid() ? QPen(m_outlineColor, 0) : QPen(Qt::NoPen));
    painter.setBrush(m_fillColor.isValid() ? QBrush(m_fillColor) : QBrush(Qt::NoBrush));
    const QSize ellipse = cornerEllipse();
    painter.drawRoundedRect(rect().adjusted(0, 0, -1, -1), ellipse.width() / 2.0, ellipse.height() / 2.0,
                            Qt::AbsoluteSize);
}

} // namespace raffle
