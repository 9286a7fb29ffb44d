/*
 * Builds a settings dialog from what a camera reports it can do. CameraCapabilities::of queries
 * the camera once, and the constructor creates a control only for each capability found, leaving
 * the other pointers null. Each control is first set from the camera's current value and only then
 * connected, so opening the dialog changes nothing on the device; after that, each change goes
 * straight to the camera. The dialog keeps a reference, so the camera must outlive it.
 */
#include "photos/camerasettingsdialog.h"

#include "core/gbk.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace raffle {

namespace {

// The order here is the order of the entries in the white balance box.
constexpr QCamera::WhiteBalanceMode allWhiteBalanceModes[] = {
    QCamera::WhiteBalanceAuto,        QCamera::WhiteBalanceManual, QCamera::WhiteBalanceSunlight,
    QCamera::WhiteBalanceCloudy,      QCamera::WhiteBalanceShade,  QCamera::WhiteBalanceTungsten,
    QCamera::WhiteBalanceFluorescent, QCamera::WhiteBalanceFlash,  QCamera::WhiteBalanceSunset,
};

QString whiteBalanceName(QCamera::WhiteBalanceMode mode)
{
    switch (mode) {
    case QCamera::WhiteBalanceAuto:
        return gbk::decode("自动"_gbk);
    case QCamera::WhiteBalanceManual:
        return gbk::decode("手动(色温)"_gbk);
    case QCamera::WhiteBalanceSunlight:
        return gbk::decode("日光"_gbk);
    case QCamera::WhiteBalanceCloudy:
        return gbk::decode("阴天"_gbk);
    case QCamera::WhiteBalanceShade:
        return gbk::decode("阴影"_gbk);
    case QCamera::WhiteBalanceTungsten:
        return gbk::decode("白炽灯"_gbk);
    case QCamera::WhiteBalanceFluorescent:
        return gbk::decode("荧光灯"_gbk);
    case QCamera::WhiteBalanceFlash:
        return gbk::decode("闪光灯"_gbk);
    case QCamera::WhiteBalanceSunset:
        return gbk::decode("日落"_gbk);
    }
    // Reached only by a value outside the cases above; the name is then empty.
    return {};
}

// Colour temperatures a webcam's manual white balance usually spans, in kelvin.
constexpr int minimumKelvin = 2000;
constexpr int maximumKelvin = 10000;
// Shown when the camera reports no positive temperature; it is not sent to the camera until the
// operator changes the box.
constexpr int defaultKelvin = 5600;
// Zoom in hundredths on the slider.
constexpr int zoomScale = 100;

} // namespace

CameraCapabilities CameraCapabilities::of(const QCamera &camera)
{
    CameraCapabilities capabilities;
    const QCamera::Features features = camera.supportedFeatures();
    capabilities.exposureCompensation = features.testFlag(QCamera::Feature::ExposureCompensation);
    for (QCamera::WhiteBalanceMode mode : allWhiteBalanceModes) {
        if (camera.isWhiteBalanceModeSupported(mode))
            capabilities.whiteBalanceModes.append(mode);
    }
    // A single supported mode leaves nothing to choose, so the list is emptied and the constructor
    // then builds no box.
    if (capabilities.whiteBalanceModes.size() < 2)
        capabilities.whiteBalanceModes.clear();
    capabilities.colourTemperature = features.testFlag(QCamera::Feature::ColorTemperature);
    capabilities.minimumZoom = camera.minimumZoomFactor();
    capabilities.maximumZoom = camera.maximumZoomFactor();
    return capabilities;
}

// False means the dialog would hold nothing but its close button.
bool CameraCapabilities::any() const
{
    return exposureCompensation || !whiteBalanceModes.isEmpty() || colourTemperature || zoom();
}

CameraSettingsDialog::CameraSettingsDialog(QCamera &camera, const CameraCapabilities &capabilities, QWidget *parent)
    : QDialog(parent), m_camera(camera)
{
    setWindowTitle(gbk::decode("摄像头调节"_gbk));
    setModal(true);
    auto *form = new QFormLayout;

    if (capabilities.exposureCompensation) {
        m_exposure = new QSlider(Qt::Horizontal, this);
        m_exposure->setRange(-exposureTenthsRange, exposureTenthsRange);
        // The slider counts tenths of an EV, so 0.7 EV becomes 7. A value beyond the range is
        // shown at the nearest end, and the camera keeps its own setting because the handler is
        // not connected yet.
        m_exposure->setValue(int(std::lround(camera.exposureCompensation() * 10.0f)));
        connect(m_exposure, &QSlider::valueChanged, this,
                [this](int tenths) { m_camera.setExposureCompensation(float(tenths) / 10.0f); });
        form->addRow(gbk::decode("曝光补偿"_gbk), m_exposure);
    }
    if (!capabilities.whiteBalanceModes.isEmpty()) {
        m_whiteBalance = new QComboBox(this);
        // The mode travels as the entry's data, so the handler and the lookups do not depend on
        // the entry's position or its translated text.
        for (QCamera::WhiteBalanceMode mode : capabilities.whiteBalanceModes)
            m_whiteBalance->addItem(whiteBalanceName(mode), int(mode));
        // findData gives -1 when the camera's current mode is not listed; the first entry is then
        // shown, without being applied.
        m_whiteBalance->setCurrentIndex(std::max(0, m_whiteBalance->findData(int(camera.whiteBalanceMode()))));
        connect(m_whiteBalance, &QComboBox::currentIndexChanged, this, [this] {
            m_camera.setWhiteBalanceMode(QCamera::WhiteBalanceMode(m_whiteBalance->currentData().toInt()));
        });
        form->addRow(gbk::decode("白平衡"_gbk), m_whiteBalance);
    }
    if (capabilities.colourTemperature) {
        m_temperature = new QSpinBox(this);
        m_temperature->setRange(minimumKelvin, maximumKelvin);
        m_temperature->setSingleStep(100);
        m_temperature->setSuffix(QStringLiteral(" K"));
        const int current = camera.colorTemperature();
        m_temperature->setValue(current > 0 ? current : defaultKelvin);
        connect(m_temperature, &QSpinBox::valueChanged, this, [this](int kelvin) {
            // Setting a temperature switches the camera to manual white balance.
            m_camera.setColorTemperature(kelvin);
            // Keeps the box in step with the camera. The box is null when there was no choice of
            // modes, and Manual may be missing from the list, so both are checked. If the entry
            // does change, the box's own handler runs and sets manual mode on the camera as well.
            if (m_whiteBalance) {
                const int manual = m_whiteBalance->findData(int(QCamera::WhiteBalanceManual));
                if (manual >= 0)
                    m_whiteBalance->setCurrentIndex(manual);
            }
        });
        form->addRow(gbk::decode("色温"_gbk), m_temperature);
    }
    if (capabilities.zoom()) {
        m_zoom = new QSlider(Qt::Horizontal, this);
        // Hundredths let an integer slider carry fractional factors: a camera zooming from 1.0 to
        // 4.0 gets the range 100 to 400, and position 250 is sent back as 2.5.
        m_zoom->setRange(int(std::lround(capabilities.minimumZoom * zoomScale)),
                         int(std::lround(capabilities.maximumZoom * zoomScale)));
        m_zoom->setValue(int(std::lround(camera.zoomFactor() * zoomScale)));
        connect(m_zoom, &QSlider::valueChanged, this,
                [this](int hundredths) { m_camera.setZoomFactor(float(hundredths) / zoomScale); });
        form->addRow(gbk::decode("缩放"_gbk), m_zoom);
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(gbk::decode("关闭"_gbk));
    // The Close button has the reject role, so it ends the dialog the same way as Escape. There is
    // nothing to undo or confirm, since changes have already been applied.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    // The form was created without a parent; adding it here hands it to the dialog's layout, which
    // then owns it.
    layout->addLayout(form);
    layout->addWidget(buttons);
}

} // namespace raffle
