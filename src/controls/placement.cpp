/*
 * Moves or resizes a widget along one axis, reading the other value back from the widget so that
 * it stays as it was.
 */
#include "controls/placement.h"

#include <QWidget>

#include <algorithm>

namespace raffle {

namespace {
constexpr int placeLimit = 32627;
} // namespace

void setControlLeft(QWidget &control, int left)
{
    control.move(std::clamp(left, -placeLimit, placeLimit), control.y());
}

void setControlTop(QWidget &control, int top)
{
    control.move(control.x(), std::clamp(top, -placeLimit, placeLimit));
}

void setControlWidth(QWidget &control, int width)
{
    // For example, -5 is held to 0 and 40000 to 32627.
    control.resize(std::clamp(width, 0, placeLimit), control.height());
}

void setControlHeight(QWidget &control, int height)
{
    control.resize(control.width(), std::clamp(height, 0, placeLimit));
}

} // namespace raffle
