// Every control of both windows against the design tables: name, kind, container,
// place, size, stacking order, initial visibility and enabled state, text, font.
#include "support/testprogram.h"

#include "controls/animationbox.h"
#include "controls/editbox.h"
#include "controls/memobox.h"
#include "controls/opaquelabel.h"
#include "controls/picturebox.h"
#include "controls/shapebox.h"
#include "controls/shapedbutton.h"
#include "controls/statepicturebutton.h"
#include "controls/transparentlabel.h"
#include "core/gbk.h"
#include "windows/appearance.h"
#include "windows/congratulationwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

using namespace raffle;

namespace {

// One expected control. The table fills the fields by position, so a new or moved field means
// changing every row of it.
struct Row {
    // The Qt object name the control is looked up by, and also the tag of its data row.
    const char *name;
    // The exact class name with its namespace, as the meta-object reports it; a subclass with its
    // own Q_OBJECT would not match.
    const char *kind;
    // Object name of the direct parent, not of some ancestor further up.
    const char *container;
    // Relative to the container: the key 按钮3 at (7, 5) inside 外形框10 at (720, 240) lies at (727,
    // 245) in the window.
    QRect place;
    // The control's own flag, not whether it can be seen: 导出按钮 is listed as shown although its
    // panel 分组框1 starts hidden.
    bool shown;
    // Unlike shown, this is the effective state: Qt counts a child of a disabled parent as
    // disabled too.
    bool enabled;
    // Only nullptr skips the comparison.
    const char *text; // UTF-8 here, compared as GBK bytes; nullptr: the control has no text
    // With 0 the weight goes unchecked as well, so bold means nothing in such a row.
    int fontPixels;   // 0: no font of its own
    // false demands exactly QFont::Normal, so a weight between normal and bold fails too.
    bool bold;
};

// Rows with this value are still checked for 12 pixels, whereas a 0 would leave the font out of
// the test.
constexpr int dflt = 12; // the default GUI font

// clang-format off
const Row mainWindowRows[] = {
    {"动画框1", "raffle::AnimationBox", "mainWindow", {0, 0, 500, 500}, true, true, nullptr, 0, false},
    {"超级按钮1", "raffle::StatePictureButton", "mainWindow", {532, 418, 130, 130}, true, false, nullptr, 0, false},
    {"标签2", "raffle::OpaqueLabel", "mainWindow", {586, 226, 18, 200}, true, true, "", 0, false},
    {"标签3", "raffle::OpaqueLabel", "mainWindow", {586, 226, 18, 200}, true, true, "", 0, false},
    {"图片框6", "raffle::PictureBox", "mainWindow", {592, 64, 50, 50}, false, true, nullptr, 0, false},
    {"外形框5", "raffle::ShapeBox", "mainWindow", {648, 60, 32, 25}, true, true, nullptr, 0, false},
    {"透明标签3", "raffle::TransparentLabel", "mainWindow", {652, 95, 135, 24}, true, true, "", 24, false},
    {"图片框9", "raffle::PictureBox", "mainWindow", {592, 136, 50, 50}, false, true, nullptr, 0, false},
    {"外形框6", "raffle::ShapeBox", "mainWindow", {648, 132, 32, 25}, true, true, nullptr, 0, false},
    {"透明标签4", "raffle::TransparentLabel", "mainWindow", {652, 164, 135, 24}, true, true, "", 24, false},
    {"图片框7", "raffle::PictureBox", "mainWindow", {800, 64, 50, 50}, false, true, nullptr, 0, false},
    {"外形框7", "raffle::ShapeBox", "mainWindow", {859, 60, 32, 25}, true, true, nullptr, 0, false},
    {"透明标签5", "raffle::TransparentLabel", "mainWindow", {865, 95, 135, 24}, true, true, "", 24, false},
    {"图片框8", "raffle::PictureBox", "mainWindow", {800, 136, 50, 50}, false, true, nullptr, 0, false},
    {"外形框8", "raffle::ShapeBox", "mainWindow", {858, 132, 32, 25}, true, true, nullptr, 0, false},
    {"透明标签6", "raffle::TransparentLabel", "mainWindow", {864, 164, 135, 24}, true, true, "", 24, false},
    {"透明标签7", "raffle::TransparentLabel", "mainWindow", {512, 198, 192, 32}, false, true, "请输入会员卡号", 21, true},
    {"编辑框9", "raffle::EditBox", "mainWindow", {696, 197, 208, 32}, false, true, "", 19, false},
    {"按钮2", "QPushButton", "mainWindow", {910, 198, 64, 32}, false, true, "确定", 21, false},
    {"外形框10", "raffle::ShapeBox", "mainWindow", {720, 240, 144, 144}, false, true, nullptr, 0, false},
    {"外形框9", "raffle::ShapeBox", "mainWindow", {0, 728, 1024, 40}, true, true, nullptr, 0, false},
    {"图片框1", "raffle::PictureBox", "mainWindow", {880, 0, 112, 32}, true, true, nullptr, 0, false},
    {"图形按钮2", "raffle::SmallPictureButton", "mainWindow", {993, 4, 25, 25}, true, true, nullptr, 0, false},
    {"透明标签1", "raffle::TransparentLabel", "mainWindow", {993, 29, 25, 25}, true, true, "", 0, false},
    {"透明标签8", "raffle::TransparentLabel", "mainWindow", {768, 568, 88, 88}, false, true, "", 0, false},
    {"分组框1", "QGroupBox", "mainWindow", {721, 44, 296, 604}, false, true, "BOSS设置", 24, false},
    {"分组框5", "QGroupBox", "mainWindow", {721, 43, 296, 547}, false, true, "中奖者拍照存档", 19, false},
    {"超文本浏览框1", "raffle::BrowserView", "mainWindow", {552, 16, 16, 16}, false, true, nullptr, 0, false},
    // The settings panel.
    {"导出按钮", "QPushButton", "分组框1", {206, 3, 84, 22}, true, true, "导出中奖名单", 12, false},
    {"中奖名单按钮", "QPushButton", "分组框1", {230, 27, 60, 20}, true, true, "中奖名单", 12, false},
    {"新活动按钮", "QPushButton", "分组框1", {6, 3, 60, 22}, true, true, "新活动", 12, false},
    {"奖品计划按钮", "QPushButton", "分组框1", {67, 3, 27, 22}, true, true, "计划", 12, false},
    {"文件提示", "raffle::OpaqueLabel", "分组框1", {6, 172, 284, 12}, false, true, "", dflt, false},
    {"按钮15", "QPushButton", "分组框1", {6, 492, 285, 54}, true, true, "中奖者拍照", 32, true},
    {"透明标签9", "raffle::TransparentLabel", "分组框1", {103, 59, 16, 120}, false, true,
     "双\r\n击\r\n空白图\r\n示\r\n选\r\n择\r\n图\r\n片", dflt, false},
    {"图片框5", "raffle::PictureBox", "分组框1", {72, 147, 25, 25}, true, true, nullptr, 0, false},
    {"图片框4", "raffle::PictureBox", "分组框1", {72, 117, 25, 25}, true, true, nullptr, 0, false},
    {"图片框3", "raffle::PictureBox", "分组框1", {72, 88, 25, 25}, true, true, nullptr, 0, false},
    {"图片框2", "raffle::PictureBox", "分组框1", {72, 59, 25, 25}, true, true, nullptr, 0, false},
    {"分组框4", "QGroupBox", "分组框1", {16, 321, 272, 136}, true, true, "会员号添加 (一行一个)", 19, false},
    {"编辑框11", "raffle::MemoBox", "分组框4", {8, 30, 256, 96}, true, true, "", dflt, false},
    {"分组框3", "QGroupBox", "分组框1", {13, 245, 272, 72}, true, true, "屏幕下方广告语", 19, false},
    {"编辑框10", "raffle::EditBox", "分组框3", {10, 32, 253, 32}, true, true, "本次活动由岚溪传媒友情赞助.", 16, false},
    {"按钮14", "QPushButton", "分组框1", {185, 460, 99, 29}, true, true, "清空中奖记录", 14, false},
    {"选择框1", "QCheckBox", "分组框1", {40, 465, 119, 24}, true, true, "播放背景音乐", 16, false},
    {"按钮1", "QPushButton", "分组框1", {5, 547, 286, 51}, true, true, "确定设置", 29, true},
    {"分组框2", "QGroupBox", "分组框1", {13, 183, 272, 60}, true, true, "参与者身份", 19, false},
    {"单选框2", "QRadioButton", "分组框2", {169, 25, 63, 26}, true, true, "会员", 19, false},
    {"单选框1", "QRadioButton", "分组框2", {34, 25, 64, 26}, true, true, "全部", 19, false},
    {"编辑框8", "raffle::EditBox", "分组框1", {228, 146, 48, 24}, true, true, "1", dflt, false},
    {"编辑框7", "raffle::EditBox", "分组框1", {120, 146, 88, 24}, true, true, "香浓咖啡", dflt, false},
    {"编辑框6", "raffle::EditBox", "分组框1", {228, 118, 48, 24}, true, true, "1", dflt, false},
    {"编辑框5", "raffle::EditBox", "分组框1", {120, 118, 88, 24}, true, true, "上网费5元", dflt, false},
    {"编辑框4", "raffle::EditBox", "分组框1", {228, 90, 48, 24}, true, true, "1", dflt, false},
    {"编辑框3", "raffle::EditBox", "分组框1", {120, 90, 88, 24}, true, true, "上网费30元", dflt, false},
    {"编辑框2", "raffle::EditBox", "分组框1", {228, 62, 48, 24}, true, true, "1", dflt, false},
    {"编辑框1", "raffle::EditBox", "分组框1", {119, 62, 89, 24}, true, true, "钻石会员", dflt, false},
    {"透明标签2", "raffle::TransparentLabel", "分组框1", {21, 32, 256, 24}, true, true,
     "色块  图示   奖品名称      数量", 16, false},
    {"外形框2", "raffle::ShapeBox", "分组框1", {23, 149, 32, 16}, true, true, nullptr, 0, false},
    {"外形框3", "raffle::ShapeBox", "分组框1", {23, 121, 32, 16}, true, true, nullptr, 0, false},
    {"外形框4", "raffle::ShapeBox", "分组框1", {23, 93, 32, 16}, true, true, nullptr, 0, false},
    {"外形框1", "raffle::ShapeBox", "分组框1", {23, 65, 32, 16}, true, true, nullptr, 0, false},
    // The camera panel.
    {"图形按钮1", "raffle::SmallPictureButton", "分组框5", {271, -1, 25, 25}, true, true, nullptr, 0, false},
    {"异形框3", "raffle::ShapedButton", "分组框5", {226, 493, 63, 22}, true, true, "保存", 20, true},
    {"异形框2", "raffle::ShapedButton", "分组框5", {226, 460, 63, 22}, true, true, "调节", 20, true},
    {"异形框1", "raffle::ShapedButton", "分组框5", {226, 387, 63, 22}, true, true, "拍照", 20, true},
    {"图片框10", "raffle::PictureBox", "分组框5", {24, 315, 200, 200}, true, true, nullptr, 0, false},
    {"视频设备1", "raffle::VideoCaptureView", "分组框5", {25, 39, 250, 250}, true, true, nullptr, 0, false},
    // The keypad.
    {"按钮13", "QPushButton", "外形框10", {97, 108, 40, 32}, true, true, "清除", 16, false},
    {"按钮12", "QPushButton", "外形框10", {8, 108, 80, 32}, true, true, "0", 20, false},
    {"按钮11", "QPushButton", "外形框10", {97, 74, 40, 32}, true, true, "3", 20, false},
    {"按钮10", "QPushButton", "外形框10", {51, 74, 40, 32}, true, true, "2", 20, false},
    {"按钮9", "QPushButton", "外形框10", {7, 74, 40, 32}, true, true, "1", 20, false},
    {"按钮8", "QPushButton", "外形框10", {96, 40, 40, 32}, true, true, "6", 20, false},
    {"按钮7", "QPushButton", "外形框10", {51, 40, 40, 32}, true, true, "5", 20, false},
    {"按钮6", "QPushButton", "外形框10", {7, 40, 40, 32}, true, true, "4", 20, false},
    {"按钮5", "QPushButton", "外形框10", {96, 5, 40, 32}, true, true, "9", 20, false},
    {"按钮4", "QPushButton", "外形框10", {52, 5, 40, 32}, true, true, "8", 20, false},
    {"按钮3", "QPushButton", "外形框10", {7, 5, 40, 32}, true, true, "7", 20, false},
    // The banner strip.
    {"标签1", "raffle::OpaqueLabel", "外形框9", {96, 4, 800, 33}, true, true, "本次活动由岚溪传媒友情赞助.", 29, false},
};

// Front to back within each container.
const std::pair<const char *, std::vector<const char *>> stackingOrders[] = {
    {"mainWindow", {"超文本浏览框1", "分组框5", "分组框1", "图片框9", "图片框8", "图片框7", "图片框6", "标签3", "标签2",
                    "外形框10", "图片框1", "外形框9", "图形按钮2", "透明标签8", "按钮2", "编辑框9", "透明标签7",
                    "透明标签6", "透明标签5", "透明标签4", "透明标签3", "外形框8", "外形框7", "外形框6", "外形框5",
                    "透明标签1", "动画框1", "超级按钮1"}},
    {"分组框1", {"文件提示", "奖品计划按钮", "中奖名单按钮", "导出按钮", "新活动按钮", "按钮15", "透明标签9", "图片框5", "图片框4", "图片框3", "图片框2", "分组框4", "分组框3",
                 "按钮14", "选择框1", "按钮1", "分组框2", "编辑框8", "编辑框7", "编辑框6", "编辑框5", "编辑框4",
                 "编辑框3", "编辑框2", "编辑框1", "透明标签2", "外形框2", "外形框3", "外形框4", "外形框1"}},
    {"分组框2", {"单选框2", "单选框1"}},
    {"分组框5", {"图形按钮1", "异形框3", "异形框2", "异形框1", "图片框10", "视频设备1"}},
    {"外形框10", {"按钮13", "按钮12", "按钮11", "按钮10", "按钮9", "按钮8", "按钮7", "按钮6", "按钮5", "按钮4", "按钮3"}},
};
// clang-format on

QString q(const char *utf8)
{
    // Object names and texts in the tables are narrow literals, while Qt hands out QString, so
    // both sides meet as QString before they are compared or encoded to GBK.
    return QString::fromUtf8(utf8);
}

// The control's text as GBK bytes. The program's own text controls hand over their bytes as they
// are; the stock Qt ones hold Unicode and are encoded here. qobject_cast also accepts derived
// classes, so the first matching branch wins and a special class has to be asked before a base
// class it shares with others.
std::string textOf(QWidget *widget)
{
    if (auto *edit = qobject_cast<EditBox *>(widget))
        return edit->gbkText();
    if (auto *memo = qobject_cast<MemoBox *>(widget))
        return memo->gbkText();
    if (auto *label = qobject_cast<TransparentLabel *>(widget))
        return label->caption();
    if (auto *label = qobject_cast<OpaqueLabel *>(widget))
        return label->caption();
    if (auto *capsule = qobject_cast<ShapedButton *>(widget))
        return capsule->caption();
    if (auto *group = qobject_cast<QGroupBox *>(widget))
        return gbk::encodeOrEmpty(group->title());
    // One branch for push buttons, check boxes and radio buttons, which share this base class.
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return gbk::encodeOrEmpty(button->text());
    // A class without a branch above ends here and compares as empty, so a new kind of text
    // control needs its own branch before its row can pass.
    return std::string();
}

} // namespace

// QtTest runs init() and cleanup() around each data row, not just each function, so every row of
// the control table gets a freshly built window and nothing a test changes reaches the next one.
// Tests about the time before the panels exist make a second window of their own, because m_window
// already has its panels when a test starts.
class TestControlTable : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void mainWindowControls_data();
    void mainWindowControls();
    void stackingOrder_data();
    void stackingOrder();
    void mainWindowFrame();
    void congratulationWindow();
    void nothingElseIsNamedTwice();
    void panelsFollowTheFirstFrame();
    void inputBeforeThePanelsBuildsThemFirst_data();
    void inputBeforeThePanelsBuildsThemFirst();
    void panelsStartWithTheFormsValues();

private:
    // The window as created, before its creation sequence moves the banner.
    std::unique_ptr<VirtualClock> m_clock;
    // Stands in for the file dialog and is handed to each window made here.
    std::unique_ptr<testing::FakeFileDialog> m_chooser;
    // Declared after the clock and the chooser it is constructed with: members are destroyed in
    // reverse order, so the window goes first even without cleanup().
    std::unique_ptr<MainWindow> m_window;
};

void TestControlTable::initTestCase()
{
    // Runs once, ahead of the first init(), so all windows of the run are created under the same
    // appearance.
    applyAppearance(*qApp);
}

// Builds the window the table tests inspect. Clock and chooser come first because the window's
// constructor takes both.
void TestControlTable::init()
{
    m_clock = std::make_unique<VirtualClock>();
    m_chooser = std::make_unique<testing::FakeFileDialog>();
    m_window = std::make_unique<MainWindow>(*m_clock, *m_chooser);
    m_window->show();
    // The panels are not there yet when show() returns. Waiting runs the event loop until they
    // are; without it the lookups of panel controls would find nothing. A failure here makes
    // QtTest skip the test function.
    QVERIFY(QTest::qWaitFor([this] { return m_window->hasPanels(); }));
}

// Undoes init() in the opposite order, so the window never outlives the clock and the chooser it
// was given.
void TestControlTable::cleanup()
{
    m_window.reset();
    m_chooser.reset();
    m_clock.reset();
}

// Makes one data row per control, so a failure names the control and the remaining ones are still
// checked.
void TestControlTable::mainWindowControls_data()
{
    // Only the index travels through the column; a Row would first have to be made known to Qt's
    // meta-type system.
    QTest::addColumn<int>("row");
    for (int i = 0; i < int(std::size(mainWindowRows)); ++i)
        QTest::newRow(mainWindowRows[i].name) << i;
}

// Finds one control by name and compares it field by field with its row. The first mismatch ends
// the test for that control, so later fields may differ as well.
void TestControlTable::mainWindowControls()
{
    QFETCH(int, row);
    const Row &expected = mainWindowRows[row];
    MainWindow &window = *m_window;
    // Searches the whole tree below the window. This is only unambiguous while names are unique,
    // which nothingElseIsNamedTwice() checks.
    auto *control = window.findChild<QWidget *>(q(expected.name));
    QVERIFY(control);
    QCOMPARE(control->metaObject()->className(), expected.kind);
    // Cannot be null: the control was found below the window, so it has a parent widget.
    QWidget *container = control->parentWidget();
    QCOMPARE(container->objectName(), q(expected.container));
    QCOMPARE(control->geometry(), expected.place);
    QCOMPARE(!control->isHidden(), expected.shown);
    QCOMPARE(control->isEnabled(), expected.enabled);
    // The expected text takes the same route to GBK as the stock Qt controls' text, so both sides
    // are bytes of one encoding. As QByteArray, QCOMPARE can print them when they differ.
    if (expected.text)
        QCOMPARE(QByteArray::fromStdString(textOf(control)),
                 QByteArray::fromStdString(gbk::encodeOrEmpty(q(expected.text))));
    if (expected.fontPixels) {
        QCOMPARE(control->font().pixelSize(), expected.fontPixels);
        QCOMPARE(control->font().weight(), expected.bold ? QFont::Bold : QFont::Normal);
    }
}

void TestControlTable::stackingOrder_data()
{
    QTest::addColumn<int>("index");
    // Containers with a single named child, such as 外形框9 with its 标签1, have no order to check and
    // are left out of the table.
    for (int i = 0; i < int(std::size(stackingOrders)); ++i)
        QTest::newRow(stackingOrders[i].first) << i;
}

// Compares the complete list of named siblings, so a control that is missing, added or merely
// swapped with its neighbour fails the test.
void TestControlTable::stackingOrder()
{
    QFETCH(int, index);
    const auto &[containerName, frontToBack] = stackingOrders[index];
    MainWindow &window = *m_window;
    // findChild() looks only at descendants and would never return the window itself, so the
    // window's own name is compared first.
    QWidget *container =
        window.objectName() == q(containerName) ? &window : window.findChild<QWidget *>(q(containerName));
    QVERIFY(container);
    // children() lists siblings from the back to the front.
    QStringList actual;
    // Prepending turns the list round to match the table: the backmost child, 超级按钮1 in the main
    // window, is met first and ends up last.
    for (QObject *child : container->children()) {
        // Layouts, timers and other plain objects are children too, and Qt gives some of its
        // internal widgets names starting with qt_. None of these belong to the design.
        if (child->isWidgetType() && !child->objectName().isEmpty() && !child->objectName().startsWith(u"qt_"))
            actual.prepend(child->objectName());
    }
    QStringList expected;
    for (const char *name : frontToBack)
        expected << q(name);
    QCOMPARE(actual, expected);
}

void TestControlTable::mainWindowFrame()
{
    MainWindow &window = *m_window;
    QVERIFY(window.isWindow());
    QCOMPARE(window.geometry(), QRect(0, 0, 1024, 768));
    // Equal minimum and maximum sizes are what pin the window to 1024 by 768.
    QCOMPARE(window.minimumSize(), QSize(1024, 768));
    QCOMPARE(window.maximumSize(), QSize(1024, 768));
    QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(window.windowTitle().isEmpty());
    QVERIFY(!window.windowIcon().isNull());
    QVERIFY(!(window.windowFlags() & Qt::WindowStaysOnTopHint));
    QVERIFY(window.isVisible());
    // The settings panel starts with the everyone mode selected and no music.
    QVERIFY(window.everyoneRadio->isChecked());
    QVERIFY(!window.membersRadio->isChecked());
    QVERIFY(!window.musicCheckBox->isChecked());
}

// Checks the separate congratulation window, from its place and its label to its outline and its
// end.
void TestControlTable::congratulationWindow()
{
    // A QPointer rather than a plain pointer, because it turns null by itself when the window is
    // deleted, which the end of this test waits for.
    QPointer<CongratulationWindow> window = CongratulationWindow::load();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(window->parentWidget(), nullptr);
    QVERIFY(!window->isModal());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Centred on the whole primary screen, not on the area a taskbar leaves free. The halves are
    // integer divisions: on a 1024 by 768 screen the window sits at (287, 243).
    QCOMPARE(window->geometry(), QRect((screen.width() - 450) / 2, (screen.height() - 281) / 2, 450, 281));
    // The main window has a control of this name as well; the two do not clash because each search
    // stays within its own window.
    auto *label = window->findChild<TransparentLabel *>(q("透明标签1"));
    QVERIFY(label);
    QCOMPARE(label->geometry(), QRect(14, 168, 424, 88));
    QCOMPARE(label->font().pixelSize(), 32);
    QVERIFY(label->caption().empty());
    // The rounded outline cuts the corners away but keeps the edges' middles.
    const QRegion shape = window->mask();
    // (449, 280) is the last pixel of the 450 by 281 window. The corner checks alone would also
    // pass with no mask set, since mask() is then an empty region; the two edge checks after them
    // rule that out.
    QVERIFY(!shape.contains(QPoint(0, 0)));
    QVERIFY(!shape.contains(QPoint(449, 280)));
    QVERIFY(shape.contains(QPoint(225, 0)));
    QVERIFY(shape.contains(QPoint(0, 140)));
    window->destroy();
    // Keeps the event loop running while it waits, so a deletion that is deferred to the loop
    // counts too.
    QTRY_VERIFY(!window);
}

// Looks at the control table from the other side: mainWindowControls() proves that each row has a
// control, this test that each named control has a row.
void TestControlTable::nothingElseIsNamedTwice()
{
    QSet<QString> seen;
    for (QWidget *child : m_window->findChildren<QWidget *>()) {
        const QString name = child->objectName();
        if (name.isEmpty() || name.startsWith(u"qt_"))
            continue;
        // Stops at the first repeated name and prints it.
        QVERIFY2(!seen.contains(name), qPrintable(name));
        seen.insert(name);
    }
    // As names are unique and every row is found by mainWindowControls(), an equal count leaves no
    // room for a named control outside the table.
    QCOMPARE(seen.size(), int(std::size(mainWindowRows)));
}

// Follows a window from construction to its panels: none before it is shown, then built exactly
// once and all hidden.
void TestControlTable::panelsFollowTheFirstFrame()
{
    MainWindow window(*m_clock, *m_chooser);
    // Attached before show(), so the signal cannot be missed however early the panels come.
    QSignalSpy built(&window, &MainWindow::panelsBuilt);
    QVERIFY(!window.hasPanels());
    // The panel pointers stay null until the panels are built, so code that may run earlier has to
    // check them or hasPanels().
    QVERIFY(!window.keypad && !window.settingsPanel && !window.cameraPanel);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(window.hasPanels());
    QCOMPARE(built.count(), 1);
    QVERIFY(window.keypad && window.cameraPanel && window.cameraView);
    // Built hidden.
    QVERIFY(window.keypad->isHidden());
    QVERIFY(window.settingsPanel->isHidden());
    QVERIFY(window.cameraPanel->isHidden());
    // Asking again must be harmless: the signal count stays at 1.
    window.buildPanels();
    QCOMPARE(built.count(), 1);
}

void TestControlTable::inputBeforeThePanelsBuildsThemFirst_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("mouse move") << int(QEvent::MouseMove);
    QTest::newRow("mouse press") << int(QEvent::MouseButtonPress);
    QTest::newRow("double click") << int(QEvent::MouseButtonDblClick);
    QTest::newRow("key press") << int(QEvent::KeyPress);
}

// The window is never shown and the event loop does not run before the event is sent, so only the
// event itself can have caused the panels to be built.
void TestControlTable::inputBeforeThePanelsBuildsThemFirst()
{
    QFETCH(int, type);
    MainWindow window(*m_clock, *m_chooser);
    // What a handler of the event finds: the panels, already there.
    bool panelsAtDelivery = false;
    // Needs no Q_OBJECT, since it only overrides a virtual function. It writes its finding through
    // the reference into panelsAtDelivery.
    struct Watch : QObject {
        MainWindow &window;
        bool &seen;
        Watch(MainWindow &w, bool &s) : window(w), seen(s) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            // Each event other than a paint overwrites the flag, so the last one delivered
            // decides. Paints are ignored because they are not the input under test.
            if (event->type() != QEvent::Paint)
                seen = window.hasPanels();
            // Lets the event travel on to the button as usual.
            return false;
        }
    } watch(window, panelsAtDelivery);
    // Qt runs the filter installed last first. This one therefore comes before any filter the
    // button got during construction, and the panels have to exist even earlier than that.
    window.startButton->installEventFilter(&watch);
    if (type == QEvent::KeyPress) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
        // sendEvent() delivers before it returns, so the result can be read below without waiting.
        QApplication::sendEvent(window.startButton, &key);
    } else {
        const QPointF at(5, 5);
        // The held buttons differ by type: a move arrives with none down, as in plain hovering, a
        // press or double click with the left one down.
        QMouseEvent mouse(QEvent::Type(type), at, window.startButton->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.startButton, &mouse);
    }
    QVERIFY(panelsAtDelivery);
    QVERIFY(window.hasPanels());
}

// Before the panels exist, window.form holds the settings; buildPanels() carries them into the
// controls. Some values are written and others left alone, which shows both that changes arrive
// and that the design's values survive beside them.
void TestControlTable::panelsStartWithTheFormsValues()
{
    // Not shown, so the panels cannot appear before the form is filled in.
    MainWindow window(*m_clock, *m_chooser);
    // The design's values until something is written.
    QCOMPARE(window.slogan(), "本次活动由岚溪传媒友情赞助."_gbk);
    // Indexes count from 0: this is the second prize, whose name box is prizeNameBoxes[1].
    window.form.prizes[1].name = "咖啡"_gbk;
    window.form.prizes[3].quantity = "7";
    // A real, decodable picture made in memory, so the test depends on no file.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(qRgb(200, 0, 0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(image.save(&buffer, "PNG"));
    window.form.prizes[2].picture = png;
    window.form.slogan = "欢迎光临!"_gbk;
    window.form.membersMode = true;
    window.form.music = true;
    QCOMPARE(window.slogan(), "欢迎光临!"_gbk);
    window.buildPanels();
    QCOMPARE(window.prizeNameBoxes[0]->gbkText(), "钻石会员"_gbk);
    QCOMPARE(window.prizeNameBoxes[1]->gbkText(), "咖啡"_gbk);
    QCOMPARE(window.prizeQuantityBoxes[0]->gbkText(), std::string("1"));
    QCOMPARE(window.prizeQuantityBoxes[3]->gbkText(), std::string("7"));
    // Only index 2 was given a picture, so its neighbour must have stayed without one.
    QVERIFY(!window.settingsPictures[1]->hasPicture());
    // Compares the PNG bytes themselves, so the control has to keep what it was given and not
    // encode the image anew.
    QCOMPARE(window.settingsPictures[2]->picture(), png);
    QCOMPARE(window.sloganBox->gbkText(), "欢迎光临!"_gbk);
    QVERIFY(window.membersRadio->isChecked());
    QVERIFY(!window.everyoneRadio->isChecked());
    QVERIFY(window.musicCheckBox->isChecked());
    // From now on the banner reads the box.
    window.sloganBox->setGbkText("谢谢"_gbk);
    // The form was last given another slogan, so this text can only come from the box.
    QCOMPARE(window.slogan(), "谢谢"_gbk);
}

// Supplies main() with the application object that qApp refers to in initTestCase().
QTEST_MAIN(TestControlTable)
#include "tst_controltable.moc"
