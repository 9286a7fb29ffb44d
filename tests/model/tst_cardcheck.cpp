// The members mode's card check against real member and daily files in a data folder:
// each verdict, what the daily file holds afterwards, and the operator's notice.
#include "model/cardcheck.h"
#include "model/memberfiles.h"
#include "model/programstate.h"

#include "core/filepath.h"
#include "core/gbk.h"
#include "support/files.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>

using namespace raffle;
using raffle::testing::readFile;
using raffle::testing::writeFile;

// Lets a verdict travel as a column value from verdicts_data() to QFETCH. The macro specializes a
// Qt template, so it has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(raffle::CardVerdict)

namespace {

// The event's shared record of cards as a row sets it: none (a kiosk alone), or one that
// answers every card the same way.
enum class Shared { None, Accepts, TakenElsewhere, Away };

} // namespace

// The enum has to be declared before this line, so the anonymous namespace closes after it and
// opens again for the constants.
Q_DECLARE_METATYPE(Shared)

namespace {

// A daily file that cannot be opened at all: a folder stands where the file belongs.
const QByteArray dailyIsAFolder = "<folder>";
// No daily file in the data folder.
const QByteArray noDailyFile = "<none>";

} // namespace

// Qt Test calls init() before each data row, so no row sees the files or the state of the row
// before it.
class TestCardCheck : public QObject {
    Q_OBJECT
private slots:
    void init();

    void verdicts_data();
    void verdicts();

private:
    // Held by pointer so that init() can replace it; the old QTemporaryDir removes its folder and
    // the files in it when it is destroyed.
    std::unique_ptr<QTemporaryDir> m_folder;
    ProgramState m_state;
};

void TestCardCheck::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_state = ProgramState{};
    // verdicts() derives both file paths from this directory, so it is set after the state is
    // reset; the other order would wipe it.
    m_state.dataDirectory = pathFromQt(m_folder->path());
}

void TestCardCheck::verdicts_data()
{
    // Each row streams its values in the order of these columns. noticeAfter says whether a notice
    // stands after the check; only the Admitted rows expect none.
    QTest::addColumn<QByteArray>("daily");
    QTest::addColumn<QByteArray>("card");
    QTest::addColumn<CardVerdict>("verdict");
    QTest::addColumn<QByteArray>("dailyAfter");
    QTest::addColumn<bool>("noticeAfter");
    QTest::addColumn<Shared>("shared");
    QTest::addColumn<bool>("sharedAsked");
    // The member file lists 1001, 1002 and 0042 (CR LF separated); a notice from an
    // earlier failed record stands before each check.
    QTest::newRow("empty card: ignored, no file touched")
        << noDailyFile << QByteArray() << CardVerdict::Empty << noDailyFile << true << Shared::None << false;
    QTest::newRow("not a member: the daily file is never opened")
        << noDailyFile << QByteArray("1003") << CardVerdict::NotMember << noDailyFile << true << Shared::None << false;
    // 100 begins both 1001 and 1002, so a search through the raw member text would find it. Whole
    // entries have to be compared.
    QTest::newRow("a prefix of a member is not a member")
        << QByteArray() << QByteArray("100") << CardVerdict::NotMember << QByteArray() << true << Shared::None << false;
    QTest::newRow("first turn: admitted and recorded, notice cleared")
        << QByteArray("1002\r\n") << QByteArray("1001") << CardVerdict::Admitted << QByteArray("1002\r\n1001\r\n")
        << false << Shared::None << false;
    // 0042 is also the last member entry and has no CR LF behind it, so an unterminated entry must
    // count as a member too.
    QTest::newRow("first turn with no daily file yet creates it")
        << noDailyFile << QByteArray("0042") << CardVerdict::Admitted << QByteArray("0042\r\n") << false << Shared::None
        << false;
    QTest::newRow("played today: turned away, nothing added")
        << QByteArray("1002\r\n1001\r\n") << QByteArray("1001") << CardVerdict::PlayedToday
        << QByteArray("1002\r\n1001\r\n") << true << Shared::None << false;
    // Split at CR LF alone, this file would give 1001 with the LF still attached, and the card
    // would pass as not yet played.
    QTest::newRow("a record ended by a bare LF counts")
        << QByteArray("1001\n") << QByteArray("1001") << CardVerdict::PlayedToday << QByteArray("1001\n") << true
        << Shared::None << false;
    // noticeAfter is true as for the other refusals, but here the notice is a new text; verdicts()
    // tells the two apart by the verdict.
    QTest::newRow("record cannot be written: turned away with a notice")
        << dailyIsAFolder << QByteArray("1001") << CardVerdict::NotRecorded << dailyIsAFolder << true << Shared::None
        << false;
    // Kiosks sharing an event: the shared record answers for a card this kiosk's file does
    // not hold, before the file records it.
    QTest::newRow("shared: accepted, then recorded here") << QByteArray() << QByteArray("1001") << CardVerdict::Admitted
                                                          << QByteArray("1001\r\n") << false << Shared::Accepts << true;
    QTest::newRow("shared: played at another kiosk today, nothing added")
        << QByteArray() << QByteArray("1001") << CardVerdict::PlayedToday << QByteArray() << true
        << Shared::TakenElsewhere << true;
    // Without an answer the card is refused, and since nothing is written it does not count as
    // played at this kiosk.
    QTest::newRow("shared: server away, turned away, nothing added")
        << QByteArray() << QByteArray("1001") << CardVerdict::NotShared << QByteArray() << true << Shared::Away << true;
    // The shared record would accept this card, so PlayedToday can come only from the kiosk's own
    // file.
    QTest::newRow("shared: played here today, the server is not asked")
        << QByteArray("1001\r\n") << QByteArray("1001") << CardVerdict::PlayedToday << QByteArray("1001\r\n") << true
        << Shared::Accepts << false;
    QTest::newRow("shared: not a member, the server is not asked")
        << noDailyFile << QByteArray("1003") << CardVerdict::NotMember << noDailyFile << true << Shared::Accepts
        << false;
}

void TestCardCheck::verdicts()
{
    QFETCH(QByteArray, daily);
    QFETCH(QByteArray, card);
    QFETCH(CardVerdict, verdict);
    QFETCH(QByteArray, dailyAfter);
    QFETCH(bool, noticeAfter);
    QFETCH(Shared, shared);
    QFETCH(bool, sharedAsked);

    const QString memberFile = qtPath(memberFilePath(m_state));
    const QString dailyFile = qtPath(dailyFilePath(m_state));
    QVERIFY(writeFile(memberFile, "1001\r\n1002\r\n0042"));
    // The two marker values choose what is set up on disk; any other value, the empty one
    // included, is written as the file's content.
    if (daily == dailyIsAFolder)
        QVERIFY(QDir().mkdir(dailyFile));
    else if (daily != noDailyFile)
        QVERIFY(writeFile(dailyFile, daily));
    OpenFiles files;
    // Closing after the load leaves no handle open, so the count of 0 further down speaks for
    // checkCard() alone.
    loadMemberList(m_state, files);
    closeAllFiles(files);
    const std::string earlierNotice = "earlier notice";
    m_state.dailyFileNotice = earlierNotice;

    std::vector<std::string> asked;
    // Stays empty for Shared::None, which is how checkCard() is told that there is no shared
    // record to ask.
    SharedCardRecord record;
    if (shared != Shared::None) {
        record = [&asked, shared](const std::string &claimed) {
            asked.push_back(claimed);
            return shared == Shared::Accepts          ? SharedCardAnswer::Accepted
                   : shared == Shared::TakenElsewhere ? SharedCardAnswer::AlreadyPlayed
                                                      : SharedCardAnswer::Unavailable;
        };
    }

    QCOMPARE(checkCard(m_state, files, card.toStdString(), record), verdict);

    // Comparing the whole list catches a second question about the same card as well as a question
    // about a wrong one.
    QCOMPARE(asked, sharedAsked ? std::vector<std::string>{card.toStdString()} : std::vector<std::string>{});
    // Only an admitted card becomes the turn's card; after every other verdict the field must be
    // empty.
    QCOMPARE(m_state.turnCard, verdict == CardVerdict::Admitted ? card.toStdString() : std::string());

    QCOMPARE(files.count(), 0); // every file closed again
    if (dailyAfter == dailyIsAFolder) {
        QVERIFY(QFileInfo(dailyFile).isDir());
    } else if (dailyAfter == noDailyFile) {
        QVERIFY(!QFileInfo::exists(dailyFile));
    } else {
        QVERIFY(QFileInfo(dailyFile).isFile());
        QCOMPARE(readFile(dailyFile), dailyAfter);
    }
    const QByteArray notice = QByteArray::fromStdString(m_state.dailyFileNotice);
    // A cleared notice must be empty, a failed record must put its own text in place, and every
    // other verdict must leave the earlier notice unchanged. For the failed record only the
    // beginning of the text is compared.
    if (!noticeAfter)
        QVERIFY2(notice.isEmpty(), notice.constData());
    else if (verdict == CardVerdict::NotRecorded)
        QVERIFY2(notice.startsWith(QByteArray::fromStdString("当天会员记录没有写入:"_gbk)), notice.constData());
    else
        QCOMPARE(notice, QByteArray::fromStdString(earlierNotice));
}

QTEST_MAIN(TestCardCheck)
#include "tst_cardcheck.moc"
