#pragma once

#include <QColor>
#include <QWidget>

namespace raffle {

// A container painting its background colour and, over it, a rectangle or a rounded
// rectangle filling the box: a 1-px outline and an optional fill. Children are clipped to
// the box and hidden with it, as for any widget.
class ShapeBox : public QWidget {
    Q_OBJECT

public:
    enum class Shape { Rectangle, RoundedRectangle };

    explicit ShapeBox(QWidget *parent = nullptr);

    void setShape(Shape shape);
    Shape shape() const { return m_shape; }

    // Shows outside the rounded corners, and inside when there is no fill.
    void setBackgroundColor(const QColor &color);
    QColor backgroundColor() const;

    void setOutlineColor(const QColor &color);
    QColor outlineColor() const { return m_outlineColor; }

    // An invalid colour means no fill (the default).
    void setFillColor(const QColor &color);
    QColor fillColor() const { return m_fillColor; }

    // The rounded corners' ellipse: one fifth of the width and of the height.
    QSize cornerEllipse() const { return {width() / 5, height() / 5}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Shape m_shape = Shape::Rectangle;
    QColor m_outlineColor{0, 0, 0};
    QColor m_fillColor;
};

} // namespace raffle
