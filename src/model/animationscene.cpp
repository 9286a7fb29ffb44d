#include "model/animationscene.h"

#include "model/rotation.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace raffle {

namespace {

constexpr std::size_t kNoObject = std::numeric_limits<std::size_t>::max();

int truncated(double coordinate)
{
    return static_cast<int>(std::trunc(coordinate));
}

} // namespace

QRect AnimationObject::area() const
{
    return QRect(truncated(left), truncated(top), drawn.width(), drawn.height());
}

bool isOpaquePixel(QRgb pixel, const std::optional<QRgb> &transparentColour)
{
    if (qAlpha(pixel) == 0)
        return false;
    return !transparentColour || qUnpremultiply(pixel) != *transparentColour;
}

int AnimationScene::addObject(const AnimationTemplate &design, double left, double top)
{
    AnimationObject object;
    object.id = m_nextId++;
    object.left = left;
    object.top = top;
    object.source =
        design.picture.isNull() ? QImage() : design.picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    object.sourceInk = inkBox(object.source);
    object.angle = normalisedAngle(design.angle);
    object.drawn = object.source;
    m_objects.push_back(std::move(object));
    markDirty(m_objects.back().area());
    return m_objects.back().id;
}

std::size_t AnimationScene::indexOf(int id) const
{
    for (std::size_t i = 0; i < m_objects.size(); ++i) {
        if (m_objects[i].id == id)
            return i;
    }
    return kNoObject;
}

const AnimationObject *AnimationScene::object(int id) const
{
    const std::size_t i = indexOf(id);
    return i == kNoObject ? nullptr : &m_objects[i];
}

AnimationObject *AnimationScene::object(int id)
{
    const std::size_t i = indexOf(id);
    return i == kNoObject ? nullptr : &m_objects[i];
}

void AnimationScene::setTransparentColour(int id, std::optional<QRgb> colour)
{
    if (AnimationObject *target = object(id)) {
        target->transparentColour = colour;
        markDirty(target->area());
    }
}

void AnimationScene::setPositionChangedHandler(std::function<void(int, int, int)> handler)
{
    m_positionChanged = std::move(handler);
}

void AnimationScene::setRotationStoppedHandler(std::function<void(int)> handler)
{
    m_rotationStopped = std::move(handler);
}

void AnimationScene::markDirty(const QRect &area)
{
    if (!area.isEmpty())
        m_dirty += area;
}

QRegion AnimationScene::takeDirty()
{
    QRegion taken;
    taken.swap(m_dirty);
    return taken;
}

void AnimationScene::redraw(AnimationObject &object)
{
    markDirty(object.area());
    // Always from the source: turning an already turned picture would blur it a little
    // more at every step.
    object.drawn = object.rotatePicture ? rotatedPicture(object.source, object.angle, object.sourceInk) : object.source;
    markDirty(object.area());
}

bool AnimationScene::startAutoRotate(int id, int stepAngle, std::chrono::milliseconds interval, Clock::time_point now,
                                     int totalAngle, std::chrono::milliseconds duration)
{
    AnimationObject *target = object(id);
    if (!target || !target->hasPicture())
        return false;
    target->stepAngle = stepAngle;
    target->interval = interval;
    target->totalLeft = totalAngle;
    target->lastStepTime = now;
    target->rotationActive = true;
    target->stopDeadline = duration > std::chrono::milliseconds{0} ? std::optional(now + duration) : std::nullopt;
    if (!target->rotatePicture) {
        target->rotatePicture = true;
        if (target->angle != 0)
            redraw(*target);
    }
    return true;
}

void AnimationScene::notifyPosition(const AnimationObject &object)
{
    if (!m_positionChanged)
        return;
    // A copy: the handler may replace the handler.
    const auto handler = m_positionChanged;
    handler(object.id, truncated(object.left), truncated(object.top));
}

bool AnimationScene::moveObject(int id, double left, double top)
{
    const std::size_t index = indexOf(id);
    return index != kNoObject && moveTo(index, left, top, m_objects[index].area());
}

bool AnimationScene::moveTo(std::size_t index, double left, double top, const QRect &oldArea)
{
    AnimationObject &target = *objectAt(index);
    const bool changed = truncated(left) != truncated(target.left) || truncated(top) != truncated(target.top);
    target.left = left;
    target.top = top;
    if (!changed)
        return false;
    markDirty(oldArea);
    markDirty(target.area());
    notifyPosition(target); // `target` may dangle from here on
    return true;
}

void AnimationScene::stopRotation(std::size_t index)
{
    AnimationObject &target = *objectAt(index);
    target.rotationActive = false;
    target.stepAngle = 0;
    target.interval = std::chrono::milliseconds{0};
    target.lastStepTime = {};
    target.totalLeft = 0;
    target.stopDeadline.reset();
    if (m_rotationStopped) {
        const auto handler = m_rotationStopped;
        handler(target.id);
    }
}

void AnimationScene::rotationStep(std::size_t index, Clock::time_point now)
{
    AnimationObject *target = objectAt(index);
    const int step = target->stepAngle;
    const QRect oldArea = target->area();
    markDirty(oldArea);

    // The pivot is the drawn picture's centre with halves truncated; for the pointer at an
    // integer place it stays exactly where it is, step after step.
    const double pivotX = target->left + target->drawn.width() / 2;
    const double pivotY = target->top + target->drawn.height() / 2;
    target->angle = normalisedAngle(target->angle + step);
    target->drawn = rotatedPicture(target->source, target->angle, target->sourceInk);
    const double left = pivotX - target->drawn.width() / 2;
    const double top = pivotY - target->drawn.height() / 2;

    const bool moved = moveTo(index, left, top, oldArea);
    // A step that keeps the truncated place raises nothing as a rule, but with a step that
    // is a multiple of 90 degrees (180 from anywhere, 90 from 45, 135, 225 or 315) every
    // following step keeps it too. A spin driven by the notifications
    // would then never slow down or end, so such a step is notified anyway. Other steps
    // that keep the place (an even step between mirrored angles) stay silent: the next
    // one moves again.
    if (!moved && std::abs(step) % 90 == 0)
        notifyPosition(*objectAt(index));

    // The handler may have restarted this rotation; the step time is still this tick's.
    target = objectAt(index);
    markDirty(target->area());
    target->lastStepTime = now;
    // The total is counted down by the step the object holds now, which is the handler's
    // if it restarted the rotation.
    if (target->totalLeft > 0) {
        target->totalLeft -= std::abs(target->stepAngle);
        if (target->totalLeft <= 0)
            stopRotation(index);
    }
}

void AnimationScene::tick(const std::function<Clock::time_point()> &now)
{
    // By index: handlers run inside the loop and may add objects.
    for (std::size_t i = 0; i < m_objects.size(); ++i) {
        const AnimationObject &candidate = m_objects[i];
        if (!candidate.visible || !candidate.rotationActive || !candidate.rotatePicture || candidate.stepAngle == 0)
            continue;
        const Clock::time_point t = now();
        // The deadline comes first: a step that falls due in the same tick is not made.
        if (candidate.stopDeadline && t >= *candidate.stopDeadline) {
            stopRotation(i);
            continue;
        }
        if (t - candidate.lastStepTime >= candidate.interval)
            rotationStep(i, t);
    }
}

void AnimationScene::tick(Clock::time_point now)
{
    tick([now] { return now; });
}

bool AnimationScene::objectHitsRect(int id, const QRect &rect) const
{
    const AnimationObject *target = object(id);
    if (!target)
        return false;
    const int x = truncated(target->left);
    const int y = truncated(target->top);
    if (!target->hasPicture()) {
        // A picture-less object is its top-left point.
        return rect.left() <= x && x < rect.left() + rect.width() && rect.top() <= y && y < rect.top() + rect.height();
    }

    const QRect box(x, y, target->drawn.width(), target->drawn.height());
    const QRect overlap = box.intersected(rect);
    if (overlap.isEmpty())
        return false;
    if (overlap == box)
        return true; // wholly inside: the pixels do not matter

    const QImage &picture = target->drawn;
    const auto &key = target->transparentColour;
    const int first = overlap.left() - x;
    const int last = overlap.right() - x;
    for (int row = overlap.top(); row <= overlap.bottom(); ++row) {
        const auto *pixels = reinterpret_cast<const QRgb *>(picture.constScanLine(row - y));
        if (key) {
            for (int column = first; column <= last; ++column) {
                if (isOpaquePixel(pixels[column], key))
                    return true;
            }
            continue;
        }
        // Without a transparent colour only alpha matters; OR-ing a whole row before
        // testing lets the compiler take many pixels at a time.
        QRgb alphas = 0;
        for (int column = first; column <= last; ++column)
            alphas |= pixels[column];
        if (qAlpha(alphas) != 0)
            return true;
    }
    return false;
}

} // namespace raffle
