// The participation modes: the two radios, the operator's release spot, the mode taking
// effect when the settings are applied, and a mode the ledger resumes at start.
#include "support/files.h"
#include "support/kioskdriving.h"
#include "support/programtestcase.h"
#include "support/texts.h"

#include "controls/editbox.h"
#include "controls/memobox.h"
#include "controls/opaquelabel.h"
#include "controls/placement.h"
#include "controls/statepicturebutton.h"
#include "controls/transparentlabel.h"
#include "core/gbk.h"
#include "draw/prizetableview.h"
#include "draw/startbutton.h"
#include "model/memberfiles.h"
#include "participation/modes.h"

#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <memory>

using namespace raffle;
using raffle::testing::fileBytesOrNull;
using raffle::testing::onReleaseSpot;
using raffle::testing::toList;
using raffle::testing::writeFile;

// Drives the window's two mode radios, its release spot and the applying of settings, then checks
// the card entry, start button, member list and member file. The slots share window(), state() and
// m_test, and often set a starting state by hand that differs from the expected one, so that a
// handler doing nothing fails. A radio click settles the card entry, and members also reloads the
// list; applying settles the start button and the release spot. The last slot replaces m_test to
// run the program twice over one folder.
class TestModes : public testing::ProgramTestCase {
    Q_OBJECT
public:
    TestModes() : ProgramTestCase(Start::Active) {}

private slots:
    void membersRadioShowsTheEntryAndLoadsTheList_data();
    void membersRadioShowsTheEntryAndLoadsTheList();
    void everyoneRadioHidesTheEntryAndKeepsTheList();
    void releaseSpotFreesTheStartButtonWithAnEmptyBar_data();
    void releaseSpotFreesTheStartButtonWithAnEmptyBar();
    void applyingTheModeSetsStartButtonAndReleaseSpot_data();
    void applyingTheModeSetsStartButtonAndReleaseSpot();
    void aMembersModeResumedAtStartTakesCards();

private:
    bool cardEntryVisible()
    {
        return window().cardPrompt->isVisible() && window().cardBox->isVisible() &&
               window().cardConfirmButton->isVisible();
    }
    // Not the negation of cardEntryVisible(): with only some of the three widgets shown both
    // return false, so a half-switched entry fails either check.
    bool cardEntryHidden()
    {
        return window().cardPrompt->isHidden() && window().cardBox->isHidden() &&
               window().cardConfirmButton->isHidden();
    }
    // Leaves slot 0 with a name and a quantity of zero. exhaustedSlotMarked() later looks for the
    // mark in place of "prize" in the same name box.
    void prepareExhaustedSlot()
    {
        window().prizeNameBoxes[0]->setGbkText("prize");
        window().prizeQuantityBoxes[0]->setGbkText("0");
        applyPrizeForm(window(), state());
    }
    bool exhaustedSlotMarked() { return window().prizeNameBoxes[0]->gbkText() == "谢谢参与"_gbk; }
};

void TestModes::membersRadioShowsTheEntryAndLoadsTheList_data()
{
    QTest::addColumn<QByteArray>("fileBefore"); // null: no member file
    QTest::addColumn<QList<QByteArray>>("list");
    QTest::addColumn<QByteArray>("fileAfter");

    QTest::newRow("member file edited elsewhere is reloaded")
        << QByteArray("1001\r\n12\r\n") << QList<QByteArray>{"1001", "12"} << QByteArray("1001\r\n12\r\n");
    QTest::newRow("missing member file is created empty") << QByteArray() << QList<QByteArray>{} << QByteArray("");
}

void TestModes::membersRadioShowsTheEntryAndLoadsTheList()
{
    QFETCH(QByteArray, fileBefore);
    QFETCH(QList<QByteArray>, list);
    QFETCH(QByteArray, fileAfter);
    const QString path = qtPath(memberFilePath(state()));
    // isNull() rather than isEmpty(), so that a row could also start from a file that exists but
    // is empty.
    if (!fileBefore.isNull())
        QVERIFY(writeFile(path, fileBefore));
    // In neither row's expected list, so a list that was not replaced shows up, also when the
    // result should be empty.
    state().memberList = {"stale"};
    prepareExhaustedSlot();

    window().membersRadio->click();

    QVERIFY(window().membersRadio->isChecked());
    QVERIFY(cardEntryVisible());
    QCOMPARE(toList(state().memberList), list);
    QCOMPARE(fileBytesOrNull(path), fileAfter);
    // Needed beside the comparison above, because a null and an empty QByteArray compare equal and
    // a file never created would pass there.
    QVERIFY(QFile::exists(path));
    QVERIFY(exhaustedSlotMarked());
    // Only applying the settings changes these.
    QVERIFY(!window().startButton->isEnabled());
    QVERIFY(window().releaseSpot->isHidden());
}

void TestModes::everyoneRadioHidesTheEntryAndKeepsTheList()
{
    window().membersRadio->click();
    QVERIFY(cardEntryVisible());
    // Set after the members click, since that click reloads the list from the file and would
    // replace it.
    state().memberList = {"1001"};
    // Enabled by hand so that the check below notices if the everyone radio disables it.
    window().startButton->setEnabled(true);
    prepareExhaustedSlot();

    window().everyoneRadio->click();

    QVERIFY(window().everyoneRadio->isChecked());
    QVERIFY(cardEntryHidden());
    QCOMPARE(toList(state().memberList), QList<QByteArray>{"1001"});
    QVERIFY(exhaustedSlotMarked());
    QVERIFY(window().startButton->isEnabled());
    QVERIFY(window().releaseSpot->isHidden());
}

void TestModes::releaseSpotFreesTheStartButtonWithAnEmptyBar_data()
{
    QTest::addColumn<bool>("enabledBefore");

    QTest::newRow("after a launch disabled it") << false;
    QTest::newRow("already enabled stays enabled") << true;
}

void TestModes::releaseSpotFreesTheStartButtonWithAnEmptyBar()
{
    QFETCH(bool, enabledBefore);
    // Shown by hand because no mode has been applied here, and a hidden widget receives no mouse
    // events.
    window().releaseSpot->show();
    window().startButton->setEnabled(enabledBefore);
    // Differs from the 200 expected at the end, so the cover has to change for the check to pass.
    state().powerBar.coverHeight = 46;
    showPowerBar(window(), state());
    prepareExhaustedSlot();

    // Sent to the window rather than to the spot, so Qt picks the widget under the point and a
    // misplaced or covered spot fails.
    QTest::mouseDClick(window().windowHandle(), Qt::LeftButton, {}, onReleaseSpot);

    QVERIFY(window().startButton->isEnabled());
    QCOMPARE(window().powerCover->height(), 200);
    QVERIFY(exhaustedSlotMarked());
}

void TestModes::applyingTheModeSetsStartButtonAndReleaseSpot_data()
{
    QTest::addColumn<bool>("members");

    QTest::newRow("members mode waits for a card check") << true;
    QTest::newRow("everyone mode frees the button and shows the spot") << false;
}

void TestModes::applyingTheModeSetsStartButtonAndReleaseSpot()
{
    // setChecked() emits no clicked() signal, so the members row reaches applying with the card
    // entry still hidden. click() would show it and break the last check.
    QFETCH(bool, members);
    (members ? window().membersRadio : window().everyoneRadio)->setChecked(true);
    // The opposite of what the mode will set.
    window().startButton->setEnabled(members);
    window().releaseSpot->setVisible(members);

    applyParticipationMode(window(), state(), m_test->program.ledger());

    // Button and spot both start equal to `members` and must end as its negation: true goes to
    // false in the first row, false to true in the second.
    QCOMPARE(window().startButton->isEnabled(), !members);
    QCOMPARE(window().releaseSpot->isVisible(), !members);
    // The card entry belongs to the radios, not to applying.
    QVERIFY(cardEntryHidden());
}

void TestModes::aMembersModeResumedAtStartTakesCards()
{
    // A run whose last apply was in members mode, listing one card, ends.
    QTemporaryDir folder;
    m_test = testing::startIn(folder, 1);
    QVERIFY(m_test);
    testing::doubleClickAt(window(), testing::onSettingsSpot);
    window().membersRadio->click();
    // Typed after the radio click, which loads the list from the file.
    window().memberBox->setGbkText("1001");
    QTest::mouseClick(window().applyButton, Qt::LeftButton);
    // Ends the first run before the second starts, so what the second shows must come from the
    // folder and not from memory.
    m_test.reset();

    // The next start shows the mode as if the operator had chosen it.
    m_test = testing::startIn(folder, 1);
    QVERIFY(m_test);
    QVERIFY(window().membersRadio->isChecked());
    QVERIFY(cardEntryVisible());
    QCOMPARE(toList(state().memberList), QList<QByteArray>{"1001"});

    // Applied as it stands, it waits for a card, and the listed card frees the start button.
    testing::doubleClickAt(window(), testing::onSettingsSpot);
    // Checked before the click on apply, so a panel that did not open is reported here and not as
    // a wrong button state further down.
    QVERIFY(window().settingsPanel->isVisible());
    QTest::mouseClick(window().applyButton, Qt::LeftButton);
    QVERIFY(cardEntryVisible());
    // Disabled first, so the enabling below can only be owed to the typed card.
    QVERIFY(!window().startButton->isEnabled());
    testing::typeCard(window(), QStringLiteral("1001"));
    QVERIFY(window().startButton->isEnabled());
}

QTEST_MAIN(TestModes)
#include "tst_modes.moc"
