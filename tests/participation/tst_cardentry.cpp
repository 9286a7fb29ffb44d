// The member card entry: the keypad, the card check's paths and its messages, the mended
// whole-record match, and a card whose record cannot be written.
#include "support/files.h"
#include "support/limits.h"
#include "support/programtestcase.h"
#include "support/readonly.h"
#include "support/texts.h"

#include "controls/editbox.h"
#include "controls/opaquelabel.h"
#include "controls/shapebox.h"
#include "controls/statepicturebutton.h"
#include "controls/transparentlabel.h"
#include "core/gbk.h"
#include "draw/prizetableview.h"
#include "model/memberfiles.h"
#include "participation/cardentry.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QtTest>

#include <memory>
#include <optional>

using namespace raffle;
using raffle::testing::bytes;
using raffle::testing::fileBytesOrNull;
using raffle::testing::writeFile;

namespace {

} // namespace

// Drives the card entry through its real widgets and checks the three places where a result shows:
// the message boxes, the daily file and the start button, which is enabled while a turn is waiting
// to be played.
class TestCardEntry : public testing::ProgramTestCase {
    Q_OBJECT
public:
    TestCardEntry() : ProgramTestCase(Start::Active) {}

private slots:
    void init();
    void cleanup();

    void cardCheck_data();
    void cardCheck();
    void emptyBoxIsIgnored();
    void aCardThatCannotBeRecordedDoesNotPlay_data();
    void aCardThatCannotBeRecordedDoesNotPlay();
    void refusalKeepsAPendingTurn_data();
    void refusalKeepsAPendingTurn();
    void focusShowsTheKeypadAgainAfterACheck();
    void eachKeyAppendsItsDigitAndClearEmpties();
    void digitLandsAtTheEndWhateverTheCaret_data();
    void digitLandsAtTheEndWhateverTheCaret();
    void nineteenPressesLeaveEighteenDigits();
    void readerEnterRunsTheCheck_data();
    void readerEnterRunsTheCheck();
    void keysWhileASpinIsPendingAreDropped();
    void refusalHandsTheKeyboardBackToTheCardBox();

private:
    // Worked out from the program's state on each call, so it can be used once init has started
    // the program.
    QString dailyPath() const { return qtPath(dailyFilePath(m_test->state())); }
    void enterAndConfirm(const QByteArray &card);
    // A slot whose quantity reads "0" gets the no-prize name when showExhaustedPrizes runs.
    void prepareExhaustedSlot();
    // Tells something after prepareExhaustedSlot, which writes another name into this same box;
    // the no-prize name then shows that the check refreshed the prize names.
    bool exhaustedSlotMarked() { return window().prizeNameBoxes[0]->gbkText() == "谢谢参与"_gbk; }

    OpenFiles *m_files = nullptr; // the program's own table
};

// Each test, and each row of a table, gets a newly started program, so no member list or recorded
// card carries over.
void TestCardEntry::init()
{
    // QVERIFY leaves init on failure, so the lines below can rely on a running program.
    QVERIFY(startProgram());
    m_files = &m_test->program.openFiles();
    MainWindow &w = window();

    // Members mode chosen: the card entry is on screen.
    w.cardPrompt->show();
    w.cardBox->show();
    w.cardConfirmButton->show();
}

// The open-file table belongs to the program, so the pointer to it is dropped along with the
// program.
void TestCardEntry::cleanup()
{
    ProgramTestCase::cleanup();
    m_files = nullptr;
}

// Replaces whatever the box holds without going through key events, then confirms with a real
// click, which also moves the focus as it would for a visitor.
void TestCardEntry::enterAndConfirm(const QByteArray &card)
{
    window().cardBox->setGbkText(card.toStdString());
    QTest::mouseClick(window().cardConfirmButton, Qt::LeftButton);
}

// The boxes hold just text; applyPrizeForm carries it into the state, so it has to come after both
// are filled.
void TestCardEntry::prepareExhaustedSlot()
{
    window().prizeNameBoxes[0]->setGbkText("prize");
    window().prizeQuantityBoxes[0]->setGbkText("0");
    applyPrizeForm(window(), state());
}

void TestCardEntry::cardCheck_data()
{
    // In dailyAfter, null means that the daily file must not exist after the check.
    QTest::addColumn<QList<QByteArray>>("members");
    QTest::addColumn<QByteArray>("dailyBefore"); // null: no daily file
    QTest::addColumn<QByteArray>("card");
    QTest::addColumn<QByteArray>("message"); // empty: let through
    QTest::addColumn<QByteArray>("dailyAfter");

    const QByteArray notMember = bytes("对不起,您不是会员,现在可以办理会员参加抽奖哟:),快来吧!"_gbk);
    const QByteArray takenPart = bytes("尊敬的会员,感谢您勇跃参加我们的活动,明天再来吧:)"_gbk);
    // "12" and "123" are both members, so that a card which is part of another card can get past
    // the member check and reach the daily file.
    const QList<QByteArray> members{"1001", "12", "123", bytes("卡7"_gbk)};

    QTest::newRow("listed, first time today: let through and appended")
        << members << QByteArray() << QByteArray("1001") << QByteArray() << QByteArray("1001\r\n");
    QTest::newRow("listed, already recorded: refused, file unchanged")
        << members << QByteArray("123\r\n1001\r\n") << QByteArray("1001") << takenPart << QByteArray("123\r\n1001\r\n");
    // "12" occurs inside the recorded "123" but equals no whole record, so the card is let through
    // and appended on its own line.
    QTest::newRow("part of a recorded card is a different card")
        << members << QByteArray("123\r\n") << QByteArray("12") << QByteArray() << QByteArray("123\r\n12\r\n");
    QTest::newRow("not listed: refused and no file opened")
        << members << QByteArray() << QByteArray("1002") << notMember << QByteArray();
    // The trailing space makes this a different card from "1001", so it fails at the member list,
    // before the daily file matters.
    QTest::newRow("members match exact bytes, no trimming")
        << members << QByteArray() << QByteArray("1001 ") << notMember << QByteArray();
    QTest::newRow("empty member list refuses every card")
        << QList<QByteArray>{} << QByteArray() << QByteArray("1001") << notMember << QByteArray();
    QTest::newRow("typed Chinese card is checked as GBK bytes")
        << members << QByteArray("") << bytes("卡7"_gbk) << QByteArray() << bytes("卡7\r\n"_gbk);
}

void TestCardEntry::cardCheck()
{
    QFETCH(QList<QByteArray>, members);
    QFETCH(QByteArray, dailyBefore);
    QFETCH(QByteArray, card);
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, dailyAfter);

    for (const QByteArray &member : members)
        state().memberList.push_back(member.toStdString());
    if (!dailyBefore.isNull())
        QVERIFY(writeFile(dailyPath(), dailyBefore));
    prepareExhaustedSlot();
    // Shown beforehand, so that finding it hidden afterwards is the work of the check.
    window().keypad->show();
    // The check waits for the box to be dismissed: the card is still in the box meanwhile.
    QByteArray boxWhileShown;
    m_test->messages.whileShown = [&] { boxWhileShown = bytes(window().cardBox->gbkText()); };

    enterAndConfirm(card);

    QVERIFY(exhaustedSlotMarked());
    QVERIFY(!window().keypad->isVisible());
    QCOMPARE(window().cardBox->gbkText(), std::string());
    // Refused or let through, the check must leave no file open.
    QCOMPARE(m_files->count(), 0);
    QCOMPARE(fileBytesOrNull(dailyPath()), dailyAfter);
    // QByteArray compares null and empty as equal, so the comparison above cannot tell a missing
    // file from an empty one; this line does.
    QCOMPARE(QFile::exists(dailyPath()), !dailyAfter.isNull());
    // A card that is let through gives no message at all; the enabled start button is its sign.
    if (message.isEmpty()) {
        QVERIFY(m_test->messages.shown.empty());
        QVERIFY(window().startButton->isEnabled());
    } else {
        QCOMPARE(m_test->messages.shown.size(), std::size_t(1));
        const FakeMessageBoxes::Shown &shown = m_test->messages.shown.front();
        QCOMPARE(bytes(shown.text), message);
        QCOMPARE(bytes(shown.title), bytes("友情提示"_gbk));
        QVERIFY(shown.icon == MessageBoxes::Icon::Information);
        QVERIFY(!shown.hadParent);
        // The box is empty by now, yet it still held the card while the message stood: clearing
        // comes after the dismissal.
        QCOMPARE(boxWhileShown, card);
        QVERIFY(!window().startButton->isEnabled());
    }
}

void TestCardEntry::aCardThatCannotBeRecordedDoesNotPlay_data()
{
    // Picks which of two ways the write fails; the second column is the reason that the on-screen
    // notice must end with.
    QTest::addColumn<bool>("fullDisk"); // else the daily file is read-only
    QTest::addColumn<QString>("why");

    QTest::newRow("a disk that fills up within the record") << true << "文件超出大小限制";
    QTest::newRow("a read-only daily file") << false << "没有写入权限";
}

void TestCardEntry::aCardThatCannotBeRecordedDoesNotPlay()
{
    QFETCH(bool, fullDisk);
    QFETCH(QString, why);
    state().memberList = {"100600"};
    const QByteArray before = "100001\r\n";
    // These 8 bytes are what must survive. The new record with its line end needs 8 more, so a
    // limit of 8 + 3 = 11 bytes stops it partway.
    QVERIFY(writeFile(dailyPath(), before));
    {
        // Room for three more bytes: the record 100600 would be torn after "100".
        std::optional<testing::FileSizeLimit> fullSoon;
        // Both guards live in this inner block, and the one put in place lasts until the block
        // ends. The file can therefore be written again for the second try below.
        std::optional<testing::WriteProtection> readOnly;
        if (fullDisk)
            RAFFLE_REQUIRE_FILE_SIZE_LIMIT(fullSoon.emplace(before.size() + 3));
        else if (!readOnly.emplace(QStringList{dailyPath()}, QStringList{m_test->programFolder.path()}).active())
            QSKIP("the daily file cannot be made read-only for this test");
        enterAndConfirm("100600");
    }
    // Turned away: a turn the daily file does not hold could be played again.
    QVERIFY(!window().startButton->isEnabled());
    // Back to the 8 bytes from before: a partly written record has to be taken out again, not left
    // as "100" at the end.
    QCOMPARE(fileBytesOrNull(dailyPath()), before);
    QCOMPARE(m_test->messages.shown.size(), std::size_t(1));
    QCOMPARE(bytes(m_test->messages.shown.front().text), bytes("对不起,现在无法登记您的参与,请联系工作人员。"_gbk));
    // Looked up by object name; the same label is checked again after the second try.
    auto *notice = window().findChild<OpaqueLabel *>(QStringLiteral("文件提示"));
    QVERIFY(notice);
    QVERIFY(!notice->isHidden());
    // The caption is kept as GBK bytes, so it is decoded before it is compared with the expected
    // text.
    QCOMPARE(gbk::decode(notice->caption()), QStringLiteral("当天会员记录没有写入:") + why);

    // The failed try left no record, so the same card is not refused as having taken part. This
    // time it is recorded, and the success also takes the notice away.
    enterAndConfirm("100600");
    QVERIFY(window().startButton->isEnabled());
    QCOMPARE(fileBytesOrNull(dailyPath()), before + "100600\r\n");
    QVERIFY(notice->isHidden());
}

void TestCardEntry::emptyBoxIsIgnored()
{
    state().memberList = {"1001"};
    prepareExhaustedSlot();
    window().keypad->show();

    enterAndConfirm({});

    // Even an empty confirm refreshes the prize names, but it ends there: the keypad stays up, no
    // message comes and no daily file is made.
    QVERIFY(exhaustedSlotMarked());
    QVERIFY(window().keypad->isVisible());
    QVERIFY(m_test->messages.shown.empty());
    QVERIFY(!window().startButton->isEnabled());
    QVERIFY(!QFile::exists(dailyPath()));
    QCOMPARE(m_files->count(), 0);
}

void TestCardEntry::refusalKeepsAPendingTurn_data()
{
    QTest::addColumn<QByteArray>("secondCard");
    QTest::addColumn<QByteArray>("message");

    // The first confirm has already recorded 1001, so the second finds it in the daily file. The
    // other row fails earlier, at the member list.
    QTest::newRow("same card again: already taken part")
        << QByteArray("1001") << bytes("尊敬的会员,感谢您勇跃参加我们的活动,明天再来吧:)"_gbk);
    QTest::newRow("card not listed") << QByteArray("9999")
                                     << bytes("对不起,您不是会员,现在可以办理会员参加抽奖哟:),快来吧!"_gbk);
}

void TestCardEntry::refusalKeepsAPendingTurn()
{
    QFETCH(QByteArray, secondCard);
    QFETCH(QByteArray, message);
    state().memberList = {"1001"};

    enterAndConfirm("1001");
    QVERIFY(window().startButton->isEnabled());
    QVERIFY(m_test->messages.shown.empty());

    enterAndConfirm(secondCard);

    QCOMPARE(m_test->messages.shown.size(), std::size_t(1));
    QCOMPARE(bytes(m_test->messages.shown.front().text), message);
    // The first member has not spun yet; the refusal takes nothing away.
    QVERIFY(window().startButton->isEnabled());
    // One record, from the first card; neither kind of refusal adds to the file.
    QCOMPARE(fileBytesOrNull(dailyPath()), QByteArray("1001\r\n"));
}

void TestCardEntry::focusShowsTheKeypadAgainAfterACheck()
{
    state().memberList = {"1001"};
    QVERIFY(!window().keypad->isVisible());

    QTest::mouseClick(window().cardBox, Qt::LeftButton);
    QVERIFY(window().keypad->isVisible());

    // One key gives the card "1", which is not the listed "1001", so the check ends in a refusal
    // with its one message.
    QTest::mouseClick(window().digitKeys[1], Qt::LeftButton);
    QTest::mouseClick(window().cardConfirmButton, Qt::LeftButton);
    QVERIFY(!window().keypad->isVisible());
    QCOMPARE(m_test->messages.shown.size(), std::size_t(1));

    // A refusal hands the focus back to the box while the keypad is hidden, so this click has to
    // bring the keypad up even if the box already has the focus.
    QTest::mouseClick(window().cardBox, Qt::LeftButton);
    QVERIFY(window().keypad->isVisible());
}

void TestCardEntry::eachKeyAppendsItsDigitAndClearEmpties()
{
    window().keypad->show();
    // Pressing the keys in index order and reading back 0123456789 ties each index of digitKeys to
    // its own digit.
    for (int digit = 0; digit < 10; ++digit)
        QTest::mouseClick(window().digitKeys[digit], Qt::LeftButton);
    QCOMPARE(bytes(window().cardBox->gbkText()), QByteArray("0123456789"));

    QTest::mouseClick(window().clearKey, Qt::LeftButton);
    QCOMPARE(window().cardBox->gbkText(), std::string());
}

void TestCardEntry::digitLandsAtTheEndWhateverTheCaret_data()
{
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("selectionLength");

    // Typing at the caret would give "71234" here and "12734" in the next row; replacing the
    // selected "23" in the last row would give "174". Each row expects "12347".
    QTest::newRow("caret before the text") << 0 << 0;
    QTest::newRow("caret inside the text") << 2 << 0;
    QTest::newRow("selection is not replaced") << 1 << 2;
}

void TestCardEntry::digitLandsAtTheEndWhateverTheCaret()
{
    QFETCH(int, caret);
    QFETCH(int, selectionLength);
    // The click comes first because it moves the caret itself; text and caret are set after it, so
    // that they stand when the key is pressed.
    QTest::mouseClick(window().cardBox, Qt::LeftButton);
    window().cardBox->setGbkText("1234");
    if (selectionLength > 0)
        window().cardBox->setSelection(caret, selectionLength);
    else
        window().cardBox->setCursorPosition(caret);

    QTest::mouseClick(window().digitKeys[7], Qt::LeftButton);

    QCOMPARE(bytes(window().cardBox->gbkText()), QByteArray("12347"));
}

void TestCardEntry::nineteenPressesLeaveEighteenDigits()
{
    window().keypad->show();
    // Presses 0 to 17 fill the box with 0 to 9 and then 0 to 7. The nineteenth, digit 8, is
    // dropped; it neither replaces a digit nor pushes one out.
    for (int press = 0; press < 19; ++press)
        QTest::mouseClick(window().digitKeys[press % 10], Qt::LeftButton);

    QCOMPARE(bytes(window().cardBox->gbkText()), QByteArray("012345678901234567"));
}

void TestCardEntry::readerEnterRunsTheCheck_data()
{
    // Qt reports the main Enter key and the one on the number pad as different keys, and both must
    // confirm.
    QTest::addColumn<int>("enterKey");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
}

void TestCardEntry::readerEnterRunsTheCheck()
{
    QFETCH(int, enterKey);
    state().memberList = {"1001"};

    // Waiting for a card, the box holds the keyboard without opening the keypad.
    awaitCard(window(), state());
    QCOMPARE(QApplication::focusWidget(), window().cardBox);
    QVERIFY(!window().keypad->isVisible());

    // Key events go straight to the box, as from a card reader that types, so neither the keypad
    // nor the confirm button is involved.
    QTest::keyClicks(window().cardBox, QStringLiteral("1001"));
    QTest::keyClick(window().cardBox, Qt::Key(enterKey));

    QVERIFY(window().startButton->isEnabled());
    QCOMPARE(fileBytesOrNull(dailyPath()), QByteArray("1001\r\n"));
    QCOMPARE(window().cardBox->gbkText(), std::string());
    QVERIFY(!window().keypad->isVisible());
}

void TestCardEntry::keysWhileASpinIsPendingAreDropped()
{
    // Both cards are listed, so if the second were checked it would be let through and recorded;
    // the unchanged daily file then proves that it was not.
    state().memberList = {"1001", "2002"};
    awaitCard(window(), state());
    QTest::keyClicks(window().cardBox, QStringLiteral("1001"));
    QTest::keyClick(window().cardBox, Qt::Key_Return);
    QVERIFY(window().startButton->isEnabled());

    // A second swipe before the spin: neither checked nor kept for the next card.
    QTest::keyClicks(window().cardBox, QStringLiteral("2002"));
    QTest::keyClick(window().cardBox, Qt::Key_Return);
    // Empty after the digits and the Return: the keys are thrown away as they arrive, so they
    // cannot run into the next card.
    QCOMPARE(window().cardBox->gbkText(), std::string());
    QVERIFY(m_test->messages.shown.empty());
    QCOMPARE(fileBytesOrNull(dailyPath()), QByteArray("1001\r\n"));

    // The on-screen keypad still types.
    window().keypad->show();
    QTest::mouseClick(window().digitKeys[5], Qt::LeftButton);
    QCOMPARE(window().cardBox->gbkText(), std::string("5"));
}

void TestCardEntry::refusalHandsTheKeyboardBackToTheCardBox()
{
    state().memberList = {"1001"};
    // The refusal comes from the confirm button, which takes the focus with the click.
    enterAndConfirm("9");
    QCOMPARE(m_test->messages.shown.size(), std::size_t(1));
    // The click had moved the focus to the confirm button; without its return to the box, the next
    // swipe would type nowhere useful.
    QCOMPARE(QApplication::focusWidget(), window().cardBox);
    QVERIFY(!window().keypad->isVisible());

    // No click in between. The refused "9" has been cleared, so the box reads "1001" and not
    // "91001", and the card is let through.
    QTest::keyClicks(window().cardBox, QStringLiteral("1001"));
    QTest::keyClick(window().cardBox, Qt::Key_Return);
    QVERIFY(window().startButton->isEnabled());
}

// The tests need widgets, focus and mouse events, hence the main function with a full
// QApplication.
QTEST_MAIN(TestCardEntry)
#include "tst_cardentry.moc"
