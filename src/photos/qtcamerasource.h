#pragma once

#include "photos/camerasource.h"
#include "photos/framegate.h"

#include <memory>

class QCamera;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;

namespace raffle {

class Clock;

// The camera on Qt Multimedia: source n is the n-th of QMediaDevices::videoInputs(). A
// camera object exists only while a real device is connected, because Qt's GStreamer
// back end shows a colour-bar test pattern for a camera without a device. Frames arrive
// through a video sink on the GUI thread, are held to the preview rate by dropping the
// surplus, and are stretched to the view before it shows them.
class QtCameraSource final : public CameraSource {
public:
    // `clock` times the arriving frames for the preview rate.
    explicit QtCameraSource(Clock &clock);
    ~QtCameraSource() override;

    // True while a QCamera exists (a device is connected).
    bool hasCamera() const { return m_camera != nullptr; }

protected:
    bool connectDevice(int index) override;
    void disconnectDevice() override;
    void previewChanged() override;
    bool openSettingsDialog(QWidget *parent) override;

private:
    void startStreaming();
    void showVideoFrame(const QVideoFrame &frame);
    // Errors are not signalled reliably by every back end: they are also polled.
    bool cameraFailed() const;

    Clock &m_clock;
    FrameGate m_gate;
    // Declared in this order so the camera goes first, then the session, then the sink.
    std::unique_ptr<QVideoSink> m_sink;
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QCamera> m_camera;
};

} // namespace raffle
