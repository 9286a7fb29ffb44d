#include "program/routing.h"

#include "console/consolewindow.h"
#include "console/voiding.h"
#include "controls/animationbox.h"
#include "controls/editbox.h"
#include "controls/picturebox.h"
#include "controls/shapedbutton.h"
#include "controls/smallpicturebutton.h"
#include "controls/statepicturebutton.h"
#include "controls/transparentlabel.h"
#include "draw/landing.h"
#include "draw/spinview.h"
#include "draw/startbutton.h"
#include "participation/cardentry.h"
#include "participation/filenotice.h"
#include "participation/modes.h"
#include "photos/camerapanel.h"
#include "presentation/banner.h"
#include "presentation/sounds.h"
#include "program/about.h"
#include "program/program.h"
#include "settings/plandialog.h"
#include "settings/settingspanel.h"
#include "windows/mainwindow.h"
#include "windows/plandialog.h"
#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QRadioButton>

namespace raffle {

namespace {

// The routes of the card entry, the keypad and the operator's panels, which are built after the
// first frame.
void connectPanelRoutes(Program &program)
{
    MainWindow &window = *program.mainWindow();
    Services &services = program.services();
    ProgramState &state = program.state();
    OpenFiles &files = program.openFiles();
    Ledger &ledger = program.ledger();

    // 编辑框9 (card box) touched, or given the focus by the participant: the keypad. 按钮2 (confirm), or Enter in the
    // card box as a card reader sends it: the card check. Keys typed while a spin is pending or running never reach the
    // card box.
    QObject::connect(window.cardBox, &EditBox::focusGained, &window, [&window](Qt::FocusReason reason) {
        if (focusShowsKeypad(reason))
            showKeypad(window);
    });
    QObject::connect(window.cardBox, &QLineEdit::returnPressed, &window, [&window, &state, &files, &services, &ledger] {
        confirmCard(window, state, files, services.messages, ledger, services.clock);
    });
    watchCardBox(window, state);
    QObject::connect(window.cardConfirmButton, &QAbstractButton::clicked, &window,
                     [&window, &state, &files, &services, &ledger] {
                         confirmCard(window, state, files, services.messages, ledger, services.clock);
                     });
    // 按钮3 .. 按钮12 (digits) and 按钮13 (clear): the card number.
    for (int digit = 0; digit < 10; ++digit)
        QObject::connect(window.digitKeys[digit], &QAbstractButton::clicked, &window,
                         [&window, digit] { appendCardDigit(window, digit); });
    QObject::connect(window.clearKey, &QAbstractButton::clicked, &window, [&window] { clearCard(window); });
    // 单选框2 (members) and 单选框1 (everyone) click.
    QObject::connect(window.membersRadio, &QAbstractButton::clicked, &window,
                     [&window, &state, &files] { chooseMembersMode(window, state, files); });
    QObject::connect(window.everyoneRadio, &QAbstractButton::clicked, &window,
                     [&window, &state] { chooseEveryoneMode(window, state); });
    // 图片框2 .. 图片框5 double-click: that slot's picture. 按钮14: clear the daily record.
    // 按钮1: apply, which hands the keyboard back as closing the panel does.
    for (int slot = 1; slot <= 4; ++slot)
        QObject::connect(window.settingsPictures[slot - 1], &PictureBox::doubleClicked, &window,
                         [&window, slot] { choosePrizePicture(window, slot); });
    QObject::connect(window.clearRecordButton, &QAbstractButton::clicked, &window,
                     [&window, &state, &services] { clearWinningRecord(window, state, services.clock); });
    QObject::connect(window.applyButton, &QAbstractButton::clicked, &window,
                     [&window, &state, &files, &services, &ledger] {
                         applySettings(window, state, files, services.clock, ledger);
                         awaitCard(window, state);
                     });
    // 新活动按钮: close the event and open a new one. 导出按钮: the winners list to a workbook.
    QObject::connect(window.newEventButton, &QAbstractButton::clicked, &window, [&window, &state, &services, &ledger] {
        startNewEvent(window, state, services.clock, ledger, services.messages);
    });
    QObject::connect(window.exportButton, &QAbstractButton::clicked, &window, [&window, &state, &services, &ledger] {
        exportWinnersList(window, state, services.clock, ledger, services.exportDialog, services.messages);
    });
    // 奖品计划按钮: the prize plan's dialog; its 确定 keeps the plan for the next apply.
    QObject::connect(window.planButton, &QAbstractButton::clicked, &window,
                     [&window, &state, &services, &ledger] { openPrizePlan(window, state, services.clock, ledger); });
    QObject::connect(window.planDialog->okButton, &QAbstractButton::clicked, &window,
                     [&window, &state] { confirmPrizePlan(window, state); });
    QObject::connect(window.planDialog->cancelButton, &QAbstractButton::clicked, &window,
                     [&window] { cancelPrizePlan(window); });
    // 中奖名单按钮: the operator's console, made at its first opening. In it the kiosk filter
    // reads the list again, and 撤销中奖按钮 voids the chosen award.
    QObject::connect(
        window.consoleButton, &QAbstractButton::clicked, &window, [&program, &window, &state, &services, &ledger] {
            const bool first = !program.hasConsole();
            ConsoleWindow &console = program.console();
            if (first) {
                QObject::connect(&console, &ConsoleWindow::kioskChosen, &console,
                                 [&console, &services, &ledger] { refreshConsole(console, services.clock, ledger); });
                QObject::connect(console.voidButton, &QAbstractButton::clicked, &console,
                                 [&console, &window, &state, &services, &ledger] {
                                     voidChosenAward(console, window, state, services.clock, ledger, services.messages);
                                 });
            }
            openConsole(console, window.membersRadio->isChecked(), services.clock, ledger);
        });

    // 按钮15 opens the camera panel; in it 异形框1 takes a snapshot, 异形框2 adjusts the
    // camera, 异形框3 saves the photo and 图形按钮1 closes the panel.
    QObject::connect(window.cameraButton, &QAbstractButton::clicked, &window,
                     [&window, &services] { openCameraPanel(window, services.camera); });
    QObject::connect(window.snapshotButton, &QAbstractButton::clicked, &window,
                     [&window, &state] { takeSnapshot(window, state); });
    QObject::connect(window.adjustButton, &QAbstractButton::clicked, &window,
                     [&window, &services] { adjustCamera(window, services.camera); });
    QObject::connect(window.saveButton, &QAbstractButton::clicked, &window, [&window, &state, &services, &ledger] {
        savePhoto(window, state, services.camera, services.timeOfDay, services.messages, services.clock, ledger);
    });
    QObject::connect(window.cameraCloseButton, &QAbstractButton::clicked, &window,
                     [&window, &services] { closeCameraPanel(window, services.camera); });

    // 选择框1 (music check box) click, after the box changed its state: play or stop the tune.
    QObject::connect(window.musicCheckBox, &QCheckBox::clicked, &window,
                     [&window, &state, &services] { applyMusicSetting(window, state, services.player); });
}

} // namespace

void connectRoutes(Program &program)
{
    MainWindow &window = *program.mainWindow();
    Services &services = program.services();
    ProgramState &state = program.state();
    OpenFiles &files = program.openFiles();
    Ledger &ledger = program.ledger();

    // Main window, mouse moved over its own surface: stop the power bar and empty it.
    // The reset moves the keyboard off the start button; while the program waits for a card
    // it goes to the card box, where a reader's swipe must land.
    QObject::connect(&window, &MainWindow::surfaceMouseMoved, &window, [&window, &state] {
        resetPowerBar(window, state);
        awaitCard(window, state);
    });
    // 超级按钮1 (start button): the mouse over it gives it the focus; the focus starts the
    // power bar; a click launches the spin.
    QObject::connect(window.startButton, &StatePictureButton::mouseMoved, &window,
                     [&window] { focusStartButton(window); });
    QObject::connect(window.startButton, &StatePictureButton::focusGained, &window,
                     [&window, &state] { startPowerBar(window, state); });
    QObject::connect(window.startButton, &QAbstractButton::clicked, &window,
                     [&window, &state, &services] { startSpin(window, state, services.random); });
    // A finger on it: landing gives it the focus as the mouse's arrival does, lifting on it
    // launches, sliding off or a cancelled touch stops and empties the bar as the background does.
    QObject::connect(window.startButton, &StatePictureButton::fingerDown, &window,
                     [&window] { focusStartButton(window); });
    QObject::connect(window.startButton, &StatePictureButton::fingerLifted, &window,
                     [&window, &state, &services] { startSpin(window, state, services.random); });
    QObject::connect(window.startButton, &StatePictureButton::fingerLost, &window, [&window, &state] {
        resetPowerBar(window, state);
        awaitCard(window, state);
    });
    // 时钟2 (power timer) tick: one step of the bar.
    QObject::connect(&window, &MainWindow::powerTick, &window, [&window, &state] { stepPowerBar(window, state); });
    // 动画框1 (wheel) 物体位置已改变: the spin slows down; 自动旋转停止: the landing.
    QObject::connect(window.wheelBox, &AnimationBox::objectMoved, &window,
                     [&window, &state, &services] { advanceSpin(window, state, services.random); });
    // The landing runs once the wheel's tick has returned: its two-second announcement
    // dispatches events, and a tick still on the stack would keep the wheel from turning
    // a spin launched meanwhile (a timer is never re-entered).
    QObject::connect(
        window.wheelBox, &AnimationBox::rotationStopped, &window,
        [&window, &state, &services, &ledger] {
            settleLanding(window, state, services.clock, services.player, services.messages, ledger);
            awaitCard(window, state);
        },
        Qt::QueuedConnection);

    // 透明标签8 (release spot) double-click.
    QObject::connect(window.releaseSpot, &TransparentLabel::doubleClicked, &window,
                     [&window, &state, &ledger] { releaseStartButton(window, state, ledger); });

    // 透明标签1 (settings spot) double-click: the panel opens or closes. Closing it, by the
    // spot or by applying, hands the keyboard back to the card box when the program waits
    // for a card.
    QObject::connect(window.settingsSpot, &TransparentLabel::doubleClicked, &window,
                     [&window, &state, &files, &ledger] {
                         toggleSettingsPanel(window, state, files, ledger);
                         awaitCard(window, state);
                     });

    // 时钟1 (banner timer) tick: one pixel to the left.
    QObject::connect(&window, &MainWindow::bannerTick, &window, [&window, &state] { scrollBanner(window, state); });

    // 图形按钮2 (exit) click: end at once, every event loop (an announcement's wait included)
    // with exit code 0.
    QObject::connect(window.exitButton, &QAbstractButton::clicked, &window, [] { QCoreApplication::exit(0); });
    // 图片框1 (about badge) left button pressed: the maker's notice.
    QObject::connect(window.aboutBadge, &PictureBox::leftPressed, &window,
                     [&window, &services] { showAbout(window, services.messages); });

    // The panels, once built: their routes, and the red line they show.
    if (window.hasPanels()) {
        connectPanelRoutes(program);
        return;
    }
    // The panels are built with the resumed event's mode, which a radio set at its building
    // does not put into effect.
    QObject::connect(&window, &MainWindow::panelsBuilt, &window, [&program, &window, &state, &files, &ledger] {
        connectPanelRoutes(program);
        followChosenMode(window, state, files);
        showFileNotice(window, state, ledger);
    });
}

} // namespace raffle
