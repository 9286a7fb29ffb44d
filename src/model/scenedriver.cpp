/*
 * Couples a scene's rotations to a periodic timer: starting one sets the period, and the tick that
 * finds nothing rotating sets it back to zero.
 */
#include "model/scenedriver.h"

#include "core/clock.h"
#include "model/animationscene.h"

using namespace std::chrono_literals;

namespace raffle {

SceneDriver::SceneDriver(AnimationScene &scene, Clock &clock, std::function<void()> afterTick)
    : m_scene(scene), m_clock(clock), m_afterTick(std::move(afterTick)), m_timer(clock.createTimer([this] { tick(); }))
{
}

SceneDriver::~SceneDriver() = default;

bool SceneDriver::startAutoRotate(int id, int stepAngle, std::chrono::milliseconds interval, int totalAngle,
                                  std::chrono::milliseconds duration)
{
    const bool started = m_scene.startAutoRotate(id, stepAngle, interval, m_clock.now(), totalAngle, duration);
    if (started)
        m_timer->setPeriod(tickPeriod);
    return started;
}

void SceneDriver::tick()
{
    m_scene.tick([this] { return m_clock.now(); });
    if (m_afterTick)
        m_afterTick();
    // Looked at only after m_afterTick, so a rotation which that callback starts keeps the timer
    // running instead of standing still with no tick to move it.
    if (!anythingRotates())
        m_timer->setPeriod(0ms);
}

bool SceneDriver::anythingRotates() const
{
    for (const AnimationObject &object : m_scene.objects()) {
        if (object.rotationActive)
            return true;
    }
    return false;
}

} // namespace raffle
