// The landing in virtual time: which slot a resting pointer awards, the two-second
// announcement, the banner's winner count and the end of the raffle. The pointer is put
// at its angle by a real one-step rotation of the wheel, whose end raises the
// rotation-stopped notification; the routing table runs the landing once the tick returns.
#include "support/programtestcase.h"
#include "support/texts.h"

#include "controls/animationbox.h"
#include "controls/editbox.h"
#include "controls/opaquelabel.h"
#include "controls/transparentlabel.h"
#include "core/gbk.h"
#include "draw/landing.h"
#include "draw/prizetableview.h"
#include "model/wheel.h"
#include "presentation/mp3fixtures.h"
#include "windows/congratulationwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QScreen>
#include <QtTest>

#include <chrono>
#include <limits>
#include <thread>

using namespace raffle;
using namespace std::chrono_literals;
using raffle::testing::bytes;

namespace {

using Counts = QList<int>;

const PcmFormat musicFormat{22050, 1};
const PcmFormat jingleFormat{48000, 2};

const std::array<const char *, 4> prizeNames{"钻石会员", "上网费30元", "上网费5元", "香浓咖啡"};

CongratulationWindow *shownAnnouncement()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<CongratulationWindow *>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

bool anyAnnouncementLeft()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<CongratulationWindow *>(widget))
            return true;
    }
    return false;
}

// The player decodes on its own thread; waits in real time until it got that far.
template <typename Predicate> bool playerReaches(Predicate done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

class TestLanding : public testing::ProgramTestCase {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void oneAwardPerLanding_data();
    void oneAwardPerLanding();
    void announcementStaysTwoSecondsCentred();
    void escapeDuringTheAnnouncementLetsTheLandingFinish();
    void bannerCountsEveryWinnerSoFar();
    void endBoxWhenEveryNameIsTheNoPrizeText_data();
    void endBoxWhenEveryNameIsTheNoPrizeText();
    void jingleDuringTheAnnouncementThenTheMusic();

private:
    void setSlots(const Counts &counts);
    // Turns the pointer to `angle` in one step that ends the rotation: the landing runs.
    void landAt(int angle);
    // Runs `action` once, `after` virtual time from now (inside the landing's wait).
    void at(std::chrono::milliseconds after, std::function<void()> action);

    std::vector<std::unique_ptr<Timer>> m_timers;
    int m_landings = 0;
};

void TestLanding::init()
{
    QVERIFY(startProgram());
    m_landings = 0;
    // The routing table's landing stays; the spin's own handler is taken out so that a
    // rotation is one plain step.
    MainWindow &w = window();
    QObject::disconnect(w.wheelBox, &AnimationBox::objectMoved, nullptr, nullptr);
    QObject::connect(w.wheelBox, &AnimationBox::rotationStopped, this, [this] { ++m_landings; });
    for (std::size_t slot = 0; slot < 4; ++slot)
        w.prizeNameBoxes[slot]->setGbkText(gbk::encodeOrEmpty(QString::fromUtf8(prizeNames[slot])));
}

void TestLanding::cleanup()
{
    m_timers.clear();
    ProgramTestCase::cleanup();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestLanding::setSlots(const Counts &counts)
{
    for (std::size_t slot = 0; slot < 4; ++slot) {
        state().prizes[slot].stock = counts[static_cast<qsizetype>(slot)];
        window().prizeQuantityBoxes[slot]->setGbkText(std::to_string(state().prizes[slot].stock));
    }
    // As the operator's apply makes them the prize table.
    m_test->applyPrizeTable();
}

void TestLanding::landAt(int angle)
{
    const int from = window().wheelBox->scene().object(state().pointerId)->angle;
    // A full turn when it already points there: a step of 0 would not rotate at all.
    const int step = (angle - from + 359) % 360 + 1;
    const int before = m_landings;
    QVERIFY(window().wheelBox->startAutoRotate(state().pointerId, step, 1ms, step));
    m_test->clock.advance(AnimationBox::tickPeriod);
    QCOMPARE(window().wheelBox->scene().object(state().pointerId)->angle, angle);
    QCOMPARE(m_landings, before + 1);
}

void TestLanding::at(std::chrono::milliseconds after, std::function<void()> action)
{
    const std::size_t index = m_timers.size();
    m_timers.push_back(m_test->clock.createTimer([this, index, action] {
        m_timers[index]->setPeriod(0ms);
        action();
    }));
    m_timers[index]->setPeriod(after);
}

void TestLanding::oneAwardPerLanding_data()
{
    QTest::addColumn<int>("angle");
    QTest::addColumn<Counts>("counts");
    QTest::addColumn<int>("awardedSlot"); // 0: nothing awarded
    QTest::addColumn<Counts>("countsAfter");

    // Needle ranges with the supplied pointer: area 1 349..11, 2 12..79, 3 79..133,
    // 4 133..168, 5 168..191, 6 190..263, 7 258..315, 8 313..349 degrees.
    QTest::newRow("one area met awards its slot") << 45 << Counts{1, 1, 1, 1} << 4 << Counts{1, 1, 1, 0};
    QTest::newRow("area 1 across upright") << 355 << Counts{2, 2, 2, 2} << 1 << Counts{1, 2, 2, 2};
    QTest::newRow("border awards only the later area") << 79 << Counts{1, 1, 1, 1} << 3 << Counts{1, 1, 0, 1};
    QTest::newRow("border: area order decides, 8 after 1") << 349 << Counts{1, 1, 1, 1} << 2 << Counts{1, 0, 1, 1};
    QTest::newRow("border: later slot empty, earlier awarded") << 79 << Counts{1, 1, 0, 1} << 4 << Counts{1, 1, 0, 0};
    QTest::newRow("border: both slots empty, nothing") << 79 << Counts{1, 1, 0, 0} << 0 << Counts{1, 1, 0, 0};
    QTest::newRow("one area met, slot empty, nothing") << 45 << Counts{1, 1, 1, 0} << 0 << Counts{1, 1, 1, 0};
    QTest::newRow("negative count awards again") << 45 << Counts{0, 0, 0, -3} << 4 << Counts{0, 0, 0, -4};
    const int lowest = std::numeric_limits<std::int32_t>::min();
    const int highest = std::numeric_limits<std::int32_t>::max();
    QTest::newRow("lowest count wraps") << 200 << Counts{0, 0, 0, lowest} << 4 << Counts{0, 0, 0, highest};
}

void TestLanding::oneAwardPerLanding()
{
    QFETCH(int, angle);
    QFETCH(Counts, counts);
    QFETCH(int, awardedSlot);
    QFETCH(Counts, countsAfter);
    setSlots(counts);
    QByteArray announced;
    at(1000ms, [&announced] {
        if (CongratulationWindow *announcement = shownAnnouncement())
            announced = bytes(announcement->messageLabel->caption());
    });

    landAt(angle);

    const std::string name =
        awardedSlot ? gbk::encodeOrEmpty(QString::fromUtf8(prizeNames[awardedSlot - 1])) : "谢谢参与"_gbk;
    QCOMPARE(bytes(state().wonPrizeName), bytes(name));
    QCOMPARE(announced, bytes("恭喜您获得"_gbk + name + "\r\n感谢您的参与!"_gbk));
    QCOMPARE(state().winnerCount, awardedSlot ? 1 : 0);
    for (std::size_t slot = 0; slot < 4; ++slot) {
        const int after = countsAfter[static_cast<qsizetype>(slot)];
        QCOMPARE(state().prizes[slot].stock, after);
        QCOMPARE(bytes(window().prizeQuantityBoxes[slot]->gbkText()), QByteArray::number(after));
    }
}

void TestLanding::announcementStaysTwoSecondsCentred()
{
    setSlots({1, 1, 1, 1});
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // 287, 243 on a 1024 x 768 screen: integer halves, not Qt's own centring.
    const QPoint centred(screen.x() + (screen.width() - 450) / 2, screen.y() + (screen.height() - 281) / 2);
    QPoint place;
    bool shownAtEnd = false;
    at(6ms, [&place] {
        if (CongratulationWindow *announcement = shownAnnouncement())
            place = announcement->pos();
    });
    // The step comes at 5 ms and the wait ends 2000 ms later.
    at(2004ms, [&shownAtEnd] { shownAtEnd = shownAnnouncement() != nullptr; });
    const Clock::time_point start = m_test->clock.now();

    landAt(45);

    QCOMPARE(place, centred);
    QVERIFY(shownAtEnd);
    QCOMPARE(m_test->clock.now() - start, 2005ms);
    QVERIFY(!shownAnnouncement());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!anyAnnouncementLeft());
}

void TestLanding::escapeDuringTheAnnouncementLetsTheLandingFinish()
{
    setSlots({1, 1, 1, 1});
    bool closedEarly = false;
    at(500ms, [&closedEarly] {
        CongratulationWindow *announcement = shownAnnouncement();
        QVERIFY(announcement);
        QTest::keyClick(announcement, Qt::Key_Escape);
        // Deleted at once, so that the landing finds it gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        closedEarly = !anyAnnouncementLeft();
    });

    landAt(45);

    QVERIFY(closedEarly);
    QCOMPARE(bytes(state().bannerSuffix), bytes("在您前面已经有1个人中奖"_gbk));
    QCOMPARE(bytes(window().bannerLabel->caption()), bytes(window().sloganBox->gbkText() + state().bannerSuffix));
}

void TestLanding::bannerCountsEveryWinnerSoFar()
{
    setSlots({1, 1, 1, 1});
    const std::string slogan = window().sloganBox->gbkText();

    landAt(45);
    QCOMPARE(bytes(window().bannerLabel->caption()), bytes(slogan + "在您前面已经有1个人中奖"_gbk));
    QCOMPARE(window().bannerLabel->width(), 725);

    landAt(100);
    QCOMPARE(bytes(window().bannerLabel->caption()), bytes(slogan + "在您前面已经有2个人中奖"_gbk));

    // Slot 4 is used up: nothing is won, and the count stays.
    landAt(45);
    QCOMPARE(bytes(window().bannerLabel->caption()), bytes(slogan + "在您前面已经有2个人中奖"_gbk));
    QCOMPARE(state().winnerCount, 2);
}

void TestLanding::endBoxWhenEveryNameIsTheNoPrizeText_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("over");
    const QString none = QStringLiteral("谢谢参与");
    QTest::newRow("every name is the no-prize text") << QStringList{none, none, none, none} << true;
    QTest::newRow("slot 1 still has a prize") << QStringList{QStringLiteral("钻石会员"), none, none, none} << false;
    QTest::newRow("slot 4 still has a prize") << QStringList{none, none, none, QStringLiteral("香浓咖啡")} << false;
    QTest::newRow("a trailing blank is another name") << QStringList{none, none, none + u' ', none} << false;
}

void TestLanding::endBoxWhenEveryNameIsTheNoPrizeText()
{
    QFETCH(QStringList, names);
    QFETCH(bool, over);
    // The last prize was won earlier; the exhaustion rule has renamed the slots since.
    setSlots({0, 0, 0, 0});
    for (std::size_t slot = 0; slot < 4; ++slot)
        window().prizeNameBoxes[slot]->setGbkText(gbk::encodeOrEmpty(names[static_cast<qsizetype>(slot)]));
    m_test->applyPrizeTable();
    // Released in the everyone mode: the spot is up.
    window().releaseSpot->show();
    std::vector<bool> spotVisibleWhileShown;
    m_test->messages.whileShown = [&] { spotVisibleWhileShown.push_back(!window().releaseSpot->isHidden()); };

    landAt(45);

    if (!over) {
        QVERIFY(m_test->messages.shown.empty());
        QVERIFY(!window().releaseSpot->isHidden());
        return;
    }
    QCOMPARE(m_test->messages.shown.size(), std::size_t(1));
    const FakeMessageBoxes::Shown &box = m_test->messages.shown.front();
    QCOMPARE(bytes(box.text), bytes("抽奖活动已结束.感谢使用!"_gbk));
    QVERIFY(box.title.empty()); // the default title
    QCOMPARE(box.icon, MessageBoxes::Icon::None);
    QVERIFY(box.hadParent);
    QCOMPARE(spotVisibleWhileShown, std::vector<bool>{true});
    QVERIFY(window().releaseSpot->isHidden());

    // Every later landing ends the same way.
    landAt(200);
    QCOMPARE(m_test->messages.shown.size(), std::size_t(2));
}

void TestLanding::jingleDuringTheAnnouncementThenTheMusic()
{
    const QString folder = m_test->programFolder.path();
    QVERIFY(QDir(folder).mkpath(QStringLiteral("sound")));
    QVERIFY(testing::makeToneMp3(folder + QStringLiteral("/sound/中奖.mp3"), 0.5, jingleFormat.sampleRate,
                                 jingleFormat.channels));
    QVERIFY(testing::makeToneMp3(folder + QStringLiteral("/sound/恭喜发财.mp3"), 0.2, musicFormat.sampleRate,
                                 musicFormat.channels));
    window().musicCheckBox->setChecked(true);
    setSlots({1, 1, 1, 1});
    testing::RecordingOutputFactory &outputs = m_test->audioOutputs;
    bool jingleDuringWait = false;
    at(1000ms, [&] { jingleDuringWait = playerReaches([&] { return !outputs.playedFormats().empty(); }); });

    landAt(45);

    QVERIFY(jingleDuringWait);
    QVERIFY(playerReaches([&] { return outputs.playedFormats().size() >= 2; }));
    const std::vector<PcmFormat> formats = outputs.playedFormats();
    QCOMPARE(formats[0], jingleFormat);
    QCOMPARE(formats[1], musicFormat);
    QVERIFY(m_test->player.isPlaying());
}

QTEST_MAIN(TestLanding)
#include "tst_landing.moc"
