// What the public screen and the settings panel's boxes do before any handler runs.
#include "support/programtestcase.h"

#include "controls/animationbox.h"
#include "controls/editbox.h"
#include "controls/opaquelabel.h"
#include "controls/statepicturebutton.h"
#include "controls/transparentlabel.h"
#include "core/gbk.h"
#include "windows/art.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QtTest>

using namespace raffle;

// Checks how the widgets of the main window behave by themselves: what boxes accept, which clicks
// get through, and what is painted or covered. The tests work on the program held in m_test, which
// comes from the base class. Input is sent either to a widget directly or to the native window at
// a position; the second way also tests which widget lies on top there. Painting is checked by
// grabbing a widget and comparing pixels with the built-in pictures or with colour limits. Panels
// that are closed at first are shown by the tests before their boxes are used.
class TestScreen : public testing::ProgramTestCase {
    Q_OBJECT
public:
    TestScreen() : ProgramTestCase(Start::Active) {}

private slots:
    void boxesLimitWhatCanBeTyped_data();
    void boxesLimitWhatCanBeTyped();
    void quantityBoxesRewriteOnLeaving_data();
    void quantityBoxesRewriteOnLeaving();
    void radioButtonsAreExclusive();
    void disabledStartButtonRaisesNothing();
    void powerCoverUncoversFromTheBottom_data();
    void powerCoverUncoversFromTheBottom();
    void bannerLabelIsClippedByItsStrip();
    void transparentSpotsTakeDoubleClicks();
    void wheelShowsPointerAtItsDesignPlace();
    void panelsCoverTheLegendWhenOpen();

private:
    void typeInto(QWidget *box, const QString &text);
};

// Types one character at a time, so that a limit acts at each of them as it does for a person.
// ASCII goes out as ordinary key clicks; other characters have no key code and are sent as an
// unknown key that carries the text.
void TestScreen::typeInto(QWidget *box, const QString &text)
{
    box->setFocus();
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80)
            QTest::keyClick(box, ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(ch), {});
    }
}

void TestScreen::boxesLimitWhatCanBeTyped_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    // A Chinese character takes two bytes in GBK: six make 12, and the seventh is refused.
    QTest::newRow("prize name: six Chinese characters") << u"编辑框1"_qs << u"一二三四五六七"_qs << u"一二三四五六"_qs;
    // Three characters, three digits and one more character are 6 + 3 + 2 = 11 bytes. The last
    // character would make 13, so it is dropped whole and one byte stays unused.
    QTest::newRow("prize name: 12 bytes mixed") << u"编辑框7"_qs << u"上网费100元送"_qs << u"上网费100元"_qs;
    // Fifteen characters are typed; fourteen of them fill the 28 bytes.
    QTest::newRow("slogan: 28 bytes") << u"编辑框10"_qs << u"一二三四五六七八九十一二三四五"_qs
                                      << u"一二三四五六七八九十一二三四"_qs;
    QTest::newRow("card: 18 characters") << u"编辑框9"_qs << u"1234567890123456789"_qs << u"123456789012345678"_qs;
}

void TestScreen::boxesLimitWhatCanBeTyped()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    // The boxes are looked up by object name, so renaming one breaks its row here.
    auto *edit = m_test->window().findChild<EditBox *>(box);
    QVERIFY(edit);
    edit->show();
    edit->parentWidget()->show();
    // A widget can take the keyboard focus only when its parents are shown too, so each one up to
    // the window is opened.
    for (QWidget *w = edit->parentWidget(); w && !w->isWindow(); w = w->parentWidget())
        w->show();
    edit->setGbkText(std::string());
    typeInto(edit, typed);
    QCOMPARE(gbk::decode(edit->gbkText()), kept);
}

void TestScreen::quantityBoxesRewriteOnLeaving_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");
    QTest::newRow("letters cannot be typed") << u"abc"_qs << QString();
    QTest::newRow("zero leaves the box empty") << u"0"_qs << QString();
    QTest::newRow("lone minus leaves it empty") << u"-"_qs << QString();
    // The value is held at 2147483647, the largest signed 32-bit number, and does not wrap round.
    QTest::newRow("too large is kept within 32 bits") << u"99999999999"_qs << u"2147483647"_qs;
    QTest::newRow("negative stays") << u"-3"_qs << u"-3"_qs;
}

void TestScreen::quantityBoxesRewriteOnLeaving()
{
    QFETCH(QString, typed);
    QFETCH(QString, after);
    MainWindow &window = m_test->window();
    window.settingsPanel->show();
    EditBox *quantity = window.prizeQuantityBoxes[1];
    quantity->setGbkText(std::string());
    typeInto(quantity, typed);
    // The rewrite happens on leaving the box, so the focus is moved to its neighbour.
    window.prizeNameBoxes[1]->setFocus();
    // The focus change may need the event loop, so this waits for it before the text is read.
    QTRY_VERIFY(!quantity->hasFocus());
    QCOMPARE(gbk::decode(quantity->gbkText()), after);
}

void TestScreen::radioButtonsAreExclusive()
{
    MainWindow &window = m_test->window();
    window.settingsPanel->show();
    QTest::mouseClick(window.membersRadio, Qt::LeftButton, {}, QPoint(8, 13));
    QVERIFY(window.membersRadio->isChecked());
    QVERIFY(!window.everyoneRadio->isChecked());
    QTest::mouseClick(window.everyoneRadio, Qt::LeftButton, {}, QPoint(8, 13));
    QVERIFY(window.everyoneRadio->isChecked());
    QVERIFY(!window.membersRadio->isChecked());
}

void TestScreen::disabledStartButtonRaisesNothing()
{
    MainWindow &window = m_test->window();
    StatePictureButton *start = window.startButton;
    // The spies have to exist before the mouse events, as they count only what is raised after
    // they are connected.
    QSignalSpy moved(start, &StatePictureButton::mouseMoved);
    QSignalSpy focused(start, &StatePictureButton::focusGained);
    QSignalSpy clicked(start, &QAbstractButton::clicked);
    const QPoint centre(65, 65);
    // Sent through the window at the button's mapped position, so Qt's own choice of receiver is
    // tested as well.
    QTest::mouseMove(window.windowHandle(), start->mapTo(&window, centre));
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, start->mapTo(&window, centre));
    QCOMPARE(moved.count(), 0);
    QCOMPARE(focused.count(), 0);
    QCOMPARE(clicked.count(), 0);

    // Even under the mouse it shows its grey picture.
    const QImage shown = start->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Both pictures are brought to the same pixel format, so that the values can be compared
    // directly.
    const QImage grey = art::image(art::startDisabled).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.pixel(65, 65), grey.pixel(65, 65));
    QCOMPARE(shown.pixel(65, 30), grey.pixel(65, 30));
}

void TestScreen::powerCoverUncoversFromTheBottom_data()
{
    QTest::addColumn<int>("height");
    QTest::newRow("full cover hides the scale") << 200;
    QTest::newRow("half shows the green lower half") << 100;
    QTest::newRow("no cover shows the whole scale") << 0;
}

void TestScreen::powerCoverUncoversFromTheBottom()
{
    QFETCH(int, height);
    MainWindow &window = m_test->window();
    // Only the height changes and the top stays, so a shorter cover frees the scale from the
    // bottom up.
    window.powerCover->resize(18, height);
    const QImage screen = window.grab(QRect(586, 226, 18, 200)).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage scale = art::image(art::powerScale).convertToFormat(QImage::Format_RGB32);
    const QImage cover = art::image(art::powerCover).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < 200; y += 7) {
        // Every seventh row is compared. With a height of 100, rows 0 to 98 must match the cover
        // and rows 105 to 196 the scale, each at its own row, so neither picture may be stretched
        // or shifted.
        const QImage &expected = y < height ? cover : scale;
        QCOMPARE(screen.pixel(9, y), expected.pixel(9, y));
    }
}

void TestScreen::bannerLabelIsClippedByItsStrip()
{
    MainWindow &window = m_test->window();
    OpaqueLabel *label = window.bannerLabel;
    label->move(-50, label->y());
    // The region is in the label's own coordinates. Moved 50 to the left, it loses columns 0 to 49
    // and shows the other 750 of its 800.
    QCOMPARE(label->visibleRegion().boundingRect(), QRect(50, 0, 750, 33));
    label->move(900, label->y());
    // At 900 only 1024 - 900 = 124 columns still lie within the strip.
    QCOMPARE(label->visibleRegion().boundingRect(), QRect(0, 0, 124, 33));
}

void TestScreen::transparentSpotsTakeDoubleClicks()
{
    MainWindow &window = m_test->window();
    QSignalSpy settings(window.settingsSpot, &TransparentLabel::doubleClicked);
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(1005, 41));
    QCOMPARE(settings.count(), 1);
    // The second closes the panel it opened, which covers the release spot.
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(1005, 41));
    QCOMPARE(settings.count(), 2);
    QVERIFY(window.settingsPanel->isHidden());

    // The release spot takes them only while shown.
    QSignalSpy release(window.releaseSpot, &TransparentLabel::doubleClicked);
    // The spot is still hidden, so the double click must not reach it. The settings panel had to
    // be closed first, because it lies over this place.
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(812, 612));
    QCOMPARE(release.count(), 0);
    window.releaseSpot->show();
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(812, 612));
    QCOMPARE(release.count(), 1);
}

void TestScreen::wheelShowsPointerAtItsDesignPlace()
{
    MainWindow &window = m_test->window();
    const QImage wheel = window.wheelBox->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The needle's red body above the hub, the wheel picture elsewhere.
    const QColor needle = wheel.pixelColor(247, 200);
    // Limits instead of an exact colour leave room for smoothing, and a failure prints the colour
    // that was found.
    QVERIFY2(needle.red() > 200 && needle.green() < 60 && needle.blue() < 60, qPrintable(needle.name()));
    QCOMPARE(m_test->state().pointerId, 1);
}

void TestScreen::panelsCoverTheLegendWhenOpen()
{
    MainWindow &window = m_test->window();
    window.settingsPanel->show();
    // childAt returns the topmost visible child at a point, so the panel must lie above the legend
    // there.
    QCOMPARE(window.childAt(QPoint(875, 72)), window.settingsPanel);
    window.cameraPanel->show();
    // The point may fall on a control inside the panel or on the panel itself; isAncestorOf does
    // not cover the second case.
    QVERIFY(window.cameraPanel->isAncestorOf(window.childAt(QPoint(870, 300))) ||
            window.childAt(QPoint(870, 300)) == window.cameraPanel);
}

QTEST_MAIN(TestScreen)
#include "tst_screen.moc"
