/*
 * Keeps picture objects by value in one vector and finds them by a linear search on their
 * identifier.
 */
#include "controls/animationscene.h"

#include <cmath>

namespace raffle {

QRect AnimationObject::area() const
{
    return QRect(static_cast<int>(std::trunc(left)), static_cast<int>(std::trunc(top)), drawn.width(), drawn.height());
}

int AnimationScene::addObject(const AnimationTemplate &design, double left, double top)
{
    AnimationObject object;
    object.id = m_nextId++;
    object.left = left;
    object.top = top;
    object.source = design.picture.isNull() ? QImage()
                                            : design.picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The remainder keeps its sign in C++, so the second step is needed to reach 0 to 359: -90
    // becomes 270.
    object.angle = ((design.angle % 360) + 360) % 360;
    object.drawn = object.source;
    m_objects.push_back(std::move(object));
    return m_objects.back().id;
}

// Null for an unknown id. The pointer leads into the vector, so a later addObject may leave it
// dangling.
const AnimationObject *AnimationScene::object(int id) const
{
    for (const AnimationObject &candidate : m_objects) {
        if (candidate.id == id)
            return &candidate;
    }
    return nullptr;
}

AnimationObject *AnimationScene::object(int id)
{
    return const_cast<AnimationObject *>(static_cast<const AnimationScene *>(this)->object(id));
}

} // namespace raffle
