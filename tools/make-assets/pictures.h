// Every picture the program shows, each drawn from scratch.
#pragma once

#include <QImage>
#include <QRect>

namespace art {

// Where pictures sit in the 1024x768 main window; crops of the background use these.
inline constexpr QRect kStartButtonRect(532, 418, 130, 130);
inline constexpr QRect kPowerBarRect(586, 226, 18, 200);

// poster.cpp
QImage mainBackground(); // 1024x768
QImage congratulation(); // 450x276

// wheel.cpp
QImage wheel();       // 500x500
QImage pointer();     // 23x320, alpha
QImage programIcon(); // 64x64, alpha

// widgets.cpp — `ground` is the background crop the picture sits on.
enum class ButtonState { Normal, Hover, Disabled };
QImage startButton(ButtonState state, const QImage &ground); // 130x130
QImage powerScale();                                         // 18x200
QImage aboutBadge();                                         // 177x55
QImage closeButton(bool hover);                              // 25x25, alpha
QImage noPhoto();                                            // 180x227
QImage capsuleStrip();                                       // 252x22, magenta = see-through

} // namespace art
