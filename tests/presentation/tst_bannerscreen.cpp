// The banner on a real X server, where the strip shifts its own window on the server and
// draws only the new column: the screen must show what Qt paints of the strip afresh, tick
// after tick, through a new caption, another window over the strip and an exposure. The label
// widget stays behind meanwhile: the scroller says where the label is shown, and puts the
// widget there when Qt is to draw the strip.
#include "support/programtestcase.h"

#include "controls/editbox.h"
#include "controls/opaquelabel.h"
#include "controls/shapebox.h"
#include "display/stripscroller.h"
#include "presentation/banner.h"

#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <QtTest>

#include <xcb/xcb.h>

using namespace raffle;
using namespace std::chrono_literals;

class TestBannerScreen : public testing::ProgramTestCase {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void theStripShiftsItsOwnPixels();
    void aNewCaptionIsDrawnWhole();
    void anotherWindowOverTheStripLeavesItToQt();
    void theLabelIsWhereItWasShownWhenQtDrawsIt();
    void aWindowMovedOntoTheStripLeavesItToQt();
    void anExposedStripIsDrawnWhole();

private:
    ShapeBox &strip() { return *window().bannerStrip; }
    StripScroller &scroller() { return *window().bannerScroller; }
    void tick(int count = 1) { m_test->clock.advance(10ms * count); }
    // What the X server shows of the strip, after every request sent so far.
    QImage shown()
    {
        QCoreApplication::processEvents();
        const QPoint at = strip().mapTo(&window(), QPoint());
        return window()
            .screen()
            ->grabWindow(window().winId(), at.x(), at.y(), strip().width(), strip().height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    // What Qt paints of the strip: the strip itself, and over it the label at its place. The
    // two are rendered apart, since a strip whose updates are off renders without children.
    QImage drawnAfresh()
    {
        QImage picture(strip().size(), QImage::Format_RGB32);
        strip().render(&picture, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        QPainter painter(&picture);
        painter.drawImage(QPoint(scroller().labelLeft(), window().bannerLabel->y()),
                          window().bannerLabel->grab().toImage());
        return picture;
    }
};

void TestBannerScreen::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (run through tests/support/onxserver.py)");
    ProgramTestCase::initTestCase();
}

void TestBannerScreen::init()
{
    ProgramTestCase::init();
    QVERIFY(QTest::qWaitForWindowExposed(&window()));
    QVERIFY(QTest::qWaitForWindowExposed(strip().windowHandle()));
}

void TestBannerScreen::theStripShiftsItsOwnPixels()
{
    const int left = scroller().labelLeft();
    tick();
    QVERIFY(scroller().drawsDirectly());
    QCOMPARE(scroller().labelLeft(), left - 1);
    // Into the strip, across it, out at the left, and in again from the right.
    for (const int ticks : {1, 37, 400, 1000, 390, 1}) {
        tick(ticks);
        QVERIFY(scroller().drawsDirectly());
        QCOMPARE(shown(), drawnAfresh());
    }
    QVERIFY(scroller().labelLeft() > 0 && scroller().labelLeft() < 1024);
}

void TestBannerScreen::aNewCaptionIsDrawnWhole()
{
    tick(400);
    window().sloganBox->setGbkText("a slogan");
    updateBannerText(window(), state(), true);
    tick();
    QCOMPARE(shown(), drawnAfresh());
    tick(60);
    QCOMPARE(shown(), drawnAfresh());
}

void TestBannerScreen::anotherWindowOverTheStripLeavesItToQt()
{
    tick(350);
    QWidget cover(nullptr, Qt::Window | Qt::FramelessWindowHint);
    cover.setGeometry(300, 738, 80, 20);
    cover.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cover));
    tick();
    QVERIFY(!scroller().drawsDirectly());
    tick(40);
    const QImage left = shown().copy(0, 0, 300, strip().height());
    QCOMPARE(left, drawnAfresh().copy(0, 0, 300, strip().height()));

    cover.hide();
    tick();
    QVERIFY(scroller().drawsDirectly());
    tick(40);
    QCOMPARE(shown(), drawnAfresh());
}

void TestBannerScreen::theLabelIsWhereItWasShownWhenQtDrawsIt()
{
    tick(350);
    QVERIFY(scroller().drawsDirectly());
    const int left = scroller().labelLeft();
    QCOMPARE(left, 1024 - 350);
    QMessageBox box(QMessageBox::Information, "raffle", "over the strip", QMessageBox::Ok, &window());
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.move(box.x(), window().height() - box.height() / 2);
    QTRY_VERIFY(box.windowHandle()->geometry().intersects(QRect(strip().mapToGlobal(QPoint()), strip().size())));
    tick();
    QVERIFY(!scroller().drawsDirectly());
    // The widget itself now, and moved on by Qt's scroll from where the strip showed it.
    QCOMPARE(window().bannerLabel->x(), left - 1);
    tick(20);
    QCOMPARE(window().bannerLabel->x(), left - 21);
    QCOMPARE(scroller().labelLeft(), left - 21);

    box.hide();
    tick();
    QVERIFY(scroller().drawsDirectly());
    QCOMPARE(scroller().labelLeft(), left - 22);
    tick(30);
    QCOMPARE(scroller().labelLeft(), left - 52);
    QCOMPARE(shown(), drawnAfresh());
}

void TestBannerScreen::aWindowMovedOntoTheStripLeavesItToQt()
{
    tick(200);
    QWidget other(nullptr, Qt::Window | Qt::FramelessWindowHint);
    other.setGeometry(300, 300, 80, 20);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    tick();
    QVERIFY(scroller().drawsDirectly());
    other.move(300, 740);
    QTRY_COMPARE(other.windowHandle()->geometry().top(), 740);
    tick();
    QVERIFY(!scroller().drawsDirectly());
    other.move(300, 300);
    QTRY_COMPARE(other.windowHandle()->geometry().top(), 300);
    tick();
    QVERIFY(scroller().drawsDirectly());
    tick(10);
    QCOMPARE(shown(), drawnAfresh());
}

void TestBannerScreen::anExposedStripIsDrawnWhole()
{
    tick(300);
    QVERIFY(scroller().drawsDirectly());
    // Another client's pixels on the strip, then the server's Expose events for all of it.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11->connection();
    const auto stripWindow = static_cast<xcb_window_t>(strip().winId());
    const xcb_gcontext_t context = xcb_generate_id(connection);
    const std::uint32_t red = 0xff0000;
    xcb_create_gc(connection, context, stripWindow, XCB_GC_FOREGROUND, &red);
    const xcb_rectangle_t all{0, 0, std::uint16_t(strip().width()), std::uint16_t(strip().height())};
    xcb_poly_fill_rectangle(connection, stripWindow, context, 1, &all);
    xcb_free_gc(connection, context);
    QVERIFY(shown() != drawnAfresh());
    xcb_clear_area(connection, 1, stripWindow, 0, 0, 0, 0);
    xcb_flush(connection);

    QTRY_COMPARE(shown(), drawnAfresh());
    tick(25);
    QCOMPARE(shown(), drawnAfresh());
}

QTEST_MAIN(TestBannerScreen)
#include "tst_bannerscreen.moc"
