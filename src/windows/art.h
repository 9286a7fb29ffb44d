#pragma once

#include <QByteArray>
#include <QImage>
#include <QPixmap>

#include <span>

namespace raffle::art {

// The pictures compiled into the program. A name that is missing, or a picture that
// cannot be decoded, gives an empty result and leaves the control blank.
QByteArray bytes(const char *name);
QPixmap pixmap(const char *name);
QImage image(const char *name);

// Decoding ahead of time on another thread: announce the names first (on the thread that
// will read them), then preload each; image() of an announced name waits for it.
void announcePreload(std::span<const char *const> names);
void preload(const char *name);

inline constexpr const char *mainBackground = "main_background.jpg";
inline constexpr const char *wheel = "wheel.jpg";
inline constexpr const char *pointer = "pointer.png";
inline constexpr const char *startNormal = "start_normal.png";
inline constexpr const char *startHover = "start_hover.png";
inline constexpr const char *startDisabled = "start_disabled.png";
inline constexpr const char *powerScale = "power_scale.png";
inline constexpr const char *powerCover = "power_cover.png";
inline constexpr const char *aboutBadge = "about_badge.png";
inline constexpr const char *closeNormal = "close_normal.png";
inline constexpr const char *closeHover = "close_hover.png";
inline constexpr const char *noPhoto = "nophoto.jpg";
inline constexpr const char *capsuleStrip = "capsule_strip.png";
inline constexpr const char *congratulation = "congratulation.jpg";
inline constexpr const char *icon = "icon.png";

} // namespace raffle::art
