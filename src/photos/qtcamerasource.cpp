#include "photos/qtcamerasource.h"

#include "controls/videocaptureview.h"
#include "core/clock.h"
#include "photos/camerasettingsdialog.h"

#include <QCamera>
#include <QImage>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

namespace raffle {

QtCameraSource::QtCameraSource(Clock &clock) : m_clock(clock) {}

QtCameraSource::~QtCameraSource()
{
    disconnectDevice();
}

bool QtCameraSource::connectDevice(int index)
{
    const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
    if (index < 0 || index >= devices.size())
        return false;
    m_camera = std::make_unique<QCamera>(devices.at(index));
    if (cameraFailed()) {
        m_camera.reset();
        return false;
    }
    // The capture session is made with the first real device, so a program whose camera
    // panel is never opened loads no media back end at start.
    if (!m_session) {
        m_sink = std::make_unique<QVideoSink>();
        m_session = std::make_unique<QMediaCaptureSession>();
        m_session->setVideoSink(m_sink.get());
        QObject::connect(m_sink.get(), &QVideoSink::videoFrameChanged, m_sink.get(),
                         [this](const QVideoFrame &frame) { showVideoFrame(frame); });
    }
    m_session->setCamera(m_camera.get());
    // A device that fails later (unplugged, busy) leaves the view with no device. The
    // camera is not destroyed inside its own signal: the next turn of the loop does it.
    QObject::connect(
        m_camera.get(), &QCamera::errorOccurred, m_sink.get(),
        [this] {
            if (cameraFailed())
                deviceLost();
        },
        Qt::QueuedConnection);
    if (previewOn())
        startStreaming();
    if (cameraFailed()) {
        disconnectDevice();
        return false;
    }
    return true;
}

void QtCameraSource::disconnectDevice()
{
    if (!m_camera)
        return;
    m_camera->stop();
    m_session->setCamera(nullptr);
    m_camera.reset();
}

void QtCameraSource::previewChanged()
{
    m_gate.setInterval(previewRate());
    if (!m_camera)
        return;
    if (previewOn())
        startStreaming();
    else
        m_camera->stop();
}

void QtCameraSource::startStreaming()
{
    m_gate.reset();
    m_camera->start();
}

bool QtCameraSource::cameraFailed() const
{
    return m_camera && m_camera->error() != QCamera::NoError;
}

bool QtCameraSource::openSettingsDialog(QWidget *parent)
{
    if (!m_camera)
        return false;
    const CameraCapabilities capabilities = CameraCapabilities::of(*m_camera);
    if (!capabilities.any())
        return false;
    CameraSettingsDialog dialog(*m_camera, capabilities, parent);
    dialog.exec();
    return true;
}

void QtCameraSource::showVideoFrame(const QVideoFrame &frame)
{
    VideoCaptureView *target = view();
    if (!target || !m_camera || !previewOn() || !frame.isValid())
        return;
    if (!m_gate.accept(m_clock.now().time_since_epoch()))
        return;
    const QImage image = frame.toImage();
    if (image.isNull())
        return;
    // Stretched once here, so the view paints and a snapshot copies it pixel for pixel.
    target->showFrame(image.scaled(target->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                          .convertToFormat(QImage::Format_RGB32));
}

} // namespace raffle
