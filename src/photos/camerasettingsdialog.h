#pragma once

#include <QCamera>
#include <QDialog>
#include <QList>

class QComboBox;
class QSlider;
class QSpinBox;

namespace raffle {

// What a camera lets the operator adjust, as Qt Multimedia reports it.
struct CameraCapabilities {
    bool exposureCompensation = false;
    // Offered only when there is a choice: more than one supported mode.
    QList<QCamera::WhiteBalanceMode> whiteBalanceModes;
    bool colourTemperature = false;
    float minimumZoom = 1.0f;
    float maximumZoom = 1.0f;

    static CameraCapabilities of(const QCamera &camera);
    bool any() const;
    bool zoom() const { return maximumZoom > minimumZoom; }
};

// The camera's settings dialog, in place of a capture driver's own: one control per
// capability, each applied to the camera as soon as it changes. Modal; closed by its
// button or Escape.
class CameraSettingsDialog : public QDialog {
    Q_OBJECT

public:
    // Exposure compensation is offered in this range, in EV, in tenths.
    static constexpr int exposureTenthsRange = 20;

    CameraSettingsDialog(QCamera &camera, const CameraCapabilities &capabilities, QWidget *parent = nullptr);

    // Null for a control the camera does not offer.
    QSlider *exposureSlider() const { return m_exposure; }
    QComboBox *whiteBalanceBox() const { return m_whiteBalance; }
    QSpinBox *colourTemperatureBox() const { return m_temperature; }
    QSlider *zoomSlider() const { return m_zoom; }

private:
    QCamera &m_camera;
    QSlider *m_exposure = nullptr;
    QComboBox *m_whiteBalance = nullptr;
    QSpinBox *m_temperature = nullptr;
    QSlider *m_zoom = nullptr;
};

} // namespace raffle
