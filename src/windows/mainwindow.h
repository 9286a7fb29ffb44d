#pragma once

#include "model/prizetable.h"

#include <QWidget>

#include <QByteArray>

#include <array>
#include <memory>
#include <string>

class QGroupBox;
class QPushButton;
class QCheckBox;
class QRadioButton;

namespace raffle {

class AnimationBox;
class BrowserView;
class Clock;
class EditBox;
class FileDialog;
class MemoBox;
class OpaqueLabel;
class PlanDialog;
class PictureBox;
class ShapeBox;
class ShapedButton;
class StripScroller;
class SmallPictureButton;
class StatePictureButton;
class Timer;
class TransparentLabel;
class VideoCaptureView;

// The public screen with the operator's hidden panels. Every control is a child widget
// whose objectName is its control name; the members below name them by role. The
// window computes nothing: handlers of the subsystems act on these controls.
//
// The public screen is built with the window. The card entry, the keypad, the settings
// panel and the camera panel, hidden at start, are built once the first frame is out
// (buildPanels(), called by the window itself), or earlier when input arrives before; until
// then their members are null and the settings panel's values live in `form`. The card
// entry only shows once the operator applies members mode, which takes the panel.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    MainWindow(Clock &clock, FileDialog &pictureChooser, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Builds the card entry, the keypad, the settings panel and the camera panel, each
    // hidden, the settings panel holding the values in `form`; then raises panelsBuilt().
    // Does nothing the second time.
    void buildPanels();
    bool hasPanels() const { return settingsPanel != nullptr; }

    // The settings panel's values while it is not built yet, GBK: what its boxes start with.
    struct FormValues {
        PrizeTable prizes; // names, quantity texts and pictures; the stock is the table's
        std::string slogan;
        bool membersMode = false;
        bool music = false;
    };
    FormValues form;
    // The slogan the banner shows: the slogan box's text, or the form's before it is built.
    std::string slogan() const;

    // The public screen.
    AnimationBox *wheelBox = nullptr;                // 动画框1
    StatePictureButton *startButton = nullptr;       // 超级按钮1
    OpaqueLabel *powerScale = nullptr;               // 标签2
    OpaqueLabel *powerCover = nullptr;               // 标签3
    std::array<PictureBox *, 4> legendPictures{};    // slot 1..4: 图片框6, 图片框9, 图片框7, 图片框8
    std::array<ShapeBox *, 4> legendBlocks{};        // 外形框5 .. 外形框8
    std::array<TransparentLabel *, 4> legendNames{}; // 透明标签3 .. 透明标签6
    TransparentLabel *cardPrompt = nullptr;          // 透明标签7
    EditBox *cardBox = nullptr;                      // 编辑框9
    QPushButton *cardConfirmButton = nullptr;        // 按钮2
    ShapeBox *keypad = nullptr;                      // 外形框10
    std::array<QPushButton *, 10> digitKeys{};       // digit 0..9: 按钮12, 按钮9, 按钮10, 按钮11, 按钮6, ...
    QPushButton *clearKey = nullptr;                 // 按钮13
    ShapeBox *bannerStrip = nullptr;                 // 外形框9
    OpaqueLabel *bannerLabel = nullptr;              // 标签1
    std::unique_ptr<StripScroller> bannerScroller;   // moves the strip's picture a pixel left
    PictureBox *aboutBadge = nullptr;                // 图片框1
    SmallPictureButton *exitButton = nullptr;        // 图形按钮2
    TransparentLabel *settingsSpot = nullptr;        // 透明标签1
    TransparentLabel *releaseSpot = nullptr;         // 透明标签8
    BrowserView *browser = nullptr;                  // 超文本浏览框1

    // The settings panel and its children.
    QGroupBox *settingsPanel = nullptr;             // 分组框1
    QPushButton *cameraButton = nullptr;            // 按钮15
    TransparentLabel *pictureHint = nullptr;        // 透明标签9
    std::array<PictureBox *, 4> settingsPictures{}; // 图片框2 .. 图片框5
    std::array<EditBox *, 4> prizeNameBoxes{};      // 编辑框1, 3, 5, 7
    std::array<EditBox *, 4> prizeQuantityBoxes{};  // 编辑框2, 4, 6, 8
    std::array<ShapeBox *, 4> settingsBlocks{};     // 外形框1, 4, 3, 2
    TransparentLabel *columnHeader = nullptr;       // 透明标签2
    QGroupBox *memberGroup = nullptr;               // 分组框4
    MemoBox *memberBox = nullptr;                   // 编辑框11
    QGroupBox *sloganGroup = nullptr;               // 分组框3
    EditBox *sloganBox = nullptr;                   // 编辑框10
    QPushButton *clearRecordButton = nullptr;       // 按钮14
    QCheckBox *musicCheckBox = nullptr;             // 选择框1
    QPushButton *applyButton = nullptr;             // 按钮1
    QGroupBox *modeGroup = nullptr;                 // 分组框2
    QRadioButton *everyoneRadio = nullptr;          // 单选框1
    QRadioButton *membersRadio = nullptr;           // 单选框2
    // A red line for what went wrong with the ledger, the member file or the daily file;
    // hidden while nothing has. Not one of the designed controls: it sits in the one free
    // strip of the panel, between the prize rows and the mode group.
    OpaqueLabel *fileNotice = nullptr; // 文件提示
    // The event ledger's buttons, in the corners either side of the panel's title: a new
    // event, and the winners list exported to a workbook.
    QPushButton *newEventButton = nullptr; // 新活动按钮
    QPushButton *exportButton = nullptr;   // 导出按钮
    // Beside 新活动 ("计划"): the prize plan's dialog, a window of its own (no child of this one)
    // built with the panels.
    QPushButton *planButton = nullptr; // 奖品计划按钮
    std::unique_ptr<PlanDialog> planDialog;
    // The operator's console "中奖名单", under the export button in the corner the column
    // header leaves free.
    QPushButton *consoleButton = nullptr; // 中奖名单按钮

    // The camera panel and its children.
    QGroupBox *cameraPanel = nullptr;                // 分组框5
    SmallPictureButton *cameraCloseButton = nullptr; // 图形按钮1
    ShapedButton *snapshotButton = nullptr;          // 异形框1
    ShapedButton *adjustButton = nullptr;            // 异形框2
    ShapedButton *saveButton = nullptr;              // 异形框3
    PictureBox *photoPreview = nullptr;              // 图片框10
    VideoCaptureView *cameraView = nullptr;          // 视频设备1

    // Faceless parts.
    std::unique_ptr<Timer> bannerTimer; // 时钟1, ticks raise bannerTick()
    std::unique_ptr<Timer> powerTimer;  // 时钟2, ticks raise powerTick()
    FileDialog &pictureChooser;         // 通用对话框1

signals:
    // The panels exist from now on.
    void panelsBuilt();
    // The window's first paint has been sent (raised once, just after it).
    void firstFramePainted();
    // The mouse moved over the window's own surface, not over any child control.
    void surfaceMouseMoved();
    void bannerTick();
    void powerTick();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildScreen();
    void buildLegend();
    void buildCardEntry();
    void buildKeypad();
    void buildSettingsPanel();
    void buildCameraPanel();
    void applyStackingOrder();

    Clock &m_clock;
    QPixmap m_background;
    bool m_painted = false;
};

} // namespace raffle
