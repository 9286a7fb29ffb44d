#pragma once

#include <QImage>
#include <QRect>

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
    QImage source;
    int angle = 0;
    bool rotatePicture = false;
    QImage drawn;

    bool hasPicture() const { return !source.isNull(); }
    QRect area() const;
};

// The animation box's objects, in drawing order, without any widget: the wheel's rules
// are driven directly by tests.
class AnimationScene {
public:
    // Copies the template into a new visible object at (left, top); identifiers count
    // from 1 in the order of adding.
    int addObject(const AnimationTemplate &design, double left, double top);

    const AnimationObject *object(int id) const;
    AnimationObject *object(int id);
    const std::vector<AnimationObject> &objects() const { return m_objects; }

private:
    std::vector<AnimationObject> m_objects;
    int m_nextId = 1;
};

} // namespace raffle
