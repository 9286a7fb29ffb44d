// The card entry, the keypad and the operator's two hidden panels of the main window.
#include "windows/mainwindow.h"

#include "controls/colours.h"
#include "controls/editbox.h"
#include "controls/memobox.h"
#include "controls/opaquelabel.h"
#include "controls/picturebox.h"
#include "controls/shapebox.h"
#include "controls/shapedbutton.h"
#include "controls/smallpicturebutton.h"
#include "controls/transparentlabel.h"
#include "controls/videocaptureview.h"
#include "core/gbk.h"
#include "windows/art.h"
#include "windows/controlfactory.h"
#include "windows/plandialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace raffle {

using namespace build;

namespace {

// The parent owns the button, and `place` is in the parent's coordinates. No button is hidden
// here, so one placed straight on the window needs its own hide() from the caller, while one in a
// hidden container simply follows the container.
QPushButton *pushButton(QWidget *parent, const char *name, QRect place, const char *caption, const QFont &face)
{
    auto *button = make<QPushButton>(parent, name, place.x(), place.y(), place.width(), place.height());
    button->setText(ui(caption));
    button->setFont(face);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

// Both palette roles set here pass down to children that do not set their own. That is why a red
// caption would also turn the text of a check box inside red, and why blackText() exists.
QGroupBox *groupBox(QWidget *parent, const char *name, QRect place, const char *caption, const QFont &face,
                    const QColor &captionColour)
{
    auto *group = make<QGroupBox>(parent, name, place.x(), place.y(), place.width(), place.height());
    group->setTitle(ui(caption));
    group->setFont(face);
    group->setAlignment(Qt::AlignHCenter);
    QPalette colours = group->palette();
    colours.setColor(QPalette::Window, colours::panel);
    colours.setColor(QPalette::WindowText, captionColour);
    group->setPalette(colours);
    // A group box draws only its frame and title. Without the fill, the window's picture and the
    // controls behind the panel would show through it.
    group->setAutoFillBackground(true);
    return group;
}

// The children of a group box keep the system's black text whatever the caption colour.
void blackText(QWidget *widget)
{
    // A colour set on the widget itself wins over the one inherited from the group box, also if
    // the group's palette changes later. Three roles are set because which of them colours a
    // caption depends on the kind of widget and the style.
    QPalette colours = widget->palette();
    colours.setColor(QPalette::WindowText, colours::black);
    colours.setColor(QPalette::Text, colours::black);
    colours.setColor(QPalette::ButtonText, colours::black);
    widget->setPalette(colours);
}

EditBox *editBox(QWidget *parent, const char *name, QRect place, const std::string &text,
                 const QFont &face = defaultFont())
{
    // An edit box lays its text out as soon as it exists and whenever its font changes.
    // Given its own font before it joins its container, it never lays out in the
    // container's font, which would load a font engine nothing on screen uses.
    auto *box = new EditBox;
    box->setFont(face);
    box->setParent(parent);
    box->setObjectName(ui(name));
    // Placed only after it has its parent, because `place` counts from the container's corner and
    // not from the screen's.
    box->setGeometry(place);
    // `text` is GBK bytes, as in `form`. It goes in before the callers set a byte limit or integer
    // mode, so a start value should already fit the limit set after it.
    box->setGbkText(text);
    box->setFocusPolicy(Qt::StrongFocus);
    QPalette colours = box->palette();
    colours.setColor(QPalette::Base, colours::white);
    colours.setColor(QPalette::Text, colours::black);
    box->setPalette(colours);
    return box;
}

} // namespace

// One row laid straight on the window, each control hidden on its own because no container does it
// for them. The prompt spans 512 to 704 and the box starts at 696, so they overlap by eight
// pixels; applyStackingOrder() puts the box in front.
void MainWindow::buildCardEntry()
{
    cardPrompt = make<TransparentLabel>(this, "透明标签7", 512, 198, 192, 32);
    cardPrompt->setCaption(gbk::encodeOrEmpty(ui("请输入会员卡号")));
    cardPrompt->setFont(build::font(Face::YaHei, 21, true));
    cardPrompt->setTextColor(colours::white);
    cardPrompt->setAlignment(Qt::AlignCenter);
    cardPrompt->hide();

    cardBox = editBox(this, "编辑框9", {696, 197, 208, 32}, std::string(), build::font(Face::YaHei, 19));
    cardBox->setAlignment(Qt::AlignCenter);
    cardBox->setMaxBytes(18);
    cardBox->hide();

    cardConfirmButton = pushButton(this, "按钮2", {910, 198, 64, 32}, "确定", build::font(Face::YaHei, 21));
    cardConfirmButton->hide();
}

// The keys are children of the keypad's shape, so showing or hiding `keypad` takes all eleven
// along and their places count from its corner: the 0 key at (8, 108) lies at (728, 348) in the
// window.
void MainWindow::buildKeypad()
{
    keypad = make<ShapeBox>(this, "外形框10", 720, 240, 144, 144);
    keypad->setShape(ShapeBox::Shape::Rectangle);
    keypad->setBackgroundColor(colours::panel);
    keypad->setOutlineColor(colours::black);
    keypad->setFillColor(QColor());
    keypad->hide();

    struct Key {
        const char *name;
        const char *caption;
        QRect place;
    };
    // Telephone order: 7 8 9 / 4 5 6 / 1 2 3 / a double-width 0 and the clear key.
    const Key keys[] = {
        {"按钮3", "7", {7, 5, 40, 32}},    {"按钮4", "8", {52, 5, 40, 32}},   {"按钮5", "9", {96, 5, 40, 32}},
        {"按钮6", "4", {7, 40, 40, 32}},   {"按钮7", "5", {51, 40, 40, 32}},  {"按钮8", "6", {96, 40, 40, 32}},
        {"按钮9", "1", {7, 74, 40, 32}},   {"按钮10", "2", {51, 74, 40, 32}}, {"按钮11", "3", {97, 74, 40, 32}},
        {"按钮12", "0", {8, 108, 80, 32}},
    };
    for (const Key &key : keys) {
        QPushButton *button = pushButton(keypad, key.name, key.place, key.caption, build::font(Face::YaHei, 20));
        // The caption, not the control name, picks the index: 按钮3 carries "7" and lands in
        // digitKeys[7], 按钮12 carries "0" and lands in digitKeys[0]. Each caption in the table must
        // therefore start with an ASCII digit, which is why the clear key is made outside the
        // loop.
        digitKeys[key.caption[0] - '0'] = button;
    }
    clearKey = pushButton(keypad, "按钮13", {97, 108, 40, 32}, "清除", build::font(Face::YaHei, 16));
}

// Copies `form` into the controls once. Nothing here writes back, so a later change to `form` does
// not reach the boxes, nor an edit in a box `form`.
void MainWindow::buildSettingsPanel()
{
    // From this assignment on hasPanels() is true, though the panel is still empty and the camera
    // panel does not exist. Code that needs the finished controls should wait for panelsBuilt().
    settingsPanel =
        groupBox(this, "分组框1", {721, 44, 296, 604}, "BOSS设置", build::font(Face::SongTi, 24), colours::red);
    settingsPanel->hide();
    QGroupBox *panel = settingsPanel;

    cameraButton = pushButton(panel, "按钮15", {6, 492, 285, 54}, "中奖者拍照", build::font(Face::SongTi, 32, true));

    pictureHint = make<TransparentLabel>(panel, "透明标签9", 103, 59, 16, 120);
    pictureHint->setCaption(gbk::encodeOrEmpty(ui("双\r\n击\r\n空白图\r\n示\r\n选\r\n择\r\n图\r\n片")));
    pictureHint->setFont(defaultFont());
    pictureHint->setTextColor(colours::red);
    pictureHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The label is 16 pixels wide, room for one 12-pixel character, so wrapping splits the
    // three-character line and the text becomes a column of ten characters.
    pictureHint->setWordWrap(true);
    pictureHint->hide();

    const char *pictureNames[4] = {"图片框2", "图片框3", "图片框4", "图片框5"};
    const int pictureTops[4] = {59, 88, 117, 147};
    for (int slot = 0; slot < 4; ++slot) {
        auto *picture = make<PictureBox>(panel, pictureNames[slot], 72, pictureTops[slot], 25, 25);
        picture->setBorder(PictureBox::Border::Single);
        // A slot without picture data keeps an empty box. The boxes get their clock afterwards,
        // when buildPanels() searches the finished panel for them.
        if (!form.prizes[slot].picture.isEmpty())
            picture->setPicture(form.prizes[slot].picture);
        settingsPictures[slot] = picture;
    }

    memberGroup = groupBox(panel, "分组框4", {16, 321, 272, 136}, "会员号添加 (一行一个)",
                           build::font(Face::SongTi, 19), colours::black);
    memberBox = make<MemoBox>(memberGroup, "编辑框11", 8, 30, 256, 96);
    memberBox->setFont(defaultFont());
    memberBox->setFocusPolicy(Qt::StrongFocus);

    sloganGroup =
        groupBox(panel, "分组框3", {13, 245, 272, 72}, "屏幕下方广告语", build::font(Face::SongTi, 19), colours::black);
    // As soon as this member is set, slogan() reads the box instead of `form`, so the box must
    // start with the form's text or the banner's slogan would change by merely building the panel.
    sloganBox = editBox(sloganGroup, "编辑框10", {10, 32, 253, 32}, form.slogan, build::font(Face::SongTi, 16));
    sloganBox->setAlignment(Qt::AlignCenter);
    // Counted in GBK bytes: the slogan the constructor puts in `form` has 13 Chinese characters
    // and a full stop, 13 x 2 + 1 = 27, and just fits.
    sloganBox->setMaxBytes(28);

    clearRecordButton = pushButton(panel, "按钮14", {185, 460, 99, 29}, "清空中奖记录", build::font(Face::SongTi, 14));

    musicCheckBox = make<QCheckBox>(panel, "选择框1", 40, 465, 119, 24);
    musicCheckBox->setText(ui("播放背景音乐"));
    musicCheckBox->setFont(build::font(Face::SongTi, 16));
    musicCheckBox->setFocusPolicy(Qt::StrongFocus);
    // Set before panelsBuilt() is raised, so a handler connected in answer to that signal is not
    // called for the start value.
    musicCheckBox->setChecked(form.music);
    blackText(musicCheckBox);

    applyButton = pushButton(panel, "按钮1", {5, 547, 286, 51}, "确定设置", build::font(Face::SongTi, 29, true));

    modeGroup =
        groupBox(panel, "分组框2", {13, 183, 272, 60}, "参与者身份", build::font(Face::SongTi, 19), colours::black);
    membersRadio = make<QRadioButton>(modeGroup, "单选框2", 169, 25, 63, 26);
    membersRadio->setText(ui("会员"));
    everyoneRadio = make<QRadioButton>(modeGroup, "单选框1", 34, 25, 64, 26);
    everyoneRadio->setText(ui("全部"));
    for (QRadioButton *radio : {membersRadio, everyoneRadio}) {
        radio->setFont(build::font(Face::SongTi, 19));
        radio->setFocusPolicy(Qt::StrongFocus);
        blackText(radio);
    }
    // The two radios exclude each other because they share a parent. Exactly one ends up checked:
    // with membersMode false the first call changes nothing and the second checks 全部; with true it
    // is the other way round.
    membersRadio->setChecked(form.membersMode);
    everyoneRadio->setChecked(!form.membersMode);

    // Opaque, so that it covers the picture hint's last, cut-off character it lies across.
    fileNotice = make<OpaqueLabel>(panel, "文件提示", 6, 172, 284, 12);
    // The line runs from 172, where the last picture box ends (147 + 25), to 184, while the hint
    // reaches down to 179. Being opaque helps only because 文件提示 also comes first in the panel's
    // stacking list.
    fileNotice->setBackgroundColor(colours::panel);
    fileNotice->setFont(defaultFont());
    fileNotice->setTextColor(colours::red);
    fileNotice->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // A server's address and reason can be longer than the line: its beginning says what.
    fileNotice->setElideOverflow(true);
    fileNotice->hide();

    // Either side of the centred title: the two corners the frame leaves free.
    newEventButton = pushButton(panel, "新活动按钮", {6, 3, 60, 22}, "新活动", build::font(Face::SongTi, 12));
    exportButton = pushButton(panel, "导出按钮", {206, 3, 84, 22}, "导出中奖名单", build::font(Face::SongTi, 12));
    planButton = pushButton(panel, "奖品计划按钮", {67, 3, 27, 22}, "计划", build::font(Face::SongTi, 12));
    // Without a parent the dialog belongs to this pointer alone, and searches through the panel's
    // children do not find it.
    planDialog = std::make_unique<PlanDialog>();
    // Its lower part lies over the right end of the column header's box, which spans 21 to 277
    // across and starts at 32. The stacking list keeps the button in front, so it gets the clicks
    // there.
    consoleButton = pushButton(panel, "中奖名单按钮", {230, 27, 60, 20}, "中奖名单", build::font(Face::SongTi, 12));

    // Names at most 12 bytes (six Chinese characters); quantities in integer mode.
    const char *nameBoxes[4] = {"编辑框1", "编辑框3", "编辑框5", "编辑框7"};
    const char *quantityBoxes[4] = {"编辑框2", "编辑框4", "编辑框6", "编辑框8"};
    const int rowTops[4] = {62, 90, 118, 146};
    for (int slot = 0; slot < 4; ++slot) {
        // The first name box starts one pixel further left and is one wider, so all four end at
        // the same right edge: 119 + 89 = 120 + 88 = 208.
        const QRect namePlace = slot == 0 ? QRect(119, 62, 89, 24) : QRect(120, rowTops[slot], 88, 24);
        EditBox *name = editBox(panel, nameBoxes[slot], namePlace, form.prizes[slot].name);
        name->setMaxBytes(12);
        prizeNameBoxes[slot] = name;
        EditBox *quantity =
            editBox(panel, quantityBoxes[slot], {228, rowTops[slot], 48, 24}, form.prizes[slot].quantity);
        quantity->setIntegerMode(true);
        prizeQuantityBoxes[slot] = quantity;
    }

    columnHeader = make<TransparentLabel>(panel, "透明标签2", 21, 32, 256, 24);
    // Spaces alone put the headings over their columns, so another font or size would shift them.
    columnHeader->setCaption(gbk::encodeOrEmpty(ui("色块  图示   奖品名称      数量")));
    columnHeader->setFont(build::font(Face::SongTi, 16));
    columnHeader->setTextColor(colours::black);
    columnHeader->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // The control names do not follow the slots: slots 1 to 4 are 外形框1, 4, 3 and 2. Each block
    // sits three pixels below its row's top in `rowTops`.
    settingsBlocks[0] = colourBlock(panel, "外形框1", {23, 65, 32, 16}, colours::slot[0]);
    settingsBlocks[1] = colourBlock(panel, "外形框4", {23, 93, 32, 16}, colours::slot[1]);
    settingsBlocks[2] = colourBlock(panel, "外形框3", {23, 121, 32, 16}, colours::slot[2]);
    settingsBlocks[3] = colourBlock(panel, "外形框2", {23, 149, 32, 16}, colours::slot[3]);
    for (ShapeBox *block : settingsBlocks)
        block->setBackgroundColor(colours::panel);
}

// Covers nearly the same area as the settings panel and is stacked in front of it; with both
// shown, only the settings panel's lowest 58 pixels stay visible (648 - 590).
void MainWindow::buildCameraPanel()
{
    cameraPanel =
        groupBox(this, "分组框5", {721, 43, 296, 547}, "中奖者拍照存档", build::font(Face::SongTi, 19), colours::red);
    // Children without a cursor of their own inherit the hand, so each control below sets the
    // arrow again; a new one has to do the same.
    cameraPanel->setCursor(Qt::PointingHandCursor);
    cameraPanel->hide();
    QGroupBox *panel = cameraPanel;

    // Flush with the panel's right edge (271 + 25 = 296) and one pixel above its top, where the
    // parent clips that row.
    cameraCloseButton = make<SmallPictureButton>(panel, "图形按钮1", 271, -1, 25, 25);
    cameraCloseButton->setPictures(art::pixmap(art::closeNormal), art::pixmap(art::closeHover));
    cameraCloseButton->setCursor(Qt::ArrowCursor);

    struct Capsule {
        // Points at the window's member, so the loop can store each new button in the right one.
        ShapedButton **button;
        const char *name;
        int top;
        const char *caption;
        QColor colour;
    };
    const Capsule capsules[] = {
        {&saveButton, "异形框3", 493, "保存", colours::red},
        {&adjustButton, "异形框2", 460, "调节", colours::blue},
        {&snapshotButton, "异形框1", 387, "拍照", colours::white},
    };
    const QPixmap strip = art::pixmap(art::capsuleStrip);
    for (const Capsule &capsule : capsules) {
        auto *button = make<ShapedButton>(panel, capsule.name, 226, capsule.top, 63, 22);
        button->setStrip(strip);
        button->setCaption(gbk::encodeOrEmpty(ui(capsule.caption)));
        button->setFont(build::font(Face::SongTi, 20, true));
        button->setTextColor(capsule.colour);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setCursor(Qt::ArrowCursor);
        *capsule.button = button;
    }

    photoPreview = make<PictureBox>(panel, "图片框10", 24, 315, 200, 200);
    photoPreview->setBorder(PictureBox::Border::PictureFrame);
    photoPreview->setPicture(art::bytes(art::noPhoto));
    photoPreview->setCursor(Qt::ArrowCursor);

    cameraView = make<VideoCaptureView>(panel, "视频设备1", 25, 39, 250, 250);
    cameraView->setFocusPolicy(Qt::StrongFocus);
    cameraView->setCursor(Qt::ArrowCursor);
}

// Runs twice: from the constructor for the public screen, and from buildPanels(), because new
// children start in front of their siblings and would cover what belongs above them. A child
// missing from its list ends up behind all the listed ones.
void MainWindow::applyStackingOrder()
{
    // Front to back: a control earlier in a list is drawn over every later one and gets
    // the mouse first. Raising from the back to the front builds that order.
    // Panels not built yet are left out; they are stacked when they are built.
    const auto stack = [](QWidget *container, std::initializer_list<const char *> frontToBack) {
        if (!container)
            return;
        std::vector<const char *> names(frontToBack);
        // For the mode group's list, 单选框1 is raised first and 单选框2 after it, so 单选框2 ends in front
        // as listed.
        for (auto it = names.rbegin(); it != names.rend(); ++it) {
            // raise() only reorders siblings, so the search stays with direct children. A name
            // that is not found is skipped silently: the first run needs this for the panels, but
            // a misspelt name goes unnoticed too.
            if (QWidget *child = container->findChild<QWidget *>(ui(*it), Qt::FindDirectChildrenOnly))
                child->raise();
        }
    };
    // The power cover 标签3 must stay ahead of the scale 标签2: both fill the same rectangle, and the
    // other way round the scale would hide the cover.
    stack(this, {"超文本浏览框1", "分组框5", "分组框1",   "图片框9",   "图片框8",   "图片框7",   "图片框6",
                 "标签3",         "标签2",   "外形框10",  "图片框1",   "外形框9",   "图形按钮2", "透明标签8",
                 "按钮2",         "编辑框9", "透明标签7", "透明标签6", "透明标签5", "透明标签4", "透明标签3",
                 "外形框8",       "外形框7", "外形框6",   "外形框5",   "透明标签1", "动画框1",   "超级按钮1"});
    stack(settingsPanel,
          {"文件提示", "奖品计划按钮", "中奖名单按钮", "导出按钮", "新活动按钮", "按钮15",  "透明标签9", "图片框5",
           "图片框4",  "图片框3",      "图片框2",      "分组框4",  "分组框3",    "按钮14",  "选择框1",   "按钮1",
           "分组框2",  "编辑框8",      "编辑框7",      "编辑框6",  "编辑框5",    "编辑框4", "编辑框3",   "编辑框2",
           "编辑框1",  "透明标签2",    "外形框2",      "外形框3",  "外形框4",    "外形框1"});
    stack(modeGroup, {"单选框2", "单选框1"});
    stack(cameraPanel, {"图形按钮1", "异形框3", "异形框2", "异形框1", "图片框10", "视频设备1"});
    stack(keypad,
          {"按钮13", "按钮12", "按钮11", "按钮10", "按钮9", "按钮8", "按钮7", "按钮6", "按钮5", "按钮4", "按钮3"});
}

} // namespace raffle
