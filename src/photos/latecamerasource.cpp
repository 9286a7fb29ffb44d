/*
 * Passes camera operations on to a back end that may arrive later; until then they fail or do
 * nothing. share() dereferences m_backEnd, so its callers test for null first. It runs before the
 * forwarded call, which then works with current view and preview settings.
 */
#include "photos/latecamerasource.h"

namespace raffle {

LateCameraSource::LateCameraSource() = default;

LateCameraSource::~LateCameraSource()
{
    if (m_backEnd)
        m_backEnd->disconnectDevice();
}

void LateCameraSource::setBackEnd(std::unique_ptr<CameraSource> backEnd)
{
    m_backEnd = std::move(backEnd);
    if (m_backEnd)
        m_backEnd->m_actingFor = this;
}

void LateCameraSource::share()
{
    m_backEnd->m_view = view();
    m_backEnd->m_previewOn = previewOn();
    m_backEnd->m_previewRate = previewRate();
    m_backEnd->m_current = currentSource();
}

bool LateCameraSource::connectDevice(int index)
{
    if (!m_backEnd)
        return false;
    share();
    const bool connected = m_backEnd->connectDevice(index);
    // The direct call leaves the number to be set here: index 0 gives firstSource, a failure 0.
    m_backEnd->m_current = connected ? index + firstSource : 0;
    return connected;
}

void LateCameraSource::disconnectDevice()
{
    if (!m_backEnd)
        return;
    share();
    m_backEnd->disconnectDevice();
    m_backEnd->m_current = 0;
}

void LateCameraSource::previewChanged()
{
    if (!m_backEnd)
        return;
    share();
    m_backEnd->previewChanged();
}

bool LateCameraSource::openSettingsDialog(QWidget *parent)
{
    if (!m_backEnd)
        return false;
    share();
    return m_backEnd->openSettingsDialog(parent);
}

} // namespace raffle
