#pragma once

#include "photos/camerasource.h"

#include <memory>

namespace raffle {

// The camera source the program starts with when its back end is loaded after the first
// frame: no device at all until setBackEnd() hands it one, then every operation acts
// through that back end, which sees this source's view and preview settings. A back end
// that never comes leaves the program without a camera.
class LateCameraSource final : public CameraSource {
public:
    LateCameraSource();
    ~LateCameraSource() override;

    // Once, on the GUI thread.
    void setBackEnd(std::unique_ptr<CameraSource> backEnd);
    bool hasBackEnd() const { return m_backEnd != nullptr; }

protected:
    bool connectDevice(int index) override;
    void disconnectDevice() override;
    void previewChanged() override;
    bool openSettingsDialog(QWidget *parent) override;

private:
    // The back end's view, preview and device number become this source's.
    void share();

    std::unique_ptr<CameraSource> m_backEnd;
};

} // namespace raffle
