#include "controls/animationbox.h"

#include "core/clock.h"

#include <QPaintEvent>
#include <QPainter>

namespace raffle {

namespace {

// The drawn picture with its transparent-colour pixels cleared; only objects that have
// a transparent colour pay for the copy.
QImage withoutTransparentColour(const AnimationObject &object)
{
    QImage keyed = object.drawn.copy();
    for (int y = 0; y < keyed.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x) {
            if (!isOpaquePixel(row[x], object.transparentColour))
                row[x] = 0;
        }
    }
    return keyed;
}

} // namespace

AnimationBox::AnimationBox(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    connectScene();
}

AnimationBox::AnimationBox(Clock &clock, QWidget *parent) : AnimationBox(parent)
{
    setClock(clock);
}

AnimationBox::~AnimationBox() = default;

void AnimationBox::connectScene()
{
    // Handlers run nested inside the tick; what changed so far is handed to Qt first so
    // that a handler that dispatches events (the landing's wait) shows the current state.
    m_scene.setPositionChangedHandler([this](int id, int left, int top) {
        flushDirty();
        emit objectMoved(id, left, top);
    });
    m_scene.setRotationStoppedHandler([this](int id) {
        flushDirty();
        emit rotationStopped(id);
    });
}

void AnimationBox::setClock(Clock &clock)
{
    m_lastPush = clock.now();
    m_driver = std::make_unique<SceneDriver>(m_scene, clock, [this] { afterTick(); });
}

bool AnimationBox::anythingRotates() const
{
    return m_driver && m_driver->anythingRotates();
}

void AnimationBox::setBackgroundPicture(const QPixmap &picture)
{
    m_background = picture;
    update();
}

void AnimationBox::setBackgroundColor(const QColor &colour)
{
    m_backgroundColor = colour;
    update();
}

int AnimationBox::addObject(const AnimationTemplate &design, double left, double top)
{
    const int id = m_scene.addObject(design, left, top);
    flushDirty();
    return id;
}

bool AnimationBox::startAutoRotate(int id, int stepAngle, std::chrono::milliseconds interval, int totalAngle,
                                   std::chrono::milliseconds duration)
{
    if (!m_driver)
        return false;
    const bool started = m_driver->startAutoRotate(id, stepAngle, interval, totalAngle, duration);
    flushDirty();
    return started;
}

bool AnimationBox::objectHitsRect(int id, const QRect &rect) const
{
    return m_scene.objectHitsRect(id, rect);
}

void AnimationBox::flushDirty()
{
    const QRegion dirty = m_scene.takeDirty();
    if (dirty.isEmpty())
        return;
    update(dirty);
    m_pending += dirty;
}

void AnimationBox::tick()
{
    if (m_driver)
        m_driver->tick();
}

void AnimationBox::afterTick()
{
    flushDirty();
    const Clock::time_point now = m_driver->clock().now();
    if (now - m_lastPush > repaintPushPeriod) {
        m_lastPush = now;
        // A busy event queue would hold the paint back; the wheel must keep turning on
        // screen all the same.
        if (!m_pending.isEmpty())
            repaint(m_pending);
    }
}

void AnimationBox::paintEvent(QPaintEvent *event)
{
    const QRegion &dirty = event->region();
    m_pending -= dirty;
    QPainter painter(this);
    const QRect area = event->rect();
    // An opaque picture tiled over the area covers the colour, so the colour is only
    // painted where it could show. The tiling keeps the widget's origin.
    if (m_background.isNull() || m_background.hasAlphaChannel())
        painter.fillRect(area, m_backgroundColor.isValid() ? m_backgroundColor : palette().color(QPalette::Window));
    if (!m_background.isNull())
        painter.drawTiledPixmap(area, m_background, area.topLeft());
    for (const AnimationObject &object : m_scene.objects()) {
        if (!object.visible || object.drawn.isNull() || !dirty.intersects(object.area()))
            continue;
        if (object.transparentColour)
            painter.drawImage(object.area().topLeft(), withoutTransparentColour(object));
        else
            painter.drawImage(object.area().topLeft(), object.drawn);
    }
}

} // namespace raffle
