// The banner in virtual time: its caption, its width rule and its scrolling.
#include "support/programtestcase.h"

#include "controls/editbox.h"
#include "controls/opaquelabel.h"
#include "controls/shapebox.h"
#include "core/gbk.h"
#include "presentation/banner.h"

#include <QFontMetrics>
#include <QScreen>
#include <QtTest>

using namespace raffle;
using namespace std::chrono_literals;

// Drives the banner of a whole program window on a virtual clock and checks caption, width and
// left edge after exact numbers of 10 ms ticks. Slogan box and suffix are set separately, and
// updateBannerText() joins them into the label's caption, with a flag deciding whether the width
// follows. Each tick moves the label one pixel left, and once its right end is at 0 or beyond, the
// next tick brings it back to 1023. The scrolling tests count from a label at 1024, so an extra
// advance of the clock shifts every expected position.
class TestBanner : public testing::ProgramTestCase {
    Q_OBJECT
private slots:
    void startsWithTheStartSentenceBeyondTheRightEdge();
    void widthFollowsTheCaptionBytes_data();
    void widthFollowsTheCaptionBytes();
    void latinLettersWidenTheLabelToTheirAdvance();
    void onePassTakes1824Ticks();
    void shrinkingWidthRestartsAtTheRightEdge();
    void captionChangeMidScrollKeepsLeft();
    void emptyTextRestartsAtZero();
    void screenShowsTheScrolledTextWithoutTrails();

private:
    OpaqueLabel &label() { return *m_test->window().bannerLabel; }
};

void TestBanner::startsWithTheStartSentenceBeyondTheRightEdge()
{
    QCOMPARE(QByteArray::fromStdString(label().caption()),
             QByteArray::fromStdString("本次活动由岚溪传媒友情赞助.抽奖活动正在进行中,欢迎参与."_gbk));
    QCOMPARE(bannerStartText().size(), std::size_t(28));
    QCOMPARE(m_test->state().bannerSuffix, bannerStartText());
    // 55 bytes, but the start keeps the design width.
    QCOMPARE(label().width(), 800);
    QCOMPARE(label().x(), 1024);
    QCOMPARE(m_test->window().bannerTimer->period(), 10ms);
    m_test->clock.advance(10ms);
    QCOMPARE(label().x(), 1023);
}

// The width is 14.5 pixels per caption byte with the fraction dropped. A Chinese character takes
// two bytes in GBK and a digit or full stop one, so the design slogan is 27 bytes.
void TestBanner::widthFollowsTheCaptionBytes_data()
{
    QTest::addColumn<QByteArray>("slogan");
    QTest::addColumn<QByteArray>("suffix");
    QTest::addColumn<int>("width");
    const QByteArray design = QByteArray::fromStdString("本次活动由岚溪传媒友情赞助."_gbk);
    // 27 + 23 bytes = 50, and 50 * 14.5 = 725.
    QTest::newRow("after the first award: 50 bytes")
        << design << QByteArray::fromStdString("在您前面已经有1个人中奖"_gbk) << 725;
    // 27 + 28 bytes = 55, and 55 * 14.5 = 797.5, cut to 797.
    QTest::newRow("55 bytes give 797") << design << QByteArray::fromStdString(bannerStartText()) << 797;
    QTest::newRow("51 bytes give 739") << design << QByteArray::fromStdString("在您前面已经有10个人中奖"_gbk) << 739;
    QTest::newRow("empty slogan: the suffix alone")
        << QByteArray() << QByteArray::fromStdString(bannerStartText()) << 406;
    QTest::newRow("both empty") << QByteArray() << QByteArray() << 0;
}

void TestBanner::widthFollowsTheCaptionBytes()
{
    QFETCH(QByteArray, slogan);
    QFETCH(QByteArray, suffix);
    QFETCH(int, width);
    MainWindow &window = m_test->window();
    window.sloganBox->setGbkText(slogan.toStdString());
    m_test->state().bannerSuffix = suffix.toStdString();
    updateBannerText(window, m_test->state(), true);
    QCOMPARE(QByteArray::fromStdString(label().caption()), slogan + suffix);
    QCOMPARE(label().width(), width);

    // Without the width rule only the caption changes.
    m_test->state().bannerSuffix.assign(1, 'x');
    // The caption shrinks or grows to slogan plus one byte here, so a width recomputed by mistake
    // would differ from the row's value.
    updateBannerText(window, m_test->state(), false);
    QCOMPARE(label().width(), width);
    QCOMPARE(QByteArray::fromStdString(label().caption()), slogan + "x");
}

void TestBanner::latinLettersWidenTheLabelToTheirAdvance()
{
    MainWindow &window = m_test->window();
    window.sloganBox->setGbkText("WWWWWWWWWW Welcome");
    updateBannerText(window, m_test->state(), true);
    // The caption holds GBK bytes, so it is decoded before the font measures it. The start suffix
    // is still appended: 18 + 28 = 46 bytes, which the byte rule makes 667 pixels.
    const int advance = QFontMetrics(label().font()).horizontalAdvance(gbk::decode(label().caption()));
    const int byBytes = static_cast<int>(static_cast<double>(label().caption().size()) * 14.5);
    // The letters are wider than the byte rule allows, so the rule alone would cut them.
    QVERIFY2(advance > byBytes, qPrintable(QStringLiteral("%1 <= %2").arg(advance).arg(byBytes)));
    QCOMPARE(label().width(), advance);
}

void TestBanner::onePassTakes1824Ticks()
{
    // Enters at 1023 on the first tick, runs until its right end reaches the strip's left
    // edge, and is back at 1023 on tick 1 + 1024 + 800.
    m_test->clock.advance(10ms * (1024 + 800));
    QCOMPARE(label().x(), -800);
    // The right end is at -800 + 800 = 0 here. The restart comes with the next tick, which already
    // includes its one-pixel step: 1023, not 1024.
    m_test->clock.advance(10ms);
    QCOMPARE(label().x(), 1023);
}

void TestBanner::shrinkingWidthRestartsAtTheRightEdge()
{
    m_test->clock.advance(10ms * 1300); // left is now 1024 - 1300 = -276
    QCOMPARE(label().x(), -276);
    m_test->state().bannerSuffix = std::string();
    m_test->window().sloganBox->setGbkText("奖"_gbk);
    // Two bytes give 2 * 14.5 = 29. The right end drops from -276 + 800 = 524 to -276 + 29 = -247,
    // so the shorter text is already out of sight.
    updateBannerText(m_test->window(), m_test->state(), true); // width 29
    QCOMPARE(label().width(), 29);
    m_test->clock.advance(10ms);
    QCOMPARE(label().x(), 1023);
}

void TestBanner::captionChangeMidScrollKeepsLeft()
{
    m_test->clock.advance(10ms * 300);
    QCOMPARE(label().x(), 724);
    m_test->state().bannerSuffix = "在您前面已经有1个人中奖"_gbk;
    // The new width leaves the right end at 724 + 725, well inside the pass, so there is no reason
    // to restart.
    updateBannerText(m_test->window(), m_test->state(), true);
    QCOMPARE(label().x(), 724);
    QCOMPARE(label().width(), 725);
    m_test->clock.advance(10ms);
    QCOMPARE(label().x(), 723);
}

void TestBanner::emptyTextRestartsAtZero()
{
    m_test->window().sloganBox->setGbkText(std::string());
    m_test->state().bannerSuffix = std::string();
    updateBannerText(m_test->window(), m_test->state(), true);
    QCOMPARE(label().width(), 0);
    // With width 0 the right end equals the left edge, so the label travels the full 1024 pixels
    // to 0 before it restarts.
    m_test->clock.advance(10ms * 1024);
    QCOMPARE(label().x(), 0);
    m_test->clock.advance(10ms);
    QCOMPARE(label().x(), 1023);
}

void TestBanner::screenShowsTheScrolledTextWithoutTrails()
{
    // The strip shifts the pixels already on screen and draws only the new column: what
    // shows must equal a fresh drawing of the strip, through a restart too.
    MainWindow &window = m_test->window();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    ShapeBox &strip = *window.bannerStrip;
    // Pending paint events are handled first, since the grab reads only what has reached the
    // screen.
    const auto shown = [&] {
        QCoreApplication::processEvents();
        const QPoint at = strip.mapTo(&window, QPoint());
        return window.screen()
            ->grabWindow(window.winId(), at.x(), at.y(), strip.width(), strip.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    // Both images use the same format because QImage counts images of different formats as
    // unequal.
    const auto drawnAfresh = [&] { return strip.grab().toImage().convertToFormat(QImage::Format_RGB32); };

    // The steps add up to 1828 ticks, and the restart on tick 1825 falls inside the last one,
    // leaving the label at 1020.
    for (const int ticks : {1, 37, 400, 1000, 390}) {
        m_test->clock.advance(10ms * ticks);
        const QImage screen = shown();
        QVERIFY(!screen.isNull());
        QCOMPARE(screen, drawnAfresh());
    }
    // The text has gone round and is coming in again from the right.
    QVERIFY(label().x() > 0 && label().x() < 1024);
}

QTEST_MAIN(TestBanner)
#include "tst_banner.moc"
