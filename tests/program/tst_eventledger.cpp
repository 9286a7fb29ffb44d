// The event ledger as the running program uses it, in virtual time: what an apply and the
// draws leave comes back after a restart, a member's card goes with its award, a new event
// counts from 0 again, the winners list goes where the operator chooses, and a ledger that
// cannot write never stops the draw.
#include "support/kioskdriving.h"
#include "support/testprogram.h"

#include "controls/animationbox.h"
#include "controls/editbox.h"
#include "controls/memobox.h"
#include "controls/opaquelabel.h"
#include "controls/picturebox.h"
#include "controls/shapebox.h"
#include "controls/statepicturebutton.h"
#include "controls/transparentlabel.h"
#include "core/filepath.h"
#include "core/gbk.h"
#include "display/stripscroller.h"
#include "ledger/ledger.h"
#include "support/fileidentity.h"
#include "support/files.h"
#include "support/sqlshell.h"
#include "windows/appearance.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <memory>

using namespace raffle;
using namespace std::chrono_literals;
using testing::doubleClickAt;
using testing::onReleaseSpot;
using testing::onSettingsSpot;
using testing::spinOnce;
using testing::startIn;

class TestEventLedger : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void theEventComesBackAfterARestart();
    void theModeAndTheMusicComeBack_data();
    void theModeAndTheMusicComeBack();
    void aMembersCardGoesWithItsAward();
    void aNewEventCountsFromZero();
    void theWinnersListGoesWhereTheOperatorChooses();
    void theProposedNameIsOneNoFileHolds();
    void theExportNeverTakesTheLedgersPlace_data();
    void theExportNeverTakesTheLedgersPlace();
    void aLockedLedgerHoldsTheDrawUntilItIsFree();
    void aFileThatIsNoLedgerIsKeptAndNamed();
    void damageBeyondTheEventIsFoundAfterTheFirstFrame();
    void theBannerOfAResumedEventWaitsForTheFirstFrame();
};

namespace {

// Fills a small image with one colour and encodes it as PNG in memory. Different colours give
// different bytes, so a picture that came back in the wrong slot would show up in a comparison.
QByteArray pictureBytes(QRgb colour)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// What the operator and the participants see of an event.
struct Shown {
    // Texts are kept as the byte strings the widgets return and are compared undecoded.
    std::array<std::string, 4> names, quantities, legend;
    std::array<QByteArray, 4> pictures, legendPictures;
    // The braces set flags and stock to false and 0, so a comparison does not read an unset value.
    std::array<bool, 4> legendPictureShown{};
    std::array<std::int32_t, 4> stock{};
    std::string slogan, banner;
    std::int32_t winners = 0;

    // Compares member by member, so a field added here joins the restart check by itself, provided
    // shown() fills it.
    bool operator==(const Shown &) const = default;
};

Shown shown(testing::TestProgram &test)
{
    MainWindow &window = test.window();
    Shown seen;
    for (std::size_t slot = 0; slot < 4; ++slot) {
        seen.names[slot] = window.prizeNameBoxes[slot]->gbkText();
        seen.quantities[slot] = window.prizeQuantityBoxes[slot]->gbkText();
        seen.legend[slot] = window.legendNames[slot]->caption();
        seen.pictures[slot] = window.settingsPictures[slot]->picture();
        seen.legendPictures[slot] = window.legendPictures[slot]->picture();
        seen.legendPictureShown[slot] = !window.legendPictures[slot]->isHidden();
        seen.stock[slot] = test.state().prizes[slot].stock;
    }
    seen.slogan = window.sloganBox->gbkText();
    seen.banner = window.bannerLabel->caption();
    seen.winners = test.state().winnerCount;
    return seen;
}

// In the open panel: names, quantities and the first two pictures, then apply.
void setPrizesAndApply(testing::TestProgram &test, const QTemporaryDir &folder)
{
    // A failed QVERIFY returns from this helper alone; the test that called it carries on with its
    // next line.
    MainWindow &window = test.window();
    doubleClickAt(window, onSettingsSpot);
    QVERIFY(window.settingsPanel->isVisible());
    const std::array<std::string, 4> names{"电影票"_gbk, "咖啡"_gbk, "钥匙扣", "贴纸"_gbk};
    // Ten prizes in all, well above the three winners that the longest test here asks for.
    const std::array<std::string, 4> quantities{"2", "3", "1", "4"};
    for (std::size_t slot = 0; slot < 4; ++slot) {
        window.prizeNameBoxes[slot]->setGbkText(names[slot]);
        window.prizeQuantityBoxes[slot]->setGbkText(quantities[slot]);
    }
    // Slots 2 and 3 stay without a picture, so that an empty slot is carried through a restart as
    // well as a filled one.
    for (int slot = 0; slot < 2; ++slot) {
        const QString file = folder.filePath(QStringLiteral("picture%1.png").arg(slot));
        QVERIFY(testing::writeFile(file, pictureBytes(slot == 0 ? qRgb(200, 0, 0) : qRgb(0, 0, 200))));
        // The path is captured by value because the answer stays stored in the chooser after this
        // pass of the loop has ended. It has to be set before the double click that asks for it.
        test.pictureChooser.answer = [file](testing::FakeFileDialog &dialog) {
            dialog.setFileName(pathFromQt(file));
            return true;
        };
        QTest::mouseDClick(window.settingsPictures[slot], Qt::LeftButton);
    }
    window.sloganBox->setGbkText("欢迎光临! "_gbk);
    QTest::mouseClick(window.applyButton, Qt::LeftButton);
    // The panel closing is taken as the sign that the apply went through.
    QVERIFY(window.settingsPanel->isHidden());
}

// The sqlite3 shell's answer to `sql` on `file`, as another program reading it.
QString shellAnswer(const QString &file, const QString &sql)
{
    QProcess shell;
    shell.setProcessChannelMode(QProcess::MergedChannels);
    shell.start(raffle::testing::sqliteShellProgram(), {QStringLiteral("-batch"), file, sql});
    if (!shell.waitForFinished(30000))
        return QStringLiteral("<sqlite3 did not finish>");
    return QString::fromUtf8(shell.readAll()).trimmed();
}

// Draws until `winners` prizes are awarded, each released by the operator.
void drawUntilWinners(testing::TestProgram &test, int winners)
{
    // The number wanted is a total, not an addition: with 2 winners restored from an earlier run,
    // asking for 3 needs one more award. A spin may end without a prize, so the loop counts
    // winners rather than spins, and 50 draws is the limit that keeps a run without awards from
    // going on forever.
    for (int draw = 0; draw < 50 && test.state().winnerCount < winners; ++draw) {
        // The release is sent only while the button is disabled, since a turn that is already open
        // needs none.
        if (!test.window().startButton->isEnabled())
            doubleClickAt(test.window(), onReleaseSpot);
        QVERIFY(spinOnce(test));
    }
    // Reaching the limit of 50 draws too early fails here.
    QCOMPARE(test.state().winnerCount, winners);
}

} // namespace

void TestEventLedger::initTestCase()
{
    // Qt Test calls this once before the first test, so the windows created later start with the
    // appearance in place.
    applyAppearance(*qApp);
}

void TestEventLedger::theEventComesBackAfterARestart()
{
    QTemporaryDir folder;
    auto test = startIn(folder, 20261216);
    QVERIFY(test);
    setPrizesAndApply(*test, folder);
    drawUntilWinners(*test, 2);
    const Shown before = shown(*test);
    QCOMPARE(before.banner, "欢迎光临! 在您前面已经有2个人中奖"_gbk);
    QVERIFY(!before.pictures[0].isEmpty() && before.pictures[2].isEmpty());
    test.reset();

    test = startIn(folder, 7);
    QVERIFY(test);
    QCOMPARE(shown(*test), before);
    // Nothing is drawn until the operator applies, as at every start.
    QVERIFY(!test->window().startButton->isEnabled());
    QVERIFY(test->window().fileNotice->isHidden());

    // The count goes on from where it stood.
    doubleClickAt(test->window(), onSettingsSpot);
    QTest::mouseClick(test->window().applyButton, Qt::LeftButton);
    QCOMPARE(stockOf(test->state().prizes), before.stock);
    drawUntilWinners(*test, 3);
    QCOMPARE(test->window().bannerLabel->caption(), "欢迎光临! 在您前面已经有3个人中奖"_gbk);
    QCOMPARE(test->program.ledger().winners(false).size(), std::size_t(3));
}

void TestEventLedger::theModeAndTheMusicComeBack_data()
{
    QTest::addColumn<bool>("members");
    QTest::addColumn<bool>("music");
    // The two rows are opposite in both columns, so for each setting at least one row differs from
    // the default, whichever that is.
    QTest::newRow("members, music on") << true << true;
    QTest::newRow("everyone, music off") << false << false;
}

void TestEventLedger::theModeAndTheMusicComeBack()
{
    QFETCH(bool, members);
    QFETCH(bool, music);
    QTemporaryDir folder;
    auto test = startIn(folder, 1);
    QVERIFY(test);
    MainWindow &window = test->window();
    doubleClickAt(window, onSettingsSpot);
    QTest::mouseClick(members ? window.membersRadio : window.everyoneRadio, Qt::LeftButton);
    // A click toggles the box, so it is sent only when the state has to change.
    if (window.musicCheckBox->isChecked() != music)
        QTest::mouseClick(window.musicCheckBox, Qt::LeftButton);
    QTest::mouseClick(window.applyButton, Qt::LeftButton);
    test.reset();

    test = startIn(folder, 1);
    QVERIFY(test);
    QCOMPARE(test->window().membersRadio->isChecked(), members);
    // Both radio buttons are checked, so a restart that left neither or both selected would fail.
    QCOMPARE(test->window().everyoneRadio->isChecked(), !members);
    QCOMPARE(test->window().musicCheckBox->isChecked(), music);
}

void TestEventLedger::aMembersCardGoesWithItsAward()
{
    QTemporaryDir folder;
    auto test = startIn(folder, 11);
    QVERIFY(test);
    MainWindow &window = test->window();
    doubleClickAt(window, onSettingsSpot);
    QTest::mouseClick(window.membersRadio, Qt::LeftButton);
    // Every slot gets stock because the check for two rows below counts on both spins ending in an
    // award.
    for (EditBox *quantity : window.prizeQuantityBoxes)
        quantity->setGbkText("9");
    window.memberBox->setFocus();
    // The card has to be in the member box before the apply; typed later on the public screen, it
    // then counts as a member's.
    QTest::keyClicks(window.memberBox, QStringLiteral("1001"));
    QTest::mouseClick(window.applyButton, Qt::LeftButton);

    testing::typeCard(window, QStringLiteral("1001"));
    // The card alone has enabled the button; no operator release was sent.
    QVERIFY(window.startButton->isEnabled());
    QVERIFY(spinOnce(*test));

    // Then everyone mode: a turn the operator releases belongs to no card.
    doubleClickAt(window, onSettingsSpot);
    QTest::mouseClick(window.everyoneRadio, Qt::LeftButton);
    QTest::mouseClick(window.applyButton, Qt::LeftButton);
    QVERIFY(spinOnce(*test));

    const std::vector<WinnerRow> winners = test->program.ledger().winners(false);
    QCOMPARE(winners.size(), std::size_t(2));
    // Rows come in the order of the awards: the member's spin first, then the one without a card,
    // whose field is empty.
    QCOMPARE(winners[0].card, std::string("1001"));
    QCOMPARE(winners[1].card, std::string());
}

void TestEventLedger::aNewEventCountsFromZero()
{
    QTemporaryDir folder;
    auto test = startIn(folder, 5);
    QVERIFY(test);
    setPrizesAndApply(*test, folder);
    drawUntilWinners(*test, 1);
    MainWindow &window = test->window();
    Ledger &ledger = test->program.ledger();
    const std::int64_t firstEvent = ledger.currentEvent()->id;

    // A "no" changes nothing.
    doubleClickAt(window, onSettingsSpot);
    QTest::mouseClick(window.newEventButton, Qt::LeftButton);
    QCOMPARE(test->messages.shown.size(), std::size_t(1));
    QCOMPARE(test->state().winnerCount, 1);
    QCOMPARE(ledger.currentEvent()->id, firstEvent);

    // A "yes": the new event starts with the boxes as they stand and no winner.
    window.prizeQuantityBoxes[3]->setGbkText("10");
    test->messages.answer = true;
    QTest::mouseClick(window.newEventButton, Qt::LeftButton);
    QCOMPARE(test->state().winnerCount, 0);
    QCOMPARE(test->state().prizes[3].stock, 10);
    QCOMPARE(window.bannerLabel->caption(), "欢迎光临! 抽奖活动正在进行中,欢迎参与."_gbk);
    const std::optional<LedgerEvent> event = ledger.currentEvent();
    QVERIFY(event && event->id != firstEvent);
    QCOMPARE(event->winnerCount, 0);
    QCOMPARE(event->settings.prizes[3].stock, 10);
    QVERIFY(ledger.winners(false).empty());
    QCOMPARE(ledger.winners(true).size(), std::size_t(1));

    // And a restart shows the new event.
    test.reset();
    test = startIn(folder, 5);
    QVERIFY(test);
    QCOMPARE(test->state().winnerCount, 0);
    QCOMPARE(test->window().prizeQuantityBoxes[3]->gbkText(), std::string("10"));
}

void TestEventLedger::theWinnersListGoesWhereTheOperatorChooses()
{
    QTemporaryDir folder;
    auto test = startIn(folder, 3);
    QVERIFY(test);
    setPrizesAndApply(*test, folder);
    drawUntilWinners(*test, 1);
    MainWindow &window = test->window();
    doubleClickAt(window, onSettingsSpot);

    // A cancel writes nothing and says nothing.
    QTest::mouseClick(window.exportButton, Qt::LeftButton);
    QCOMPARE(test->exportDialog.suggested.size(), std::size_t(1));
    // The date comes from the test's own virtual clock, so the expected name does not depend on
    // the day the test is run.
    const QString day = test->clock.localDateTime().toString(QStringLiteral("yyyyMMdd"));
    QCOMPARE(qtPath(test->exportDialog.suggested[0]), folder.filePath(QStringLiteral("中奖名单-%1.xlsx").arg(day)));
    QVERIFY(test->messages.shown.empty());

    const QString csv = folder.filePath(QStringLiteral("winners.csv"));
    // Capturing by reference works because csv outlives the click that calls this. The name ends
    // in .csv although .xlsx was suggested, and the file written is plain text.
    test->exportDialog.answer = [&csv](const std::filesystem::path &) { return pathFromQt(csv); };
    QTest::mouseClick(window.exportButton, Qt::LeftButton);
    QCOMPARE(test->messages.shown.size(), std::size_t(1));
    QCOMPARE(test->messages.shown[0].icon, MessageBoxes::Icon::Information);
    const QByteArray bytes = testing::fileBytes(csv);
    // The UTF-8 byte order mark, by which spreadsheet programs recognise the encoding.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QCOMPARE(bytes.count("\r\n"), 2); // the header and the one winner
    // The state holds the prize name in GBK, so it is decoded and turned into UTF-8 before it is
    // looked for in the file.
    QVERIFY(bytes.contains(gbk::decode(test->state().wonPrizeName).toUtf8()));
}

// The name the dialog opens on replaces nothing when the operator only confirms it: with
// the day's list there already, and a link of the next name, it is the one after.
void TestEventLedger::theProposedNameIsOneNoFileHolds()
{
    QTemporaryDir folder;
    auto test = startIn(folder, 3);
    QVERIFY(test);
    const QString day = test->clock.localDateTime().toString(QStringLiteral("yyyyMMdd"));
    const QString earlier = folder.filePath(QStringLiteral("中奖名单-%1.xlsx").arg(day));
    QVERIFY(testing::writeFile(earlier, "the morning's list"));
    QVERIFY(
        QFile::link(QStringLiteral("nowhere.xlsx"), folder.filePath(QStringLiteral("中奖名单-%1-2.xlsx").arg(day))));
    doubleClickAt(test->window(), onSettingsSpot);

    QTest::mouseClick(test->window().exportButton, Qt::LeftButton);
    QCOMPARE(test->exportDialog.suggested.size(), std::size_t(1));
    QCOMPARE(qtPath(test->exportDialog.suggested[0]), folder.filePath(QStringLiteral("中奖名单-%1-3.xlsx").arg(day)));
    QCOMPARE(testing::fileBytes(earlier), QByteArray("the morning's list"));
}

// A name the operator types or picks that is the ledger's file or one of its companions,
// by a link too, is refused with a message as any failed export, and the event's records
// stay where they are.
void TestEventLedger::theExportNeverTakesTheLedgersPlace_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("linkTo"); // the name is made a link to this first; empty: none

    QTest::newRow("the ledger") << QStringLiteral("raffle.db") << QString();
    QTest::newRow("its write-ahead log") << QStringLiteral("raffle.db-wal") << QString();
    QTest::newRow("a workbook name linked to the ledger") << QStringLiteral("w.xlsx") << QStringLiteral("raffle.db");
}

void TestEventLedger::theExportNeverTakesTheLedgersPlace()
{
    QFETCH(QString, name);
    QFETCH(QString, linkTo);

    QTemporaryDir folder;
    auto test = startIn(folder, 3);
    QVERIFY(test);
    setPrizesAndApply(*test, folder);
    drawUntilWinners(*test, 1);
    const QString target = folder.filePath(name);
    const QString ledgerFile = folder.filePath(QStringLiteral("raffle.db"));
    if (!linkTo.isEmpty()) {
#ifdef _WIN32
        // A symbolic link needs a privilege an ordinary Windows user lacks (QFile::link makes
        // a shell shortcut, a file of its own): a hard link is the link anyone can make.
        std::error_code error;
        std::filesystem::create_hard_link(pathFromQt(folder.filePath(linkTo)), pathFromQt(target), error);
        QVERIFY2(!error, error.message().c_str());
#else
        QVERIFY(QFile::link(linkTo, target));
#endif
    }
    const quint64 ledgerIdentity = testing::fileIdentity(ledgerFile);
    QVERIFY(ledgerIdentity != 0);
    doubleClickAt(test->window(), onSettingsSpot);

    test->exportDialog.answer = [&target](const std::filesystem::path &) { return pathFromQt(target); };
    QTest::mouseClick(test->window().exportButton, Qt::LeftButton);
    QCOMPARE(test->messages.shown.size(), std::size_t(1));
    QCOMPARE(test->messages.shown[0].icon, MessageBoxes::Icon::Critical);
    QCOMPARE(gbk::decode(test->messages.shown[0].text),
             QStringLiteral("不能导出到中奖记录文件本身: ") + QFileInfo(target).fileName());
    QCOMPARE(testing::fileIdentity(ledgerFile), ledgerIdentity);

    // The event is there after a restart.
    test.reset();
    test = startIn(folder, 4);
    QVERIFY(test);
    QCOMPARE(test->program.ledger().winners(false).size(), std::size_t(1));
}

void TestEventLedger::aLockedLedgerHoldsTheDrawUntilItIsFree()
{
    QTemporaryDir folder;
    auto test = startIn(folder, 9);
    QVERIFY(test);
    setPrizesAndApply(*test, folder);
    MainWindow &window = test->window();

    // Another program holds the ledger's write lock.
    QProcess holder;
    holder.start(raffle::testing::sqliteShellProgram(), {folder.filePath(QStringLiteral("raffle.db"))});
    QVERIFY(holder.waitForStarted());
    holder.write("BEGIN EXCLUSIVE;\nSELECT 'held';\n");
    QVERIFY(holder.waitForReadyRead(10000));
    QVERIFY(holder.readAll().contains("held"));

    // The spin lands, the ledger cannot record it: nothing is announced nor counted, and the
    // turn waits for the ledger with the start button grey.
    QVERIFY(window.startButton->isEnabled());
    QVERIFY(spinOnce(*test));
    QCOMPARE(test->state().winnerCount, 0);
    QVERIFY(test->state().wonPrizeName.empty());
    QVERIFY(!window.startButton->isEnabled());
    QVERIFY(test->state().turnWaits);
    QVERIFY(gbk::decode(test->program.ledger().redLine()).startsWith(QStringLiteral("中奖记录未能保存")));
    doubleClickAt(window, onSettingsSpot);
    QVERIFY(window.fileNotice->isVisible());
    QCOMPARE(window.fileNotice->caption(), test->program.ledger().redLine());
    doubleClickAt(window, onSettingsSpot);
    QCOMPARE(test->program.ledger().winners(false).size(), std::size_t(0));
    test->clock.advance(6000ms); // still held: the retry changes nothing
    QVERIFY(!window.startButton->isEnabled());

    // Once the lock is gone the next retry frees the turn, and the red line goes.
    holder.write("COMMIT;\n.quit\n");
    QVERIFY(holder.waitForFinished(10000));
    test->clock.advance(6000ms);
    QVERIFY(test->program.ledger().redLine().empty());
    QVERIFY(window.startButton->isEnabled());
    drawUntilWinners(*test, 1);
    test.reset();
    test = startIn(folder, 9);
    QVERIFY(test);
    QCOMPARE(test->state().winnerCount, 1);
}

void TestEventLedger::aFileThatIsNoLedgerIsKeptAndNamed()
{
    QTemporaryDir folder;
    const QByteArray notes("prices: 3 yuan\r\n");
    // Written before the start, so the program finds plain text where it expects its database.
    QVERIFY(testing::writeFile(folder.filePath(QStringLiteral("raffle.db")), notes));
    auto test = startIn(folder, 2);
    QVERIFY(test);
    MainWindow &window = test->window();

    // The file is kept under another name, and the operator is told so for the whole run,
    // even after records are written again.
    const QStringList aside = QDir(folder.path()).entryList({QStringLiteral("raffle.db.broken-*")}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    // The bytes are unchanged, so the file was moved aside and not rewritten.
    QCOMPARE(testing::fileBytes(folder.filePath(aside[0])), notes);
    setPrizesAndApply(*test, folder);
    doubleClickAt(window, onSettingsSpot);
    QVERIFY(window.fileNotice->isVisible());
    // The notice has to give the name actually used on disk, including the part that the wildcard
    // matched.
    QVERIFY(gbk::decode(window.fileNotice->caption()).contains(aside[0]));
    QVERIFY(test->program.ledger().currentEvent().has_value());
}

void TestEventLedger::damageBeyondTheEventIsFoundAfterTheFirstFrame()
{
    // A ledger closed cleanly whose event reads well, but whose photos table, which the
    // start does not read, is overwritten: only the check of every page finds it.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("raffle.db"));
    auto test = startIn(folder, 4);
    QVERIFY(test);
    setPrizesAndApply(*test, folder);
    drawUntilWinners(*test, 1);
    const Shown before = shown(*test);
    test.reset();
    QVERIFY(!QFile::exists(file + QStringLiteral("-wal")));
    const int pageSize = shellAnswer(file, QStringLiteral("PRAGMA page_size")).toInt();
    const int photos =
        shellAnswer(file, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'photos'")).toInt();
    QVERIFY(pageSize > 0 && photos > 1);
    QByteArray bytes = testing::fileBytes(file);
    bytes.replace(qsizetype(photos - 1) * pageSize, pageSize, QByteArray(pageSize, '\xA5'));
    QVERIFY(testing::writeFile(file, bytes));

    // The event is shown as it stood; the damage is found once the window is up, the file
    // goes aside as it is, and the red line says so as it would have at the start.
    test = startIn(folder, 5);
    QVERIFY(test);
    QCOMPARE(shown(*test), before);
    const auto aside = [&folder] {
        return QDir(folder.path()).entryList({QStringLiteral("raffle.db.broken-*")}, QDir::Files);
    };
    QTRY_COMPARE_WITH_TIMEOUT(aside().size(), 1, 10000);
    QCOMPARE(testing::fileBytes(folder.filePath(aside()[0])), bytes);
    const QString redLine = gbk::decode(test->program.ledger().redLine());
    QCOMPARE(redLine, QStringLiteral("中奖记录文件已损坏, 已另存为 ") + aside()[0]);
    MainWindow &window = test->window();
    doubleClickAt(window, onSettingsSpot);
    QVERIFY(window.fileNotice->isVisible());
    QCOMPARE(gbk::decode(window.fileNotice->caption()), redLine);

    // The draw goes on where it stood, into a new file that a restart resumes from.
    QCOMPARE(shown(*test), before);
    QTest::mouseClick(window.applyButton, Qt::LeftButton);
    drawUntilWinners(*test, 2);
    const Shown drawn = shown(*test);
    test.reset();
    test = startIn(folder, 6);
    QVERIFY(test);
    // (A slot emptied by the draw reads as "谢谢参与" at a start, as at every start.)
    const Shown resumed = shown(*test);
    QCOMPARE(resumed.winners, drawn.winners);
    QCOMPARE(resumed.stock, drawn.stock);
    QCOMPARE(resumed.banner, drawn.banner);
    QTest::qWait(200);
    QCOMPARE(aside().size(), 1);
}

QTEST_MAIN(TestEventLedger)
void TestEventLedger::theBannerOfAResumedEventWaitsForTheFirstFrame()
{
    QTemporaryDir folder;
    {
        auto first = startIn(folder, 20261216);
        QVERIFY(first);
        setPrizesAndApply(*first, folder);
        drawUntilWinners(*first, 2);
        // Latin capitals are wider than the estimate's half a Chinese character.
        doubleClickAt(first->window(), onSettingsSpot);
        first->window().sloganBox->setGbkText("WWWWWWWW! ");
        QTest::mouseClick(first->window().applyButton, Qt::LeftButton);
    }

    // The restart, up to its first frame: the banner's label lies beyond the strip's right
    // edge with the estimate by bytes, and the timer's ticks leave it there.
    testing::TestProgram test;
    QVERIFY(test.program.start(folder.filePath(QStringLiteral("raffle"))));
    MainWindow &window = test.window();
    const std::string caption = window.bannerLabel->caption();
    QCOMPARE(caption, "WWWWWWWW! 在您前面已经有2个人中奖"_gbk);
    const int estimate = int(double(caption.size()) * 14.5);
    QCOMPARE(window.bannerLabel->width(), estimate);
    const int rightEdge = window.bannerStrip->width();
    test.clock.advance(50ms);
    QCOMPARE(window.bannerScroller->labelLeft(), rightEdge);

    // Once the frame is out: the font's measure, never narrower than the estimate, and the
    // ticks move the text one pixel each.
    QSignalSpy framed(&window, &MainWindow::firstFramePainted);
    QVERIFY(framed.wait());
    QCoreApplication::processEvents();
    const int measured = QFontMetrics(window.bannerLabel->font()).horizontalAdvance(gbk::decode(caption));
    QVERIFY(measured > estimate);
    QCOMPARE(window.bannerLabel->width(), measured);
    test.clock.advance(50ms);
    QCOMPARE(window.bannerScroller->labelLeft(), rightEdge - 5);
}

#include "tst_eventledger.moc"
