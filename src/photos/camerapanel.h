#pragma once

#include <QByteArray>

namespace raffle {

class CameraSource;
class Clock;
class Ledger;
class MainWindow;
class MessageBoxes;
class TimeOfDay;
struct ProgramState;

// The camera panel 分组框5: the live picture 视频设备1, the last snapshot 图片框10, and the
// buttons 拍照 (异形框1), 调节 (异形框2), 保存 (异形框3) and the close button 图形按钮1;
// opened by 按钮15 in the settings panel. Every handler attaches the camera view to
// `camera` first, so the source needs no wiring of its own.

// 按钮15: connects source 1 with its preview at 40 ms (25 frames a second) and shows the
// panel over the settings panel, which stays open. The preview box keeps whatever
// snapshot it had.
void openCameraPanel(MainWindow &window, CameraSource &camera);

// 拍照: photoImage := the view's picture as a 24-bit BMP file of the view's size (black
// when the view shows no picture), shown in the preview box.
void takeSnapshot(MainWindow &window, ProgramState &state);

// 调节: the device's settings dialog; nothing visible when there is no device or it has
// nothing to adjust.
void adjustCamera(MainWindow &window, CameraSource &camera);

// 图形按钮1: hides the panel, then releases the camera without connecting any other, so
// a second camera attached to the PC stays off.
void closeCameraPanel(MainWindow &window, CameraSource &camera);

// 保存: archives photoImage as "okpic/<h>时<m>分<s>秒.jpg" in the data folder,
// whatever the working directory is, so every photo of the day is in one archive; the
// time of day is read once; a name already taken gets "(2)", "(3)", ... After
// "拍照成功" is closed, the camera is released as by 图形按钮1 and the panel hidden. With
// no snapshot yet a message asks for one and nothing is written. When the photo cannot
// be written or converted nothing is left in the archive, a message says so, and the
// panel stays open with the camera connected. A saved photo is written to the ledger
// (with the clock's local time), which links it to the latest award of the last ten
// minutes.
void savePhoto(MainWindow &window, ProgramState &state, CameraSource &camera, TimeOfDay &timeOfDay,
               MessageBoxes &messages, const Clock &clock, Ledger &ledger);

} // namespace raffle
