#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace raffle {

class AnimationScene;
class Clock;
class Timer;

// Runs a scene's automatic rotations on a clock: a tick every 5 ms while anything
// rotates, none while nothing does. An idle tick would do nothing but wake the program
// 200 times a second on a screen that stays up all day. The wheel box drives its scene
// through one; the spin simulation drives a scene with no window at all.
class SceneDriver {
public:
    // Nominal tick period; the real rate is the timer's, and the scene's rules compare
    // clock readings, never tick counts.
    static constexpr std::chrono::milliseconds tickPeriod{5};

    // `afterTick` runs after every tick's steps, before the driver looks whether anything
    // still rotates.
    SceneDriver(AnimationScene &scene, Clock &clock, std::function<void()> afterTick = {});
    ~SceneDriver();

    // The scene's rotation started at the clock's current time; the tick runs from now on.
    bool startAutoRotate(int id, int stepAngle, std::chrono::milliseconds interval, int totalAngle = 0,
                         std::chrono::milliseconds duration = std::chrono::milliseconds{0});
    // One tick, as the timer runs it.
    void tick();
    // True while an automatic rotation runs.
    bool anythingRotates() const;
    Clock &clock() const { return m_clock; }

private:
    AnimationScene &m_scene;
    Clock &m_clock;
    std::function<void()> m_afterTick;
    std::unique_ptr<Timer> m_timer;
};

} // namespace raffle
