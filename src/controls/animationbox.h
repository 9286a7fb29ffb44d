#pragma once

#include "core/clock.h"
#include "model/animationscene.h"
#include "model/scenedriver.h"

#include <QPixmap>
#include <QRegion>
#include <QWidget>

#include <chrono>
#include <memory>

namespace raffle {

// The wheel's canvas: a background picture, tiled from the top-left corner over a
// background colour, and the scene's visible objects drawn over it in list order.
// Its tick (every 5 ms, from the clock given to setClock) runs the scene's automatic
// rotations and repaints only the areas that changed.
class AnimationBox : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds tickPeriod = SceneDriver::tickPeriod;
    // Pending repaints are pushed through at once when this much has passed since the
    // last push, instead of waiting for the event queue to fall idle.
    static constexpr std::chrono::milliseconds repaintPushPeriod{100};

    explicit AnimationBox(QWidget *parent = nullptr);
    explicit AnimationBox(Clock &clock, QWidget *parent = nullptr);
    ~AnimationBox() override;

    // Reads time from `clock` from now on and starts the tick on one of its timers.
    void setClock(Clock &clock);

    void setBackgroundPicture(const QPixmap &picture);
    void setBackgroundColor(const QColor &colour);

    AnimationScene &scene() { return m_scene; }
    const AnimationScene &scene() const { return m_scene; }

    int addObject(const AnimationTemplate &design, double left, double top);

    // The scene's operations at the clock's current time. Without a clock nothing starts.
    bool startAutoRotate(int id, int stepAngle, std::chrono::milliseconds interval, int totalAngle = 0,
                         std::chrono::milliseconds duration = std::chrono::milliseconds{0});
    bool objectHitsRect(int id, const QRect &rect) const;

    // One tick, as the timer runs it.
    void tick();
    // True while an automatic rotation runs.
    bool anythingRotates() const;

signals:
    // An object's truncated place changed (or a quarter-turn step kept it; see the scene).
    // Emitted synchronously from inside the tick: the receiver runs before the tick goes on.
    void objectMoved(int id, int left, int top);
    // An automatic rotation ended, by deadline or by total; emitted once, synchronously.
    void rotationStopped(int id);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void connectScene();
    void flushDirty();
    void afterTick();

    AnimationScene m_scene;
    QPixmap m_background;
    QColor m_backgroundColor;
    std::unique_ptr<SceneDriver> m_driver;
    QRegion m_pending;              // asked for with update() and not painted yet
    Clock::time_point m_lastPush{}; // clock reading of the last push
};

} // namespace raffle
