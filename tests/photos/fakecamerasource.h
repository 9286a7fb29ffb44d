#pragma once

// Fakes for the winner photos: a camera source with a number of pretend devices, each
// streaming a generated, deterministic moving pattern one frame per deliverFrame() call
// and recording what the program asked of it; and a wall clock stopped at a set time.

#include "controls/videocaptureview.h"
#include "photos/camerasource.h"
#include "photos/timeofday.h"

#include <QImage>
#include <QSize>

#include <vector>

namespace raffle::testing {

class FakeCameraSource final : public CameraSource {
public:
    int deviceCount = 1;
    QSize frameSize{250, 250};
    bool hasSettings = true;

    std::vector<int> connectedIndexes; // every successful connect, 0-based
    int heldIndex = -1;                // the device connected and not let go since; -1: none
    int settingsShown = 0;
    QWidget *settingsParent = nullptr;

    // The picture device `index` sends as its `step`-th frame: smooth gradients that move
    // with the step, different for each device, so any wrong row, column, channel or
    // stretch shows up in the pixels.
    // The ramps rise and fall rather than wrap around, so the picture has no hard edges,
    // like a camera's, and a JPEG of it stays close everywhere.
    static QImage pattern(QSize size, int index, int step)
    {
        QImage image(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < size.width(); ++x)
                line[x] = qRgb(ramp(x + 3 * step), ramp(y + 5 * step + 90 * index), ramp((x + y) / 2 + 7 * step));
        }
        return image;
    }
    // 0, 1, ..., 255, 254, ..., 0, 1, ...
    static int ramp(int value)
    {
        const int phase = value % 510;
        return phase <= 255 ? phase : 510 - phase;
    }

    // The connected device sends its next frame; the view shows it when the preview is on.
    // False when nothing was shown.
    bool deliverFrame()
    {
        if (currentSource() == 0 || !previewOn() || !view())
            return false;
        view()->showFrame(pattern(frameSize, currentSource() - 1, m_step++));
        return true;
    }
    // The step the next delivered frame will have.
    int nextStep() const { return m_step; }
    // The connected device goes away (unplugged, a stream error).
    void loseDevice() { deviceLost(); }

protected:
    bool connectDevice(int index) override
    {
        if (index >= deviceCount)
            return false;
        connectedIndexes.push_back(index);
        heldIndex = index;
        return true;
    }
    void disconnectDevice() override { heldIndex = -1; }
    void previewChanged() override {}
    bool openSettingsDialog(QWidget *parent) override
    {
        if (!hasSettings)
            return false;
        ++settingsShown;
        settingsParent = parent;
        return true;
    }

private:
    int m_step = 0;
};

// The wall clock stopped at one time of day.
class FixedTimeOfDay final : public TimeOfDay {
public:
    QTime time{12, 0, 0};
    QTime now() const override { return time; }
};

} // namespace raffle::testing
