// The operator's console in the running program, in virtual time: it opens from the
// settings panel on the event's awards, a void with a reason reaches the public screen at
// once (the legend, the banner, a finished raffle reopened) and the ledger across a restart,
// and what may not be voided is refused and changes nothing.
#include "support/kioskdriving.h"
#include "support/testprogram.h"

#include "console/awardlist.h"
#include "console/consolewindow.h"
#include "controls/editbox.h"
#include "controls/opaquelabel.h"
#include "controls/statepicturebutton.h"
#include "controls/transparentlabel.h"
#include "core/gbk.h"
#include "ledger/ledger.h"
#include "windows/appearance.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace raffle;
using testing::doubleClickAt;
using testing::onReleaseSpot;
using testing::onSettingsSpot;
using testing::spinOnce;
using testing::startIn;

class TestConsole : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { applyAppearance(*qApp); }
    void aVoidReachesThePublicScreenAndTheLedger();
    void whatMayNotBeVoidedChangesNothing_data();
    void whatMayNotBeVoidedChangesNothing();
};

namespace {

// One of each prize applied, then draws, each released by the operator, until the raffle
// is over: every slot reads "谢谢参与", a landing found nothing left and the release spot
// is gone.
void drawEverything(testing::TestProgram &test)
{
    MainWindow &window = test.window();
    doubleClickAt(window, onSettingsSpot);
    const std::array<std::string, 4> names{"电影票"_gbk, "咖啡"_gbk, "钥匙扣", "贴纸"_gbk};
    for (std::size_t slot = 0; slot < 4; ++slot) {
        window.prizeNameBoxes[slot]->setGbkText(names[slot]);
        window.prizeQuantityBoxes[slot]->setGbkText("1");
    }
    QTest::mouseClick(window.applyButton, Qt::LeftButton);
    for (int draw = 0; draw < 80 && !window.releaseSpot->isHidden(); ++draw) {
        if (!test.window().startButton->isEnabled())
            doubleClickAt(test.window(), onReleaseSpot);
        QVERIFY(spinOnce(test));
    }
    QCOMPARE(test.state().winnerCount, 4);
    QVERIFY(window.releaseSpot->isHidden());
    QVERIFY(raffleIsOver(test.state()));
}

ConsoleWindow &openConsole(testing::TestProgram &test)
{
    MainWindow &window = test.window();
    if (window.settingsPanel->isHidden())
        doubleClickAt(window, onSettingsSpot);
    QTest::mouseClick(window.consoleButton, Qt::LeftButton);
    return test.program.console();
}

QString cell(ConsoleWindow &console, int row, int column)
{
    return console.awards().index(row, column).data().toString();
}

} // namespace

void TestConsole::aVoidReachesThePublicScreenAndTheLedger()
{
    QTemporaryDir folder;
    auto test = startIn(folder, 20261216);
    QVERIFY(test);
    MainWindow &window = test->window();
    QVERIFY(!test->program.hasConsole()); // nothing of it before the operator asks
    drawEverything(*test);

    ConsoleWindow &console = openConsole(*test);
    QVERIFY(console.isVisible());
    QVERIFY(console.kioskFilter->isHidden()); // one kiosk's own file
    QCOMPARE(console.awards().rowCount(), 4);
    QCOMPARE(console.countLabel->text(), QStringLiteral("共 4 条中奖记录"));
    const WinnerRow newest = *console.awards().award(0);
    const std::size_t slot = static_cast<std::size_t>(newest.slot - 1);
    QCOMPARE(window.legendNames[slot]->caption(), noPrizeText());

    console.choose(0);
    console.askReason = [](QWidget *) { return std::optional<std::string>("未到场领取"_gbk); };
    test->messages.answer = true;
    QTest::mouseClick(console.voidButton, Qt::LeftButton);

    // The public screen at once: the slot's name back in the legend and the panel, its one
    // unit in the quantity box, three winners on the banner, and turns again.
    QCOMPARE(window.legendNames[slot]->caption(), newest.prizeName);
    QCOMPARE(window.prizeNameBoxes[slot]->gbkText(), newest.prizeName);
    QCOMPARE(window.prizeQuantityBoxes[slot]->gbkText(), std::string("1"));
    QCOMPARE(test->state().winnerCount, 3);
    QVERIFY(window.bannerLabel->caption().find("已经有3个人中奖"_gbk) != std::string::npos);
    QVERIFY(!window.releaseSpot->isHidden());
    // The console read again: the void stays listed with its reason, and the glance counts it.
    QCOMPARE(console.awards().rowCount(), 4);
    QCOMPARE(cell(console, 0, AwardList::StateColumn), QStringLiteral("已撤销: 未到场领取"));
    QCOMPARE(cell(console, 1, AwardList::StateColumn), QStringLiteral("已领取"));
    QCOMPARE(console.chosenRow(), 0);

    // A draw takes the unit given back.
    QTest::keyClick(&console, Qt::Key_Escape);
    QVERIFY(console.isHidden());
    QTest::mouseClick(window.applyButton, Qt::LeftButton);
    for (int draw = 0; draw < 80 && test->state().winnerCount < 4; ++draw) {
        if (!window.startButton->isEnabled())
            doubleClickAt(window, onReleaseSpot);
        QVERIFY(spinOnce(*test));
    }
    QCOMPARE(test->state().winnerCount, 4);
    QCOMPARE(window.legendNames[slot]->caption(), newest.prizeName); // until the next release
    test.reset();

    // After a restart the ledger holds the void, and the award drawn after it.
    test = startIn(folder, 7);
    QVERIFY(test);
    QCOMPARE(test->state().winnerCount, 4);
    const std::vector<WinnerRow> winners = test->program.ledger().winnersInUtf8(false);
    QCOMPARE(winners.size(), std::size_t{5});
    QCOMPARE(std::count_if(winners.begin(), winners.end(), [](const WinnerRow &row) { return row.voided(); }), 1);
}

void TestConsole::whatMayNotBeVoidedChangesNothing_data()
{
    QTest::addColumn<bool>("voidFirst");  // the chosen award voided already
    QTest::addColumn<bool>("newEvent");   // a new event started since the list was read
    QTest::addColumn<bool>("confirm");    // the operator's answer to the question
    QTest::addColumn<QString>("message"); // the last message's text
    QTest::addColumn<int>("questions");   // how many questions were asked
    QTest::newRow("the operator says no") << false << false << false << QStringLiteral("确定撤销这条中奖吗?") << 1;
    QTest::newRow("voided already") << true << false << true << QStringLiteral("这条中奖记录已经撤销过了") << 1;
    QTest::newRow("an earlier event's") << false << true << true
                                        << QStringLiteral("这条中奖记录属于以前的活动, 不能撤销") << 1;
}

void TestConsole::whatMayNotBeVoidedChangesNothing()
{
    QFETCH(bool, voidFirst);
    QFETCH(bool, newEvent);
    QFETCH(bool, confirm);
    QFETCH(QString, message);
    QFETCH(int, questions);
    QTemporaryDir folder;
    auto test = startIn(folder, 20261216);
    QVERIFY(test);
    MainWindow &window = test->window();
    drawEverything(*test);
    ConsoleWindow &console = openConsole(*test);
    console.askReason = [](QWidget *) { return std::optional<std::string>("误操作"_gbk); };
    console.choose(1);
    if (voidFirst) {
        test->messages.answer = true;
        QTest::mouseClick(console.voidButton, Qt::LeftButton);
        test->messages.shown.clear();
        console.choose(1);
    }
    if (newEvent) {
        // The list still shows the old event's awards; the new event comes from another
        // door (another kiosk of a shared event, or the panel behind the console).
        test->messages.answer = true;
        QTest::mouseClick(window.newEventButton, Qt::LeftButton);
        test->messages.shown.clear();
    }
    const std::int32_t winners = test->state().winnerCount;
    const std::string banner = window.bannerLabel->caption();
    const std::array<std::string, 4> legend{window.legendNames[0]->caption(), window.legendNames[1]->caption(),
                                            window.legendNames[2]->caption(), window.legendNames[3]->caption()};
    test->messages.answer = confirm;
    QTest::mouseClick(console.voidButton, Qt::LeftButton);

    int asked = 0;
    for (const FakeMessageBoxes::Shown &box : test->messages.shown)
        asked += gbk::decode(box.text).startsWith(QStringLiteral("确定撤销"));
    QCOMPARE(asked, voidFirst ? 0 : questions);
    QVERIFY(!test->messages.shown.empty());
    QVERIFY2(gbk::decode(test->messages.shown.back().text).startsWith(message),
             qPrintable(gbk::decode(test->messages.shown.back().text)));
    QCOMPARE(test->state().winnerCount, winners);
    QCOMPARE(window.bannerLabel->caption(), banner);
    for (std::size_t slot = 0; slot < 4; ++slot)
        QCOMPARE(window.legendNames[slot]->caption(), legend[slot]);
}

QTEST_MAIN(TestConsole)
#include "tst_console.moc"
