#pragma once

#include "core/clock.h"

#include <QImage>
#include <QRect>
#include <QRegion>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace raffle {

// A design-time picture object: what the box copies when an object is added.
struct AnimationTemplate {
    QImage picture; // may be null: such an object draws nothing
    int angle = 0;  // degrees, clockwise; drawn only once rotation is switched on
};

// An object of the animation box. Places are doubles in box pixels; they are compared
// and reported truncated toward zero.
struct AnimationObject {
    int id = 0;
    double left = 0;
    double top = 0;
    bool visible = true;
    QImage source; // Format_ARGB32_Premultiplied
    // The part of the source holding any non-zero pixel, kept so that turning skips the
    // empty rest (the pointer's lower half).
    QRect sourceInk;
    int angle = 0; // 0..359, clockwise on the screen
    bool rotatePicture = false;
    QImage drawn; // what is painted and hit-tested; its size is the object's size

    // Pixels of the drawn picture equal to this (non-premultiplied ARGB) count as
    // transparent in the hit test and are not painted. Unset unless setTransparentColour.
    std::optional<QRgb> transparentColour;

    // Automatic rotation, timed by clock readings; 0 in totalLeft means no total.
    bool rotationActive = false;
    int stepAngle = 0;                     // degrees per step, may be negative
    std::chrono::milliseconds interval{0}; // minimum time between two steps
    Clock::time_point lastStepTime;
    int totalLeft = 0;                             // degrees still to turn
    std::optional<Clock::time_point> stopDeadline; // unset: no deadline

    bool hasPicture() const { return !source.isNull(); }
    QRect area() const;
};

// The animation box's objects, in drawing order, and its rules (automatic rotation, the
// move rule, rotated drawing, the hit test) without any widget: tests drive them
// directly. Nothing here reads a clock; every time comes in as an argument.
//
// Notifications are raised synchronously and their handlers may re-enter the scene
// (restart a rotation, add an object, even run a nested tick).
class AnimationScene {
public:
    // Copies the template into a new visible object at (left, top); identifiers count
    // from 1 in the order of adding.
    int addObject(const AnimationTemplate &design, double left, double top);

    const AnimationObject *object(int id) const;
    AnimationObject *object(int id);
    const std::vector<AnimationObject> &objects() const { return m_objects; }

    // Sets or clears (nullopt) an object's transparent colour.
    void setTransparentColour(int id, std::optional<QRgb> colour);

    // Raised when a move changes the truncated place, with the new truncated place.
    void setPositionChangedHandler(std::function<void(int id, int left, int top)> handler);
    // Raised once when an automatic rotation ends, by deadline or by total.
    void setRotationStoppedHandler(std::function<void(int id)> handler);

    // Starts (or restarts, replacing every value) the automatic rotation: `stepAngle`
    // degrees at most every `interval` from `now` on; `totalAngle` > 0 stops it after
    // that many degrees, a positive `duration` stops it at now + duration. Switches the
    // rotated drawing on. False, and nothing changes, for an unknown identifier or an
    // object without a picture.
    bool startAutoRotate(int id, int stepAngle, std::chrono::milliseconds interval, Clock::time_point now,
                         int totalAngle = 0, std::chrono::milliseconds duration = std::chrono::milliseconds{0});

    // One tick of the box: every visible object in list order may stop or make one
    // rotation step. `now` is read once per object that has a rotation running, so that
    // time spent in a nested handler counts for the objects after it.
    void tick(const std::function<Clock::time_point()> &now);
    void tick(Clock::time_point now);

    // The move rule: stores the new place; if the truncated place changed, marks the old
    // and the new area dirty and raises the position notification. True if it changed.
    bool moveObject(int id, double left, double top);

    // Pixel-exact hit test of the object at its current place against `rect`. An unknown
    // identifier gives false.
    bool objectHitsRect(int id, const QRect &rect) const;

    // Rectangles that changed since the last call (object areas before and after each
    // change), in box coordinates.
    QRegion takeDirty();
    const QRegion &dirty() const { return m_dirty; }
    void markDirty(const QRect &area);

private:
    AnimationObject *objectAt(std::size_t index) { return &m_objects[index]; }
    std::size_t indexOf(int id) const;
    void redraw(AnimationObject &object);
    bool moveTo(std::size_t index, double left, double top, const QRect &oldArea);
    void rotationStep(std::size_t index, Clock::time_point now);
    void stopRotation(std::size_t index);
    void notifyPosition(const AnimationObject &object);

    std::vector<AnimationObject> m_objects;
    int m_nextId = 1;
    QRegion m_dirty;
    std::function<void(int, int, int)> m_positionChanged;
    std::function<void(int)> m_rotationStopped;
};

// True when `pixel` (premultiplied, as in a drawn picture) is opaque in the hit test's
// sense: not fully transparent and, when a transparent colour is set, not that colour.
// Partly transparent pixels count as opaque.
bool isOpaquePixel(QRgb pixel, const std::optional<QRgb> &transparentColour);

} // namespace raffle
