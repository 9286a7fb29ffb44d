#include "controls/shapebox.h"

#include "controls/colours.h"

#include <QPainter>

namespace raffle {

ShapeBox::ShapeBox(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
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

void ShapeBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A 1-px cosmetic pen without antialiasing covers the pixels from 0 to width - 1 for
    // a rectangle one pixel smaller than the widget.
    painter.setPen(m_outlineColor.isValid() ? QPen(m_outlineColor, 0) : QPen(Qt::NoPen));
    painter.setBrush(m_fillColor.isValid() ? QBrush(m_fillColor) : QBrush(Qt::NoBrush));
    const QRect outline = rect().adjusted(0, 0, -1, -1);
    if (m_shape == Shape::Rectangle) {
        painter.drawRect(outline);
    } else {
        const QSize ellipse = cornerEllipse();
        painter.drawRoundedRect(outline, ellipse.width() / 2.0, ellipse.height() / 2.0, Qt::AbsoluteSize);
    }
}

} // namespace raffle
