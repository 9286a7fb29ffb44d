// Two kiosks in one process, sharing one event on a real PostgreSQL server that the test
// run started (RAFFLE_TEST_PG names it; RAFFLE_TEST_PG_STOP and RAFFLE_TEST_PG_START stop
// and start it): a prize won at one kiosk is gone at the other, a card played at one is
// refused at the other, members mode applied at one takes cards at the other, a new event
// at one restarts the other's banner count, and while the server is away no spin starts, a
// landing it missed gives the turn back and an apply it refused keeps the panel open.
#include "support/kioskdriving.h"
#include "support/testprogram.h"

#include "console/awardlist.h"
#include "console/consolewindow.h"
#include "controls/animationbox.h"
#include "controls/editbox.h"
#include "controls/memobox.h"
#include "controls/opaquelabel.h"
#include "controls/transparentlabel.h"
#include "core/filepath.h"
#include "core/gbk.h"
#include "ledger/ledger.h"
#include "model/memberfiles.h"
#include "model/prizetable.h"
#include "model/wheel.h"
#include "presentation/banner.h"
#include "support/files.h"
#include "windows/appearance.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QThread>
#include <QtTest>

#include <cstdlib>
#include <memory>
#include <string_view>

using namespace raffle;
using namespace std::chrono_literals;
using testing::doubleClickAt;
using testing::onReleaseSpot;
using testing::onSettingsSpot;
using testing::spinOnce;
using testing::startIn;
using testing::TestProgram;

class TestSharedKiosk : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void aPrizeWonAtOneKioskIsGoneAtTheOther();
    void aPrizeTheServerHoldsIsWonWhereTheKioskSawNone();
    void aCardPlayedAtOneKioskIsRefusedAtTheOther();
    void membersModeAppliedAtOneKioskTakesCardsAtTheOther();
    void noSpinStartsWhileTheServerIsAway();
    void aLandingTheServerMissedGivesTheTurnBack();
    void anApplyTheServerRefusedKeepsThePanelOpen();
    void aNewEventAtOneKioskRestartsTheOthersCount();
    void aVoidAtOneKioskReachesTheOther();
    void cleanup();

private:
    // A kiosk in a folder of its own whose raffle.ini names the shared server.
    std::unique_ptr<TestProgram> startKiosk(QTemporaryDir &folder, const char *name, std::uint64_t seed);
    // In the kiosk's panel: the quantities (names stay as they are), the mode, apply.
    static void applyPrizes(TestProgram &kiosk, const std::array<const char *, 4> &quantities, bool members,
                            const QString &memberList = {});

    QByteArray m_connection;
    QTemporaryDir m_folderA, m_folderB;
    std::unique_ptr<TestProgram> m_a, m_b;
};

namespace {

// Whether the test stopped the server and has not started it again.
bool serverStopped = false;

bool runServerCommand(const char *variable)
{
    const char *command = std::getenv(variable);
    if (!command || std::system(command) != 0)
        return false;
    serverStopped = std::string_view(variable) == "RAFFLE_TEST_PG_STOP";
    return true;
}

// The kiosk's retry tick, in virtual time, with real time for the ledger to connect again.
bool waitReachable(TestProgram &kiosk, bool reachable)
{
    for (int attempt = 0; attempt < 60; ++attempt) {
        kiosk.clock.advance(5000ms);
        if (kiosk.program.ledger().reachable() == reachable)
            return true;
        QThread::msleep(250);
    }
    return false;
}

} // namespace

void TestSharedKiosk::initTestCase()
{
    m_connection = qgetenv("RAFFLE_TEST_PG");
    if (m_connection.isEmpty())
        QSKIP("no PostgreSQL server for this run (RAFFLE_TEST_PG is not set)");
    applyAppearance(*qApp);
}

std::unique_ptr<TestProgram> TestSharedKiosk::startKiosk(QTemporaryDir &folder, const char *name, std::uint64_t seed)
{
    QSettings ini(folder.filePath(QStringLiteral("raffle.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("ledger"), QString::fromUtf8(m_connection));
    ini.setValue(QStringLiteral("kiosk"), QString::fromUtf8(name));
    ini.sync();
    return startIn(folder, seed);
}

void TestSharedKiosk::applyPrizes(TestProgram &kiosk, const std::array<const char *, 4> &quantities, bool members,
                                  const QString &memberList)
{
    MainWindow &window = kiosk.window();
    doubleClickAt(window, onSettingsSpot);
    QVERIFY(window.settingsPanel->isVisible());
    const std::array<std::string, 4> names{"电影票"_gbk, "咖啡"_gbk, "钥匙扣"_gbk, "贴纸"_gbk};
    for (std::size_t slot = 0; slot < 4; ++slot) {
        window.prizeNameBoxes[slot]->setGbkText(names[slot]);
        window.prizeQuantityBoxes[slot]->setGbkText(quantities[slot]);
    }
    QTest::mouseClick(members ? window.membersRadio : window.everyoneRadio, Qt::LeftButton);
    if (members)
        window.memberBox->setGbkText(memberList.toStdString());
    QTest::mouseClick(window.applyButton, Qt::LeftButton);
    QVERIFY(window.settingsPanel->isHidden());
}

void TestSharedKiosk::init()
{
    // Both kiosks are up and reachable, and the event starts afresh for each case.
    m_a = startKiosk(m_folderA, "kiosk-A", 3);
    m_b = startKiosk(m_folderB, "kiosk-B", 4);
    QVERIFY(m_a && m_b);
    QVERIFY(m_a->program.ledger().shared());
    QVERIFY(waitReachable(*m_a, true) && waitReachable(*m_b, true));
    m_a->program.ledger().startNewEvent(m_a->clock.localDateTime(), {});
}

void TestSharedKiosk::cleanup()
{
    m_a.reset();
    m_b.reset();
    // A case that failed with the server stopped leaves it running for the next one.
    if (serverStopped)
        QVERIFY(runServerCommand("RAFFLE_TEST_PG_START"));
}

void TestSharedKiosk::aPrizeWonAtOneKioskIsGoneAtTheOther()
{
    // One coffee only; kiosk B opens its panel on the event as A applied it and applies it.
    applyPrizes(*m_a, {"9", "1", "9", "9"}, false);
    doubleClickAt(m_b->window(), onSettingsSpot);
    QCOMPARE(m_b->window().prizeQuantityBoxes[1]->gbkText(), std::string("1"));
    QTest::mouseClick(m_b->window().applyButton, Qt::LeftButton);
    QCOMPARE(m_b->state().prizes[1].stock, 1);

    for (int draw = 0; draw < 80 && m_a->state().prizes[1].stock != 0; ++draw) {
        if (!m_a->window().startButton->isEnabled())
            doubleClickAt(m_a->window(), onReleaseSpot);
        QVERIFY(spinOnce(*m_a));
    }
    QCOMPARE(m_a->state().prizes[1].stock, 0);

    // B still counts on the coffee until it lands. It lands until its needle stands on the
    // coffee: the server has none left to award, so B announces the no-prize text. From its
    // first landing on, B shows the coffee as gone and counts the event's winners.
    bool landedOnCoffee = false;
    for (int draw = 0; draw < 80 && !landedOnCoffee; ++draw) {
        if (!m_b->window().startButton->isEnabled())
            doubleClickAt(m_b->window(), onReleaseSpot);
        QVERIFY(spinOnce(*m_b));
        QCOMPARE(m_b->window().legendNames[1]->caption(), noPrizeText());
        QCOMPARE(m_b->window().prizeQuantityBoxes[1]->gbkText(), std::string("0"));
        const std::vector<WinnerRow> winners = m_b->program.ledger().winners(false);
        QCOMPARE(m_b->state().winnerCount, static_cast<std::int32_t>(winners.size()));
        QVERIFY(m_b->window().bannerLabel->caption().find(std::to_string(winners.size())) != std::string::npos);
        const std::vector<int> touched = touchedSlots(m_b->window().wheelBox->scene(), m_b->state().pointerId);
        landedOnCoffee = !touched.empty() && touched.back() == 2;
    }
    QVERIFY(landedOnCoffee);
    QCOMPARE(m_b->state().wonPrizeName, noPrizeText());
    // The one coffee went to A, once.
    int coffees = 0;
    for (const WinnerRow &winner : m_b->program.ledger().winners(false)) {
        if (winner.slot == 2) {
            ++coffees;
            QCOMPARE(winner.kiosk, std::string("kiosk-A"));
        }
    }
    QCOMPARE(coffees, 1);
}

void TestSharedKiosk::aPrizeTheServerHoldsIsWonWhereTheKioskSawNone()
{
    // B applies the event with no coffee (an empty quantity); A then puts three in. B's own table still says
    // none when its needle stops on the coffee, and the server, which holds three, decides.
    applyPrizes(*m_a, {"9", "", "9", "9"}, false);
    doubleClickAt(m_b->window(), onSettingsSpot);
    QTest::mouseClick(m_b->window().applyButton, Qt::LeftButton);
    QCOMPARE(m_b->state().prizes[1].stock, 0);
    applyPrizes(*m_a, {"9", "3", "9", "9"}, false);
    QCOMPARE(m_b->state().prizes[1].stock, 0);

    // The needle of B straight onto the coffee's area at 150 degrees, as one step.
    MainWindow &window = m_b->window();
    QObject::disconnect(window.wheelBox, &AnimationBox::objectMoved, nullptr, nullptr);
    const int from = window.wheelBox->scene().object(m_b->state().pointerId)->angle;
    const int step = (150 - from + 359) % 360 + 1;
    QVERIFY(window.wheelBox->startAutoRotate(m_b->state().pointerId, step, 1ms, step));
    m_b->clock.advance(AnimationBox::tickPeriod);
    QCOMPARE(touchedSlots(window.wheelBox->scene(), m_b->state().pointerId), std::vector<int>{2});
    m_b->clock.advance(3000ms);

    QCOMPARE(m_b->state().wonPrizeName, "咖啡"_gbk);
    QCOMPARE(m_b->state().prizes[1].stock, 2);
    QCOMPARE(window.prizeQuantityBoxes[1]->gbkText(), std::string("2"));
    const std::vector<WinnerRow> winners = m_b->program.ledger().winners(false);
    QCOMPARE(winners.size(), std::size_t{1});
    QCOMPARE(winners[0].slot, 2);
    QCOMPARE(winners[0].kiosk, std::string("kiosk-B"));
}

void TestSharedKiosk::aCardPlayedAtOneKioskIsRefusedAtTheOther()
{
    applyPrizes(*m_a, {"5", "5", "5", "5"}, true, QStringLiteral("7001\r\n7002"));
    applyPrizes(*m_b, {"5", "5", "5", "5"}, true, QStringLiteral("7001\r\n7002"));

    testing::typeCard(m_a->window(), QStringLiteral("7001"));
    QVERIFY(m_a->window().startButton->isEnabled());
    QVERIFY(m_a->messages.shown.empty());

    testing::typeCard(m_b->window(), QStringLiteral("7001"));
    QVERIFY(!m_b->window().startButton->isEnabled());
    QCOMPARE(m_b->messages.shown.size(), std::size_t(1));
    QCOMPARE(m_b->messages.shown[0].text, "尊敬的会员,感谢您勇跃参加我们的活动,明天再来吧:)"_gbk);
    // B's daily file holds only what B admitted; A's holds the card.
    QVERIFY(!testing::fileBytes(qtPath(dailyFilePath(m_b->state()))).contains("7001"));
    QVERIFY(testing::fileBytes(qtPath(dailyFilePath(m_a->state()))).contains("7001"));

    // Another card still plays at B.
    testing::typeCard(m_b->window(), QStringLiteral("7002"));
    QVERIFY(m_b->window().startButton->isEnabled());
}

void TestSharedKiosk::membersModeAppliedAtOneKioskTakesCardsAtTheOther()
{
    // B runs in everyone mode, then A applies members mode.
    applyPrizes(*m_b, {"5", "5", "5", "5"}, false);
    MainWindow &b = m_b->window();
    QVERIFY(b.cardBox->isHidden());
    applyPrizes(*m_a, {"5", "5", "5", "5"}, true, QStringLiteral("7201"));
    // B lists the card in its own member file; its panel opens on A's members mode, and
    // B applies it as it stands, without a click on 会员.
    QVERIFY(testing::writeFile(qtPath(memberFilePath(m_b->state())), "7201"));
    doubleClickAt(b, onSettingsSpot);
    QVERIFY(b.membersRadio->isChecked());
    QTest::mouseClick(b.applyButton, Qt::LeftButton);
    QVERIFY(b.cardBox->isVisible());
    testing::typeCard(b, QStringLiteral("7201"));
    QVERIFY(b.startButton->isEnabled());
}

void TestSharedKiosk::noSpinStartsWhileTheServerIsAway()
{
    applyPrizes(*m_a, {"5", "5", "5", "5"}, false);
    QVERIFY(m_a->window().startButton->isEnabled());

    QVERIFY(runServerCommand("RAFFLE_TEST_PG_STOP"));
    QVERIFY(waitReachable(*m_a, false));
    QVERIFY(!m_a->window().startButton->isEnabled());
    // The panel's red line says why, the reason first: the shutdown that ended the session,
    // or, once the kiosk has tried again, the missing server.
    doubleClickAt(m_a->window(), onSettingsSpot);
    const QString redLine = gbk::decode(m_a->window().fileNotice->caption());
    QVERIFY2(redLine.startsWith(QStringLiteral("服务器已关闭, 无法连接中奖记录服务器 ")) ||
                 redLine.startsWith(QStringLiteral("服务器未运行, 无法连接中奖记录服务器 ")),
             qPrintable(redLine));
    doubleClickAt(m_a->window(), onSettingsSpot);
    // The operator's release waits too.
    doubleClickAt(m_a->window(), onReleaseSpot);
    QVERIFY(!m_a->window().startButton->isEnabled());

    QVERIFY(runServerCommand("RAFFLE_TEST_PG_START"));
    QVERIFY(waitReachable(*m_a, true));
    QVERIFY(m_a->window().startButton->isEnabled());
    QVERIFY(spinOnce(*m_a));
}

void TestSharedKiosk::aLandingTheServerMissedGivesTheTurnBack()
{
    applyPrizes(*m_a, {"5", "5", "5", "5"}, true, QStringLiteral("7101"));
    testing::typeCard(m_a->window(), QStringLiteral("7101"));
    QVERIFY(m_a->window().startButton->isEnabled());

    QVERIFY(spinOnce(*m_a, [] { QVERIFY(runServerCommand("RAFFLE_TEST_PG_STOP")); }));
    // Nothing awarded, nothing counted; the turn is the card's again once the server is
    // back, and the landing then recorded carries the card.
    QCOMPARE(m_a->state().winnerCount, 0);
    QVERIFY(!m_a->window().startButton->isEnabled());
    QCOMPARE(m_a->state().turnCard, std::string("7101"));
    QVERIFY(runServerCommand("RAFFLE_TEST_PG_START"));
    QVERIFY(waitReachable(*m_a, true));
    QVERIFY(m_a->window().startButton->isEnabled());
    // Every slot has stock, so the landing awards.
    QVERIFY(spinOnce(*m_a));
    QCOMPARE(m_a->state().winnerCount, 1);
    QVERIFY(!m_a->window().startButton->isEnabled());
    const std::vector<WinnerRow> winners = m_a->program.ledger().winners(false);
    QCOMPARE(winners.size(), std::size_t(1));
    QCOMPARE(winners[0].card, std::string("7101"));
}

void TestSharedKiosk::anApplyTheServerRefusedKeepsThePanelOpen()
{
    applyPrizes(*m_a, {"5", "5", "5", "5"}, false);
    QVERIFY(runServerCommand("RAFFLE_TEST_PG_STOP"));
    QVERIFY(waitReachable(*m_a, false));

    MainWindow &window = m_a->window();
    doubleClickAt(window, onSettingsSpot);
    window.prizeQuantityBoxes[0]->setGbkText("7");
    QTest::mouseClick(window.applyButton, Qt::LeftButton);
    QVERIFY(window.settingsPanel->isVisible());
    QCOMPARE(window.prizeQuantityBoxes[0]->gbkText(), std::string("7"));
    const std::string problem = m_a->program.ledger().problem();
    QVERIFY2(problem.find("设置未能保存"_gbk) != std::string::npos, problem.c_str());
    QVERIFY(window.fileNotice->isVisible());
    QCOMPARE(window.fileNotice->caption(), problem);

    // With the server back the same apply goes through and closes the panel.
    QVERIFY(runServerCommand("RAFFLE_TEST_PG_START"));
    QVERIFY(waitReachable(*m_a, true));
    QTest::mouseClick(window.applyButton, Qt::LeftButton);
    QVERIFY(window.settingsPanel->isHidden());
    QVERIFY(m_a->program.ledger().problem().empty());
    QCOMPARE(m_a->program.ledger().currentEvent()->settings.prizes[0].quantity, std::string("7"));
}

void TestSharedKiosk::aNewEventAtOneKioskRestartsTheOthersCount()
{
    // Every slot has stock, so A's draw awards; B's panel opens on that event and its
    // banner counts the winner.
    applyPrizes(*m_a, {"5", "5", "5", "5"}, false);
    QVERIFY(spinOnce(*m_a));
    QCOMPARE(m_a->state().winnerCount, 1);
    MainWindow &b = m_b->window();
    doubleClickAt(b, onSettingsSpot);
    doubleClickAt(b, onSettingsSpot);
    QCOMPARE(m_b->state().winnerCount, 1);
    QCOMPARE(b.bannerLabel->caption(), b.slogan() + bannerWinnersText(1));

    // A new event at A: by B's next retry tick, with no landing at B, its banner starts over.
    doubleClickAt(m_a->window(), onSettingsSpot);
    m_a->messages.answer = true;
    QTest::mouseClick(m_a->window().newEventButton, Qt::LeftButton);
    QVERIFY(m_a->program.ledger().problem().empty());
    m_b->clock.advance(5000ms);
    QCOMPARE(m_b->state().winnerCount, 0);
    QCOMPARE(b.bannerLabel->caption(), b.slogan() + bannerStartText());

    // The same when B's panel opens on the new event before its tick comes.
    doubleClickAt(m_a->window(), onReleaseSpot);
    QVERIFY(spinOnce(*m_a));
    doubleClickAt(b, onSettingsSpot);
    doubleClickAt(b, onSettingsSpot);
    QCOMPARE(b.bannerLabel->caption(), b.slogan() + bannerWinnersText(1));
    QMetaObject::invokeMethod(m_a->window().newEventButton, "click");
    doubleClickAt(b, onSettingsSpot);
    QCOMPARE(m_b->state().winnerCount, 0);
    QCOMPARE(b.bannerLabel->caption(), b.slogan() + bannerStartText());
}

void TestSharedKiosk::aVoidAtOneKioskReachesTheOther()
{
    // An award at each kiosk.
    applyPrizes(*m_a, {"5", "5", "5", "5"}, false);
    doubleClickAt(m_b->window(), onSettingsSpot);
    QTest::mouseClick(m_b->window().applyButton, Qt::LeftButton);
    QVERIFY(spinOnce(*m_a));
    QVERIFY(spinOnce(*m_b));
    QCOMPARE(m_b->state().winnerCount, 2);

    // A's console lists both kiosks' awards and narrows to B's.
    MainWindow &a = m_a->window();
    doubleClickAt(a, onSettingsSpot);
    QTest::mouseClick(a.consoleButton, Qt::LeftButton);
    ConsoleWindow &console = m_a->program.console();
    QVERIFY(console.kioskFilter->isVisible());
    QCOMPARE(console.kioskFilter->count(), 3);
    QCOMPARE(console.awards().rowCount(), 2);
    console.kioskFilter->setCurrentIndex(console.kioskFilter->findText(QStringLiteral("kiosk-B")));
    emit console.kioskFilter->activated(console.kioskFilter->currentIndex());
    QCOMPARE(console.awards().rowCount(), 1);
    const WinnerRow awardAtB = *console.awards().award(0);
    QCOMPARE(awardAtB.kiosk, std::string("kiosk-B"));

    // A voids B's award: A's screen follows at once, B's at its next panel opening.
    console.choose(0);
    console.askReason = [](QWidget *) { return std::optional<std::string>("误操作"_gbk); };
    m_a->messages.answer = true;
    QTest::mouseClick(console.voidButton, Qt::LeftButton);
    QCOMPARE(m_a->state().winnerCount, 1);
    QCOMPARE(console.awards().index(0, AwardList::StateColumn).data().toString(), QStringLiteral("已撤销: 误操作"));
    const std::size_t slot = static_cast<std::size_t>(awardAtB.slot - 1);
    const std::int32_t stock = m_a->state().prizes[slot].stock;
    MainWindow &b = m_b->window();
    doubleClickAt(b, onSettingsSpot);
    QCOMPARE(m_b->state().winnerCount, 1);
    QCOMPARE(b.bannerLabel->caption(), b.slogan() + bannerWinnersText(1));
    QCOMPARE(m_b->state().prizes[slot].stock, stock);
    QCOMPARE(b.prizeQuantityBoxes[slot]->gbkText(), std::to_string(stock));
}

QTEST_MAIN(TestSharedKiosk)
#include "tst_sharedkiosk.moc"
