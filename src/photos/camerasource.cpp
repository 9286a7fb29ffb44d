/*
 * Applies the checks common to all cameras and leaves device work to the virtual hooks. m_current
 * becomes non-zero only after connectDevice has succeeded, which is what showVideoSourceDialog
 * relies on.
 */
#include "photos/camerasource.h"

#include "controls/videocaptureview.h"

using namespace std::chrono_literals;

namespace raffle {

CameraSource::~CameraSource() = default;

void CameraSource::attachView(VideoCaptureView *view)
{
    m_view = view;
}

bool CameraSource::selectVideoSource(int n)
{
    if (!m_view || n < firstSource || n > lastSource)
        return false;
    disconnectDevice();
    m_current = 0;
    m_view->clear();
    // Sources count from 1 but devices from 0, so source 1 is index 0.
    if (!connectDevice(n - 1))
        return false;
    m_current = n;
    return true;
}

void CameraSource::releaseVideoSource()
{
    disconnectDevice();
    m_current = 0;
    if (m_view)
        m_view->clear();
}

bool CameraSource::setPreview(bool on, std::chrono::milliseconds rate)
{
    if (!m_view)
        return false;
    if (rate != -1ms)
        m_previewRate = rate;
    // Written before the hook runs, so previewChanged sees the new values.
    m_previewOn = on;
    previewChanged();
    return true;
}

bool CameraSource::showVideoSourceDialog(QWidget *parent)
{
    if (!m_view || m_current == 0)
        return false;
    return openSettingsDialog(parent);
}

void CameraSource::deviceLost()
{
    // Released first, so this source already reports 0 when m_actingFor is told.
    releaseVideoSource();
    if (m_actingFor)
        m_actingFor->deviceLost();
}

} // namespace raffle
