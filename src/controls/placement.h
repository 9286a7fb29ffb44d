#pragma once

class QWidget;

namespace raffle {

// Writing a control's place and size: values are limited the way the controls limit
// them, left and top to -32627 .. 32627, width and height to 0 .. 32627.
void setControlLeft(QWidget &control, int left);
void setControlTop(QWidget &control, int top);
void setControlWidth(QWidget &control, int width);
void setControlHeight(QWidget &control, int height);

} // namespace raffle
