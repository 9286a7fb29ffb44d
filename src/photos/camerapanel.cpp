#include "photos/camerapanel.h"

#include "controls/messageboxes.h"
#include "controls/picturebox.h"
#include "controls/videocaptureview.h"
#include "core/clock.h"
#include "core/filepath.h"
#include "core/gbk.h"
#include "ledger/ledger.h"
#include "model/programstate.h"
#include "photos/bitmapfile.h"
#include "photos/camerasource.h"
#include "photos/photoarchive.h"
#include "photos/timeofday.h"
#include "windows/mainwindow.h"

#include <QDir>
#include <QGroupBox>
#include <QImage>

#include <chrono>

namespace raffle {

namespace {

constexpr int liveSource = 1;
constexpr std::chrono::milliseconds previewInterval{40};

void bindView(MainWindow &window, CameraSource &camera)
{
    if (camera.view() != window.cameraView)
        camera.attachView(window.cameraView);
}

// What a snapshot copies: the view's picture at the view's size as a BMP file image.
QByteArray captureViewImage(const VideoCaptureView &view)
{
    QImage picture = view.currentFrame();
    if (picture.isNull()) {
        // A view without a picture shows black, so that is what is copied.
        picture = QImage(view.size(), QImage::Format_RGB32);
        picture.fill(Qt::black);
    }
    return bitmapFile(picture);
}

} // namespace

void openCameraPanel(MainWindow &window, CameraSource &camera)
{
    bindView(window, camera);
    camera.selectVideoSource(liveSource);
    camera.setPreview(true, previewInterval);
    window.cameraPanel->show();
}

void takeSnapshot(MainWindow &window, ProgramState &state)
{
    state.photoImage = captureViewImage(*window.cameraView);
    window.photoPreview->setPicture(state.photoImage);
}

void adjustCamera(MainWindow &window, CameraSource &camera)
{
    bindView(window, camera);
    camera.showVideoSourceDialog(&window);
}

void closeCameraPanel(MainWindow &window, CameraSource &camera)
{
    bindView(window, camera);
    window.cameraPanel->hide();
    camera.releaseVideoSource();
}

void savePhoto(MainWindow &window, ProgramState &state, CameraSource &camera, TimeOfDay &timeOfDay,
               MessageBoxes &messages, const Clock &clock, Ledger &ledger)
{
    bindView(window, camera);
    const std::string title = "信息："_gbk;
    // Without a snapshot there is nothing to archive: an empty file would only fail to
    // convert, so the operator is asked for a photo instead and nothing is written.
    if (state.photoImage.isEmpty()) {
        messages.show(nullptr, title, "还没有拍照,请先点“拍照”再保存。"_gbk, MessageBoxes::Icon::Information);
        return;
    }

    const std::filesystem::path folder = state.dataDirectory / "okpic";
    QDir().mkdir(qtPath(folder)); // may exist
    const std::string name = timeOfDayText(timeOfDay.now());
    std::string savedName;
    if (archivePhoto(state.photoImage, folder, name, &savedName) != ArchiveResult::Saved) {
        // The panel stays open with the camera connected, so the operator can try again.
        messages.show(nullptr, title, "照片未能保存,请检查 okpic 文件夹后再试。"_gbk, MessageBoxes::Icon::Critical);
        return;
    }
    ledger.recordPhoto(clock.localDateTime(), savedName);

    // The camera stays connected while the box is open.
    messages.show(nullptr, title, "拍照成功"_gbk, MessageBoxes::Icon::None);
    camera.releaseVideoSource();
    window.cameraPanel->hide();
}

} // namespace raffle
