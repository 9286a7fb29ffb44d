#pragma once

#include "controls/videocaptureview.h"

#include <QPointer>

#include <chrono>

class QWidget;

namespace raffle {

// The camera behind the camera view 视频设备1: which capture device feeds it, whether its
// live picture runs and at what rate, and the device's settings dialog. The rules every
// camera shares live here; a back end only connects, streams and offers its settings.
// Every operation reports success, which the program may ignore.
class CameraSource {
public:
    // Video sources are numbered 1..11: the first, second, ... capture device.
    static constexpr int firstSource = 1;
    static constexpr int lastSource = 11;

    virtual ~CameraSource();

    // The view the live picture is drawn into. Until one is attached every operation
    // fails without effect, as a view without its capture window would. The view may be
    // destroyed before the source: the source then behaves as if none was attached.
    void attachView(VideoCaptureView *view);
    VideoCaptureView *view() const { return m_view.data(); }

    // Fails without change for no view or n outside 1..11. Otherwise ends the live
    // picture of the device in use (the view goes black), then connects device n; false
    // when it is missing or cannot be connected, which leaves no device. A connected
    // device streams at once when the preview is on.
    bool selectVideoSource(int n);

    // Ends the live picture (the view goes black) and releases the device in use, if any,
    // connecting no other: currentSource() is 0 afterwards. It needs no view, so a device
    // is never kept after its view is gone. The preview setting stays.
    void releaseVideoSource();

    // Fails for no view. Unless `rate` is -1 ms it becomes the interval between shown
    // frames; then the live picture is switched on or off. The setting outlasts device changes.
    bool setPreview(bool on, std::chrono::milliseconds rate);

    // Fails for no view, no connected device, or a device with nothing to adjust; else
    // shows the device's settings dialog and returns once the operator has closed it.
    bool showVideoSourceDialog(QWidget *parent);

    // 1..11 while a device is connected, else 0.
    int currentSource() const { return m_current; }
    bool previewOn() const { return m_previewOn; }
    std::chrono::milliseconds previewRate() const { return m_previewRate; }

protected:
    // Connects the device at `index` (0-based) and starts it when previewOn(). False:
    // nothing is connected.
    virtual bool connectDevice(int index) = 0;
    // Stops and releases the connected device, if any.
    virtual void disconnectDevice() = 0;
    // previewOn() or previewRate() has been written.
    virtual void previewChanged() = 0;
    // Shows the connected device's settings; false when it offers none.
    virtual bool openSettingsDialog(QWidget *parent) = 0;

    // The back end lost its device after connecting it (unplugged, a stream error).
    void deviceLost();

private:
    // Stands in for a back end loaded after start, and acts through it.
    friend class LateCameraSource;

    QPointer<VideoCaptureView> m_view;
    int m_current = 0;
    bool m_previewOn = false;
    std::chrono::milliseconds m_previewRate{0};
    // The source this one acts for, told of a lost device too.
    CameraSource *m_actingFor = nullptr;
};

} // namespace raffle
