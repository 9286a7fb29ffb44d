// The operator's settings panel as the operator uses it: the hidden spot, the prize
// pictures, the clear button and apply settings, the member file shown whole, kept in a
// backup or not saved, driven through the real controls.
#include "support/files.h"
#include "support/limits.h"
#include "support/programtestcase.h"
#include "support/readonly.h"

#include "controls/editbox.h"
#include "controls/memobox.h"
#include "controls/opaquelabel.h"
#include "controls/picturebox.h"
#include "controls/statepicturebutton.h"
#include "controls/transparentlabel.h"
#include "core/clock.h"
#include "core/filepath.h"
#include "core/gbk.h"
#include "model/memberfiles.h"
#include "settings/settingspanel.h"

#include <QBuffer>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <memory>
#include <optional>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

using namespace raffle;
using namespace std::chrono_literals;
using namespace raffle::testing;

namespace {

// Window coordinates of the middle of the settings spot and of the start button.
constexpr QPoint onSettingsSpot{993 + 12, 29 + 12};
constexpr QPoint onStartButton{597, 483};
// A place on the window's own surface, away from every control.
constexpr QPoint onBackground{560, 150};

QByteArray encodedImage(const char *format, QSize size = {32, 32})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(30, 140, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray utf8(const std::string &gbkText)
{
    return gbk::decode(gbkText).toUtf8();
}

// 30,000 member lines, every third with a name, CR LF between them: above the size from
// which the member box shows a text from its bytes.
QByteArray largeMemberText()
{
    QByteArray text;
    for (int line = 0; line < 30000; ++line) {
        text += QByteArray::number(100000 + line);
        if (line % 3 == 0)
            text += QByteArray::fromStdString(" 张三"_gbk);
        text += "\r\n";
    }
    return text;
}

} // namespace

class TestSettingsPanel : public ProgramTestCase {
    Q_OBJECT
public:
    TestSettingsPanel() : ProgramTestCase(Start::Active) {}

private slots:
    void settingsSpotTogglesThePanelAndRefillsTheMemberBox();
    void openingsAndMemberClicksLeaveNoFileOpen();
    void theMemberBoxShowsTheWholeFile_data();
    void theMemberBoxShowsTheWholeFile();
    void applyKeepsTheOldFileWhenTheBoxCannotShowIt_data();
    void applyKeepsTheOldFileWhenTheBoxCannotShowIt();
    void aLargeMemberFileGoesThroughThePanelByteForByte_data();
    void aLargeMemberFileGoesThroughThePanelByteForByte();
    void aLargeMemberTextEditedInThePanelIsSaved();
    void aMemberFileOfOneLongLineGoesThroughThePanelByteForByte_data();
    void aMemberFileOfOneLongLineGoesThroughThePanelByteForByte();
    void theMembersClickReadsAFileChangedBehindThePanel();
    void aMemberListThatCannotBeSavedKeepsThePanelOpen_data();
    void aMemberListThatCannotBeSavedKeepsThePanelOpen();
    void closingThePanelAppliesNothing();
    void hintFollowsThePanelPictures();
    void choosingAPicture_data();
    void choosingAPicture();
    void badPicturesAreStoredAndNothingBreaks_data();
    void badPicturesAreStoredAndNothingBreaks();
    void slotPicturesPairWithTheirLegendPictures_data();
    void slotPicturesPairWithTheirLegendPictures();
    void applyCopiesTheSettingsIntoTheRaffle_data();
    void applyCopiesTheSettingsIntoTheRaffle();
    void applyFollowsTheParticipationMode_data();
    void applyFollowsTheParticipationMode();
    void applyWithAnEmptyMemberBoxWritesAnEmptyFile();
    void applyLeavesQuantitiesMarksAndDailyFileAlone();
    void aStrayKeyOnThePublicScreenAppliesNothing();
    void clearDeletesTheDailyFileAndShowsCleared_data();
    void clearDeletesTheDailyFileAndShowsCleared();
    void aClickDuringTheClearWaitRunsAgainInside();

private:
    QString memberFile() { return qtPath(memberFilePath(state())); }
    QString dailyFile() { return qtPath(dailyFilePath(state())); }
    QString folderFile(const QString &name) { return m_test->programFolder.filePath(name); }
    void doubleClickAt(QPoint windowPos) { QTest::mouseDClick(window().windowHandle(), Qt::LeftButton, {}, windowPos); }
    void toggleWithTheSpot() { doubleClickAt(onSettingsSpot); }
    void doubleClickPanelPicture(int slot)
    {
        PictureBox *box = window().settingsPictures[slot - 1];
        doubleClickAt(box->mapTo(&window(), box->rect().center()));
    }
    // The chooser answers with this path, confirmed; an empty path answers as a cancel.
    void chooserAnswers(const QString &path)
    {
        m_test->pictureChooser.answer = [path](FakeFileDialog &dialog) {
            if (path.isEmpty())
                return false;
            dialog.setFileName(pathFromQt(path));
            return true;
        };
    }
    void choosePicture(int slot, const QByteArray &bytes)
    {
        const QString path = folderFile(QStringLiteral("slot%1.jpg").arg(slot));
        QVERIFY(writeFile(path, bytes));
        chooserAnswers(path);
        doubleClickPanelPicture(slot);
    }
    void clickApply() { QTest::mouseClick(window().applyButton, Qt::LeftButton); }
    QString text(const QPushButton *button) { return button->text(); }
};

void TestSettingsPanel::settingsSpotTogglesThePanelAndRefillsTheMemberBox()
{
    QVERIFY(window().settingsPanel->isHidden());
    QVERIFY(!QFile::exists(memberFile()));

    toggleWithTheSpot();
    QVERIFY(window().settingsPanel->isVisible());
    // A missing member file is created empty on the first opening.
    QCOMPARE(fileBytes(memberFile()), QByteArray(""));
    QCOMPARE(window().memberBox->gbkText(), std::string());

    toggleWithTheSpot();
    QVERIFY(window().settingsPanel->isHidden());

    // The file edited elsewhere, and member lines typed but never applied: the next
    // opening shows the file.
    QVERIFY(writeFile(memberFile(), "1001\r\n\xc4\xe3\xba\xc3\r\n"));
    window().memberBox->setGbkText("typed but not applied");
    toggleWithTheSpot();
    QVERIFY(window().settingsPanel->isVisible());
    QCOMPARE(window().memberBox->gbkText(), std::string("1001\r\n\xc4\xe3\xba\xc3\r\n"));
}

void TestSettingsPanel::openingsAndMemberClicksLeaveNoFileOpen()
{
    QVERIFY(writeFile(memberFile(), "1001\r\n"));
    OpenFiles &files = m_test->program.openFiles();
    {
#ifdef _WIN32
        // Windows limits no process's files: a file left open by each opening shows as
        // thousands of handles more at the end.
        DWORD handlesBefore = 0;
        QVERIFY(::GetProcessHandleCount(::GetCurrentProcess(), &handlesBefore));
        const auto handlesLeft = [&] {
            DWORD handles = 0;
            ::GetProcessHandleCount(::GetCurrentProcess(), &handles);
            return handles < handlesBefore + 64;
        };
#else
        // Far fewer files than openings: a file left open by each one would run out.
        const ResourceLimit fewFiles(RLIMIT_NOFILE, 64);
        QVERIFY(fewFiles.active());
#endif
        for (int opening = 0; opening < 2000; ++opening) {
            toggleSettingsPanel(window(), state(), files, m_test->program.ledger());
            window().membersRadio->click();
            toggleSettingsPanel(window(), state(), files, m_test->program.ledger());
        }
        toggleSettingsPanel(window(), state(), files, m_test->program.ledger());
        QCOMPARE(window().memberBox->gbkText(), std::string("1001\r\n"));
        QCOMPARE(state().memberList, std::vector<std::string>{"1001"});
        QCOMPARE(files.count(), 0);
#ifdef _WIN32
        QVERIFY(handlesLeft());
#endif
        window().memberBox->setGbkText("1002\r\n");
        clickApply();
    }
    QCOMPARE(fileBytes(memberFile()), QByteArray("1002\r\n"));
}

void TestSettingsPanel::theMemberBoxShowsTheWholeFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("shown");

    // clang-format off
    QTest::newRow("past a NUL byte")
        << raw("100001\r\n100002\r\n\0\r\n100003\r\n100004")
        << QStringLiteral("100001\n100002\n") + QChar(0) + QStringLiteral("\n100003\n100004");
    QTest::newRow("past a 0x1A byte") << raw("1001\r\n\x1A" "1002") << QStringLiteral("1001\n\x1A" "1002");
    QTest::newRow("a byte that is not GBK as a replacement character")
        << raw("1000\xFF" "2") << QStringLiteral("1000\uFFFD" "2");
    QTest::newRow("UTF-16 LE with a byte-order mark")
        << raw("\xFF\xFE" "1\0" "0\0" "\r\0\n\0" "2\0" "0\0") << QStringLiteral("10\n20");
    // clang-format on
    QTest::newRow("UTF-8 with a byte-order mark")
        << QByteArray("\xEF\xBB\xBF") + QStringLiteral("张三\r\n10").toUtf8() << QStringLiteral("张三\n10");
}

void TestSettingsPanel::theMemberBoxShowsTheWholeFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, shown);
    QVERIFY(writeFile(memberFile(), content));
    toggleWithTheSpot();
    QCOMPARE(window().memberBox->toPlainText(), shown);
    QCOMPARE(fileBytes(memberFile()), content); // opening changes nothing
}

void TestSettingsPanel::applyKeepsTheOldFileWhenTheBoxCannotShowIt_data()
{
    QTest::addColumn<QByteArray>("content");   // the member file when the panel opens
    QTest::addColumn<QByteArray>("meanwhile"); // written by another program before the apply; null: nothing
    QTest::addColumn<QByteArray>("saved");     // the member file after applying the box unedited
    QTest::addColumn<bool>("backup");

    QTest::newRow("a file shown whole needs no backup")
        << raw("1001\r\n1002") << QByteArray() << raw("1001\r\n1002") << false;
    QTest::newRow("a NUL byte is written back as it was")
        << raw("100001\r\n100002\r\n\0\r\n100003\r\n100004") << QByteArray()
        << raw("100001\r\n100002\r\n\0\r\n100003\r\n100004") << false;
    // clang-format off
    QTest::newRow("a byte that is not GBK is kept in a backup")
        << raw("1000\xFF" "2") << QByteArray() << raw("10002") << true;
    QTest::newRow("a UTF-16 file is kept in a backup and saved as GBK")
        << raw("\xFF\xFE" "1\0" "0\0" "\r\0\n\0" "2\0" "0\0") << QByteArray() << raw("10\r\n20") << true;
    // clang-format on
    QTest::newRow("a UTF-8 file is kept in a backup and saved as GBK")
        << QByteArray("\xEF\xBB\xBF") + QStringLiteral("张三\r\n10").toUtf8() << QByteArray()
        << QByteArray::fromStdString("张三\r\n10"_gbk) << true;
    QTest::newRow("a file changed after the opening is kept in a backup")
        << raw("1001\r\n") << raw("1001\r\n1002\r\n") << raw("1001\r\n") << true;
}

void TestSettingsPanel::applyKeepsTheOldFileWhenTheBoxCannotShowIt()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, meanwhile);
    QFETCH(QByteArray, saved);
    QFETCH(bool, backup);
    QVERIFY(writeFile(memberFile(), content));
    auto *notice = window().findChild<OpaqueLabel *>(QStringLiteral("文件提示"));
    QVERIFY(notice);

    toggleWithTheSpot();
    // Told at the opening already when the box cannot show the file as it is.
    QCOMPARE(!notice->isHidden(), backup && meanwhile.isNull());
    if (!meanwhile.isNull())
        QVERIFY(writeFile(memberFile(), meanwhile));
    const QByteArray replaced = meanwhile.isNull() ? content : meanwhile;
    const QString backupName = QStringLiteral("会员资料.txt.%1.bak")
                                   .arg(m_test->clock.localDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    clickApply();

    QVERIFY(window().settingsPanel->isHidden());
    QCOMPARE(fileBytes(memberFile()), saved);
    const QStringList backups = QDir(m_test->programFolder.path()).entryList({QStringLiteral("*.bak")}, QDir::Files);
    QCOMPARE(backups, backup ? QStringList{backupName} : QStringList{});
    if (backup) {
        QCOMPARE(fileBytes(folderFile(backupName)), replaced);
        QCOMPARE(gbk::decode(notice->caption()), QStringLiteral("原文件已备份为 ") + backupName);
    }
    QCOMPARE(!notice->isHidden(), backup);

    // The next apply finds the file as the box left it: nothing more to keep.
    toggleWithTheSpot();
    clickApply();
    QCOMPARE(fileBytes(memberFile()), saved);
    QCOMPARE(QDir(m_test->programFolder.path()).entryList({QStringLiteral("*.bak")}, QDir::Files).size(),
             backups.size());
}

void TestSettingsPanel::aLargeMemberFileGoesThroughThePanelByteForByte_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("fromBytes"); // the box shows the text from its bytes
    QTest::addColumn<int>("cards");      // in the member list, as the file has them
    QTest::addColumn<QByteArray>("saved");

    const QByteArray text = largeMemberText();
    QTest::newRow("CR LF lines with names") << text << true << 30000 << text;
    QTest::newRow("no line end after the last card") << text.chopped(2) << true << 30000 << text.chopped(2);
    // The box cannot show these bytes whole: the old file is kept in a backup.
    QTest::newRow("a byte that is not GBK") << text + "\xFF" << false << 30001 << text;
    QTest::newRow("a bare LF") << text + "1\n2" << false << 30001 << text + "1\r\n2";
}

// The opening, the click on 会员 and an apply of the unedited box: the file keeps its bytes
// and every card is a member.
void TestSettingsPanel::aLargeMemberFileGoesThroughThePanelByteForByte()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, fromBytes);
    QFETCH(int, cards);
    QFETCH(QByteArray, saved);
    QVERIFY(writeFile(memberFile(), content));

    toggleWithTheSpot();
    QCOMPARE(window().memberBox->showsBytes(), fromBytes);
    QCOMPARE(window().fileNotice->isVisible(), !fromBytes);
    window().membersRadio->click();
    QCOMPARE(state().memberList.size(), std::size_t(cards));
    QVERIFY(isMember(state(), "100001"));
    QVERIFY(isMember(state(), "100000 张三"_gbk));
    QVERIFY(!isMember(state(), "100000"));
    clickApply();

    QVERIFY(window().settingsPanel->isHidden());
    QVERIFY(fileBytes(memberFile()) == saved);
    const QStringList backups = QDir(m_test->programFolder.path()).entryList({QStringLiteral("*.bak")}, QDir::Files);
    QCOMPARE(backups.size(), fromBytes ? 0 : 1);
    if (!fromBytes)
        QVERIFY(fileBytes(folderFile(backups.first())) == content);
    QVERIFY(isMember(state(), "129999"));
}

void TestSettingsPanel::aLargeMemberTextEditedInThePanelIsSaved()
{
    const QByteArray text = largeMemberText();
    QVERIFY(writeFile(memberFile(), text));
    toggleWithTheSpot();
    QVERIFY(window().memberBox->showsBytes());

    window().memberBox->setFocus();
    QTest::keyClicks(window().memberBox, QStringLiteral("77"));
    QTest::keyClick(window().memberBox, Qt::Key_Return);
    QVERIFY(!window().memberBox->showsBytes());
    clickApply();

    QVERIFY(fileBytes(memberFile()) == "77\r\n" + text);
    QVERIFY(isMember(state(), "77"));
    QVERIFY(isMember(state(), "129999"));
    // The next opening shows the saved text from its bytes again.
    toggleWithTheSpot();
    QVERIFY(window().memberBox->showsBytes());
    QVERIFY(window().memberBox->gbkText() == "77\r\n" + text.toStdString());
}

void TestSettingsPanel::aMemberFileOfOneLongLineGoesThroughThePanelByteForByte_data()
{
    QTest::addColumn<QByteArray>("content");

    QByteArray cards;
    for (int card = 100000000; cards.size() < 200 * 1024; ++card)
        cards += QByteArray::number(card) + ",";
    QTest::newRow("200 KB of comma-separated cards on one line") << cards;
    QTest::newRow("the same line with a line end") << cards + "\r\n";
    QTest::newRow("the line between cards") << "1001\r\n" + cards + "\r\n1002\r\n";
}

// Another program may write the card list on one line: the box shows it from its bytes and
// an apply of the unedited box writes them back as they were.
void TestSettingsPanel::aMemberFileOfOneLongLineGoesThroughThePanelByteForByte()
{
    QFETCH(QByteArray, content);
    QVERIFY(writeFile(memberFile(), content));

    toggleWithTheSpot();
    QVERIFY(window().memberBox->showsBytes());
    QVERIFY(!window().fileNotice->isVisible());
    QVERIFY(window().memberBox->gbkText() == content.toStdString());
    clickApply();

    QVERIFY(window().settingsPanel->isHidden());
    QVERIFY(fileBytes(memberFile()) == content);
    QVERIFY(QDir(m_test->programFolder.path()).entryList({QStringLiteral("*.bak")}, QDir::Files).isEmpty());
}

// The opening indexes the file it read; a file another program rewrote meanwhile is read
// as it is now.
void TestSettingsPanel::theMembersClickReadsAFileChangedBehindThePanel()
{
    QVERIFY(writeFile(memberFile(), "1001\r\n"));
    toggleWithTheSpot();
    QVERIFY(writeFile(memberFile(), "1002\r\n"));

    window().membersRadio->click();
    QCOMPARE(state().memberList, std::vector<std::string>{"1002"});
    QVERIFY(writeFile(memberFile(), "1001\r\n"));
    window().membersRadio->click();
    QCOMPARE(state().memberList, std::vector<std::string>{"1001"});

    toggleWithTheSpot();
    QVERIFY(state().preparedMemberList.empty()); // the panel's list goes with the panel
}

void TestSettingsPanel::aMemberListThatCannotBeSavedKeepsThePanelOpen_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("why");

    // clang-format off
    QTest::newRow("a full disk") << "full disk" << "文件超出大小限制";
    QTest::newRow("a read-only folder") << "read-only folder" << "没有写入权限";
    QTest::newRow("a folder in place of the file") << "folder" << "同名的文件夹占着文件名";
    // clang-format on
}

void TestSettingsPanel::aMemberListThatCannotBeSavedKeepsThePanelOpen()
{
    QFETCH(QString, obstacle);
    QFETCH(QString, why);
    const QByteArray old = obstacle == "folder" ? QByteArray() : QByteArray("1001\r\n");
    if (old.isNull())
        QVERIFY(QDir().mkdir(memberFile()));
    else
        QVERIFY(writeFile(memberFile(), old));
    toggleWithTheSpot();
    const std::string edited = "1001\r\n1002\r\n";
    window().memberBox->setGbkText(edited);
    {
        std::optional<FileSizeLimit> fullSoon;
        std::optional<WriteProtection> readOnly;
        if (obstacle == "full disk")
            RAFFLE_REQUIRE_FILE_SIZE_LIMIT(fullSoon.emplace(4));
        if (obstacle == "read-only folder" &&
            !readOnly.emplace(QStringList{m_test->programFolder.path()}, QStringList{memberFile()}).active())
            QSKIP("the folder cannot be made read-only for this test");
        clickApply();
    }
    // Nothing lost: the old file as it was, the edits still in the box and the reason shown.
    QVERIFY(window().settingsPanel->isVisible());
    QCOMPARE(window().memberBox->gbkText(), edited);
    if (old.isNull())
        QVERIFY(QFileInfo(memberFile()).isDir());
    else
        QCOMPARE(fileBytes(memberFile()), old);
    QVERIFY(window().fileNotice->isVisible());
    QCOMPARE(gbk::decode(window().fileNotice->caption()), QStringLiteral("会员资料没有保存:") + why);

    if (old.isNull())
        QVERIFY(QDir().rmdir(memberFile()));
    clickApply();
    QVERIFY(window().settingsPanel->isHidden());
    QCOMPARE(fileBytes(memberFile()), QByteArray::fromStdString(edited));
    QVERIFY(window().fileNotice->isHidden());
}

void TestSettingsPanel::closingThePanelAppliesNothing()
{
    toggleWithTheSpot();
    const std::string legendBefore = window().legendNames[0]->caption();
    window().prizeNameBoxes[0]->setGbkText("new name");
    window().prizeQuantityBoxes[0]->setGbkText("7");
    window().sloganBox->setGbkText("slogan");
    window().memberBox->setGbkText("42");
    window().membersRadio->click();

    toggleWithTheSpot();

    QVERIFY(window().settingsPanel->isHidden());
    QCOMPARE(window().prizeNameBoxes[0]->gbkText(), std::string("new name"));
    QCOMPARE(window().prizeQuantityBoxes[0]->gbkText(), std::string("7"));
    QCOMPARE(window().legendNames[0]->caption(), legendBefore);
    QCOMPARE(stockOf(state().prizes), (std::array<std::int32_t, 4>{0, 0, 0, 0}));
    QCOMPARE(fileBytes(memberFile()), QByteArray(""));
    QVERIFY(!window().startButton->isEnabled());
    QVERIFY(window().bannerLabel->caption().find("slogan") == std::string::npos);
}

void TestSettingsPanel::hintFollowsThePanelPictures()
{
    QVERIFY(window().pictureHint->isHidden());
    toggleWithTheSpot();
    QVERIFY(window().pictureHint->isVisible());

    choosePicture(3, encodedImage("jpeg"));
    // The hint is only looked at on a toggle: closing with a picture hides it.
    QVERIFY(window().pictureHint->isVisible());
    toggleWithTheSpot();
    QVERIFY(window().pictureHint->isHidden());
    toggleWithTheSpot();
    QVERIFY(window().pictureHint->isHidden());

    // Cancelling the chooser takes the only picture away again.
    chooserAnswers({});
    doubleClickPanelPicture(3);
    toggleWithTheSpot();
    toggleWithTheSpot();
    QVERIFY(window().pictureHint->isVisible());
}

void TestSettingsPanel::choosingAPicture_data()
{
    QTest::addColumn<QString>("answer"); // a file name in the program folder or absolute, "" = cancel
    QTest::addColumn<QByteArray>("expected");

    const QByteArray jpeg = encodedImage("jpeg");
    QTest::newRow("confirmed jpeg is given to both boxes") << "prize.jpg" << jpeg;
    QTest::newRow("cancel clears both boxes") << "" << QByteArray();
    QTest::newRow("missing file clears both boxes") << "missing.jpg" << QByteArray();
    QTest::newRow("a folder cannot be read and clears both") << "folder" << QByteArray();
    // Only regular files up to 32 MB are pictures: a pipe would wait for a writer forever,
    // a device never ends, and a huge file would stay in memory for the whole run.
    QTest::newRow("a FIFO is no picture and clears both") << "pipe.jpg" << QByteArray();
    QTest::newRow("a device is no picture and clears both") << "/dev/zero" << QByteArray();
    QTest::newRow("a file over 32 MB clears both") << "huge.jpg" << QByteArray();
    QTest::newRow("chinese file name") << "奖品.jpg" << jpeg;
    QTest::newRow("a file name GBK cannot spell") << "사진.jpg" << jpeg;
}

void TestSettingsPanel::choosingAPicture()
{
    QFETCH(QString, answer);
    QFETCH(QByteArray, expected);
    QVERIFY(writeFile(folderFile(QStringLiteral("prize.jpg")), encodedImage("jpeg")));
    QVERIFY(writeFile(folderFile(QStringLiteral("奖品.jpg")), encodedImage("jpeg")));
    QVERIFY(writeFile(folderFile(QStringLiteral("사진.jpg")), encodedImage("jpeg")));
    QVERIFY(QDir(m_test->programFolder.path()).mkdir(QStringLiteral("folder")));
#ifdef _WIN32
    if (answer == QLatin1String("pipe.jpg"))
        QSKIP("a FIFO in a folder is POSIX's own: Windows's pipes have no place among the files");
#else
    QCOMPARE(::mkfifo(QFile::encodeName(folderFile(QStringLiteral("pipe.jpg"))).constData(), 0600), 0);
#endif
    QFile huge(folderFile(QStringLiteral("huge.jpg")));
    // Sparse: one byte over the limit costs no disk space.
    QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(32 * 1024 * 1024 + 1));
    huge.close();
    toggleWithTheSpot();
    // An earlier picture in the slot, so that clearing shows.
    window().settingsPictures[0]->setPicture("old");
    window().legendPictures[0]->setPicture("old");

    chooserAnswers(answer.isEmpty() || QDir::isAbsolutePath(answer) ? answer : folderFile(answer));
    doubleClickPanelPicture(1);

    QCOMPARE(m_test->pictureChooser.opened, 1);
    QCOMPARE(window().settingsPictures[0]->picture(), expected);
    QCOMPARE(window().legendPictures[0]->picture(), expected);
    // The next chooser starts without a name, so a later cancel reads nothing.
    QVERIFY(m_test->pictureChooser.fileName().empty());
    // The legend's visibility waits for apply settings.
    QVERIFY(window().legendPictures[0]->isHidden());
}

void TestSettingsPanel::badPicturesAreStoredAndNothingBreaks_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray jpeg = encodedImage("jpeg", {64, 64});
    QTest::newRow("not a picture") << QByteArray("MZ\x90\x00 an executable", 17);
    QTest::newRow("truncated jpeg") << jpeg.left(jpeg.size() / 2);
    // A bitmap header announcing 60000 x 60000 pixels of 24 bits: over the image
    // allocation limit, so it is never allocated.
    QByteArray huge = QByteArray::fromHex("424d36000000000000003600000028000000"
                                          "60ea000060ea00000100180000000000000000000000000000000000000000000000");
    huge.append(QByteArray(64, '\x7f'));
    QTest::newRow("huge bitmap") << huge;
    QTest::newRow("animated gif") << QByteArray::fromBase64(
        "R0lGODlhAgACAPEAAP8AAAAA/wAAAAAAACH/C05FVFNDQVBFMi4wAwEAAAAh+QQACgAAACwAAAAAAgACAAACAoRRA"
        "AAh+QQACgAAACwAAAAAAgACAIEAAP8AAAAAAAAAAAAAAgKEUQA7");
}

void TestSettingsPanel::badPicturesAreStoredAndNothingBreaks()
{
    QFETCH(QByteArray, bytes);
    toggleWithTheSpot();
    choosePicture(2, bytes);
    clickApply();

    QCOMPARE(window().settingsPictures[1]->picture(), bytes);
    QCOMPARE(window().legendPictures[1]->picture(), bytes);
    // Stored bytes count as a picture whether or not they decode.
    QVERIFY(window().legendPictures[1]->isVisible());
    toggleWithTheSpot();
    QVERIFY(window().pictureHint->isHidden());
    // Painting both boxes decodes the bytes as far as they go.
    QVERIFY(!window().grab().isNull());
}

void TestSettingsPanel::slotPicturesPairWithTheirLegendPictures_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("panelBox");
    QTest::addColumn<QString>("legendBox");

    // clang-format off
    QTest::newRow("slot 1, legend upper left") << 1 << "图片框2" << "图片框6";
    QTest::newRow("slot 2, legend lower left") << 2 << "图片框3" << "图片框9";
    QTest::newRow("slot 3, legend upper right") << 3 << "图片框4" << "图片框7";
    QTest::newRow("slot 4, legend lower right") << 4 << "图片框5" << "图片框8";
    // clang-format on
}

void TestSettingsPanel::slotPicturesPairWithTheirLegendPictures()
{
    QFETCH(int, slot);
    QFETCH(QString, panelBox);
    QFETCH(QString, legendBox);
    auto *panel = window().findChild<PictureBox *>(panelBox);
    auto *legend = window().findChild<PictureBox *>(legendBox);
    QVERIFY(panel && legend);
    const QByteArray picture = encodedImage("png");

    toggleWithTheSpot();
    choosePicture(slot, picture);
    QCOMPARE(panel->picture(), picture);
    QCOMPARE(legend->picture(), picture);
    QVERIFY(legend->isHidden());

    clickApply();
    QVERIFY(legend->isVisible());
    for (PictureBox *other : window().legendPictures)
        if (other != legend)
            QVERIFY2(other->isHidden(), qPrintable(other->objectName()));

    // Cancelling takes it away; the next apply hides the legend picture.
    toggleWithTheSpot();
    chooserAnswers({});
    doubleClickPanelPicture(slot);
    QVERIFY(!legend->hasPicture());
    QVERIFY(legend->isVisible());
    clickApply();
    QVERIFY(legend->isHidden());
}

void TestSettingsPanel::applyCopiesTheSettingsIntoTheRaffle_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("quantities");
    QTest::addColumn<QList<int>>("stock");

    QTest::newRow("start-up values") << QStringList{"钻石会员", "上网费30元", "上网费5元", "香浓咖啡"}
                                     << QStringList{"1", "1", "1", "1"} << QList<int>{1, 1, 1, 1};
    QTest::newRow("full-width digits, lone minus, too long, empty")
        << QStringList{"", "奖", "x", "y"} << QStringList{"１２", "-", "99999999999", ""}
        << QList<int>{12, 0, 1215752191, 0};
    QTest::newRow("leading number of a text, negative, decimal")
        << QStringList{"a", "b", "c", "d"} << QStringList{"3个", "-2", "2.9", "个3"} << QList<int>{3, -2, 2, 0};
}

void TestSettingsPanel::applyCopiesTheSettingsIntoTheRaffle()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, quantities);
    QFETCH(QList<int>, stock);
    QVERIFY(writeFile(memberFile(), "old\r\n"));
    toggleWithTheSpot();
    for (int i = 0; i < 4; ++i) {
        window().prizeNameBoxes[i]->setGbkText(*gbk::encode(names[i]));
        window().prizeQuantityBoxes[i]->setGbkText(*gbk::encode(quantities[i]));
    }
    window().sloganBox->setGbkText("欢迎光临"_gbk);
    window().memberBox->setGbkText("1001\r\n2002");

    clickApply();

    QVERIFY(window().settingsPanel->isHidden());
    const std::string banner = window().bannerLabel->caption();
    QCOMPARE(utf8(banner.substr(0, 8)), QByteArray("欢迎光临"));
    QCOMPARE(banner.substr(8), state().bannerSuffix);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(gbk::decode(window().legendNames[i]->caption()), names[i]);
        QCOMPARE(state().prizes[i].stock, stock[i]);
    }
    QCOMPARE(fileBytes(memberFile()), QByteArray("1001\r\n2002"));
    QCOMPARE(state().memberList, (std::vector<std::string>{"1001", "2002"}));
    QVERIFY(window().startButton->isEnabled());
}

void TestSettingsPanel::applyFollowsTheParticipationMode_data()
{
    QTest::addColumn<bool>("members");
    QTest::newRow("everyone: start button free, release spot shown") << false;
    QTest::newRow("members: start button waits for a card, no release spot") << true;
}

void TestSettingsPanel::applyFollowsTheParticipationMode()
{
    QFETCH(bool, members);
    toggleWithTheSpot();
    (members ? window().membersRadio : window().everyoneRadio)->click();
    clickApply();
    QCOMPARE(window().startButton->isEnabled(), !members);
    QCOMPARE(window().releaseSpot->isVisible(), !members);
    QCOMPARE(window().cardBox->isVisible(), members);
}

void TestSettingsPanel::applyWithAnEmptyMemberBoxWritesAnEmptyFile()
{
    QVERIFY(writeFile(memberFile(), "1001\r\n"));
    toggleWithTheSpot();
    window().memberBox->setGbkText({});
    clickApply();
    QCOMPARE(fileBytes(memberFile()), QByteArray(""));
    QVERIFY(state().memberList.empty());
}

void TestSettingsPanel::applyLeavesQuantitiesMarksAndDailyFileAlone()
{
    QVERIFY(writeFile(dailyFile(), "1001\r\n"));
    toggleWithTheSpot();
    window().prizeNameBoxes[2]->setGbkText("gone");
    window().prizeQuantityBoxes[2]->setGbkText("0");
    clickApply();
    // Used-up slots are marked by the release spot, not here.
    QCOMPARE(window().prizeNameBoxes[2]->gbkText(), std::string("gone"));
    QCOMPARE(window().legendNames[2]->caption(), std::string("gone"));
    QCOMPARE(window().prizeQuantityBoxes[2]->gbkText(), std::string("0"));
    QCOMPARE(state().prizes[2].stock, 0);
    QCOMPARE(fileBytes(dailyFile()), QByteArray("1001\r\n"));
}

void TestSettingsPanel::aStrayKeyOnThePublicScreenAppliesNothing()
{
    QVERIFY(writeFile(memberFile(), "1001\r\n"));
    // The mouse over the start button, then over the background: the power bar hands the
    // focus to the hidden apply button.
    QTest::mouseMove(window().windowHandle(), onStartButton);
    QTest::mouseMove(window().windowHandle(), onBackground);
    QCOMPARE(window().focusWidget(), window().applyButton);
    QTest::keyClick(window().windowHandle(), Qt::Key_Space);
    QTest::keyClick(window().windowHandle(), Qt::Key_Return);

    QCOMPARE(fileBytes(memberFile()), QByteArray("1001\r\n"));
    QCOMPARE(stockOf(state().prizes), (std::array<std::int32_t, 4>{0, 0, 0, 0}));
    QVERIFY(!window().startButton->isEnabled());
}

void TestSettingsPanel::clearDeletesTheDailyFileAndShowsCleared_data()
{
    QTest::addColumn<bool>("dailyFileExists");
    QTest::newRow("daily file deleted") << true;
    QTest::newRow("no daily file is no error") << false;
}

void TestSettingsPanel::clearDeletesTheDailyFileAndShowsCleared()
{
    QFETCH(bool, dailyFileExists);
    if (dailyFileExists)
        QVERIFY(writeFile(dailyFile(), "1001\r\n"));
    toggleWithTheSpot();
    QPushButton *button = window().clearRecordButton;

    // Look at the caption from inside the wait, as the screen shows it.
    QStringList seen;
    const Clock::time_point clicked = m_test->clock.now();
    std::unique_ptr<Timer> watcher = m_test->clock.createTimer([&] { seen << text(button); });
    watcher->setPeriod(250ms);
    QTest::mouseClick(button, Qt::LeftButton);
    watcher->setPeriod(0ms);

    QVERIFY(!QFile::exists(dailyFile()));
    QCOMPARE(seen, (QStringList{"已清空", "已清空", "已清空", "已清空"}));
    QCOMPARE(m_test->clock.now() - clicked, 1000ms);
    QCOMPARE(text(button), QStringLiteral("清空中奖记录"));
}

void TestSettingsPanel::aClickDuringTheClearWaitRunsAgainInside()
{
    toggleWithTheSpot();
    QPushButton *button = window().clearRecordButton;
    bool clickedAgain = false;
    QString captionAfterInnerClick;
    std::unique_ptr<Timer> operatorHand = m_test->clock.createTimer([&] {
        if (clickedAgain)
            return;
        clickedAgain = true;
        // A new daily record written in between goes too.
        QVERIFY(writeFile(dailyFile(), "2002\r\n"));
        QTest::mouseClick(button, Qt::LeftButton);
        captionAfterInnerClick = text(button);
    });
    operatorHand->setPeriod(400ms);
    const Clock::time_point clicked = m_test->clock.now();
    QTest::mouseClick(button, Qt::LeftButton);
    operatorHand->setPeriod(0ms);

    QVERIFY(clickedAgain);
    QVERIFY(!QFile::exists(dailyFile()));
    // The inner run ends first and restores the caption while the outer one still waits.
    QCOMPARE(captionAfterInnerClick, QStringLiteral("清空中奖记录"));
    QCOMPARE(m_test->clock.now() - clicked, 1400ms);
    QCOMPARE(text(button), QStringLiteral("清空中奖记录"));
}

QTEST_MAIN(TestSettingsPanel)
#include "tst_settingspanel.moc"
