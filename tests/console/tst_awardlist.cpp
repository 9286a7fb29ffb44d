// The console's list over a real ledger file: pages read as the view asks for more, in the
// order newest first, a kiosk's awards alone, the states and times as the operator reads
// them, and thumbnails only of photo files inside the data folder.
#include "console/awardlist.h"

#include "core/filepath.h"
#include "core/gbk.h"
#include "ledger/ledgerfixtures.h"
#include "support/virtualclock.h"

#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QtTest>

using namespace raffle;
using namespace raffle::testing;

class TestAwardList : public QObject {
    Q_OBJECT
private slots:
    void readsPagesNewestFirstAsTheViewAsks();
    void showsTheStateAndTheLocalTime();
    void thumbnailsOnlyPhotosInTheDataFolder_data();
    void thumbnailsOnlyPhotosInTheDataFolder();

private:
    // Puts the ledger file directly in the folder. Callers declare the folder before the ledger,
    // so the ledger is destroyed, and its file closed, before the folder is removed.
    std::unique_ptr<Ledger> open(const QTemporaryDir &folder)
    {
        return openSqliteLedger(pathFromQt(folder.filePath(QStringLiteral("raffle.db"))), "机台一"_gbk, m_clock);
    }

    // QtTest runs every test function on one object, so they share this clock. No test here
    // advances it: the times of the records are passed in with at().
    VirtualClock m_clock;
};

namespace {

// Sample settings with ample stock, so that the paging test, which spreads its landings evenly
// over four slots, does not run a prize out. quantity carries the same number as stock, as text.
LedgerSettings plenty()
{
    LedgerSettings settings = sampleSettings();
    for (Prize &prize : settings.prizes) {
        prize.stock = 1000;
        prize.quantity = "1000";
    }
    return settings;
}

} // namespace

void TestAwardList::readsPagesNewestFirstAsTheViewAsks()
{
    QTemporaryDir folder;
    std::unique_ptr<Ledger> ledger = open(folder);
    ledger->recordApply(at(9, 0), plenty());
    // One full page and a remainder, so a single fetchMore() has to finish the list.
    const int awards = AwardList::pageSize + 50;
    // Landing i comes a minute after the one before it, on slots 1, 2, 3, 4, 1 and so on, with i
    // as its card. The card text therefore tells an award's place in time: i = 0 lands at 9:01 on
    // slot 1, i = 4 at 9:05 on slot 1 again.
    for (int i = 0; i < awards; ++i)
        ledger->recordLanding(landing(at(9, 0).addSecs(60 * (i + 1)), i % 4 + 1, std::to_string(i)));

    AwardList list(*ledger, pathFromQt(folder.path()));
    // The second argument is the number of awards to list: counted by glance() here, given by hand
    // in the other calls.
    list.reload({}, ledger->glance({}, at(9, 0).date()).listed);
    QCOMPARE(list.rowCount(), AwardList::pageSize);
    QCOMPARE(list.index(0, AwardList::CardColumn).data().toString(), QString::number(awards - 1));
    QVERIFY(list.canFetchMore({}));
    list.fetchMore({});
    QCOMPARE(list.rowCount(), awards);
    QVERIFY(!list.canFetchMore({}));
    QStringList cards;
    for (int row = 0; row < list.rowCount(); ++row)
        cards << list.index(row, AwardList::CardColumn).data().toString();
    // Comparing the whole sequence also catches an award repeated, skipped or swapped where the
    // two pages meet, which the row count alone could miss.
    QStringList expected;
    for (int i = awards - 1; i >= 0; --i)
        expected << QString::number(i);
    QCOMPARE(cards, expected);

    // One kiosk's list: this file's awards are all its own, another kiosk has none.
    list.reload("机台二"_gbk, 0);
    QCOMPARE(list.rowCount(), 0);
    QVERIFY(!list.canFetchMore({}));
}

void TestAwardList::showsTheStateAndTheLocalTime()
{
    QTemporaryDir folder;
    std::unique_ptr<Ledger> ledger = open(folder);
    ledger->recordApply(at(9, 0), plenty());
    // The fourth argument of at() is finer than a second and must not show up in the time column
    // checked below.
    ledger->recordLanding(landing(at(9, 5, 7, 8), 1, "8001"));
    ledger->recordLanding(landing(at(9, 6), 2, "8002"));
    // Award 1 is the first landing, card 8001. With the newest first it stands in row 1, and the
    // untouched 8002 in row 0.
    QCOMPARE(ledger->voidAward(1, at(9, 30), "其他: 重复领取"_gbk), VoidResult::Voided);

    AwardList list(*ledger, pathFromQt(folder.path()));
    list.reload({}, 2);
    const auto cell = [&list](int row, int column) { return list.index(row, column).data().toString(); };
    QCOMPARE(cell(0, AwardList::StateColumn), QStringLiteral("已领取"));
    QCOMPARE(cell(1, AwardList::StateColumn), QStringLiteral("已撤销: 其他: 重复领取"));
    // The time as the kiosk saw it, in its own offset, without the offset.
    QCOMPARE(cell(1, AwardList::TimeColumn), QStringLiteral("2026-12-16 09:05:07"));
    QCOMPARE(cell(1, AwardList::PrizeColumn), QStringLiteral("电饭煲"));
    QCOMPARE(cell(1, AwardList::KioskColumn), QStringLiteral("机台一"));
    // Only a difference is asked for, so the colours themselves can change without breaking the
    // test.
    QVERIFY(list.index(1, AwardList::StateColumn).data(Qt::ForegroundRole) !=
            list.index(0, AwardList::StateColumn).data(Qt::ForegroundRole));
}

void TestAwardList::thumbnailsOnlyPhotosInTheDataFolder_data()
{
    QTest::addColumn<QString>("photo"); // the name the ledger keeps
    QTest::addColumn<bool>("shown");
    QTest::newRow("a photo of the folder") << QStringLiteral("okpic/9时5分7秒.jpg") << true;
    QTest::newRow("a file that is gone") << QStringLiteral("okpic/missing.jpg") << false;
    QTest::newRow("not a picture") << QStringLiteral("okpic/notes.jpg") << false;
    QTest::newRow("out of the folder") << QStringLiteral("../outside.jpg") << false;
    // The temporary folder does not exist yet when the rows are made, so %1 stands in for its path
    // until the test fills it in.
    QTest::newRow("an absolute name") << QStringLiteral("%1/outside.jpg") << false;
}

void TestAwardList::thumbnailsOnlyPhotosInTheDataFolder()
{
    QFETCH(QString, photo);
    QFETCH(bool, shown);
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("data/okpic")));
    const QString data = root.filePath(QStringLiteral("data"));
    QImage image(250, 250, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(data + QStringLiteral("/okpic/9时5分7秒.jpg"), "JPG"));
    // A real picture beside the data folder: both rows that point at it name a file that could be
    // decoded, so a missing thumbnail is due to where the file lies.
    QVERIFY(image.save(root.filePath(QStringLiteral("outside.jpg")), "JPG"));
    QFile notes(data + QStringLiteral("/okpic/notes.jpg"));
    // The name ends in .jpg but the content is text, so the extension alone must not be enough for
    // a thumbnail.
    QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write("no picture") > 0);
    notes.close();
    // Only the absolute name has the marker; arg() on a string without one would print a warning.
    if (photo.contains(QStringLiteral("%1")))
        photo = photo.arg(root.path());

    // Opened here and not through open(), because the ledger belongs in the data subfolder,
    // leaving root as the outside.
    std::unique_ptr<Ledger> ledger =
        openSqliteLedger(pathFromQt(data + QStringLiteral("/raffle.db")), "机台一"_gbk, m_clock);
    ledger->recordApply(at(9, 0), plenty());
    ledger->recordLanding(landing(at(9, 5, 7), 1));
    // recordPhoto() is given no award, so the landing has to be recorded before it. The name goes
    // in as GBK bytes.
    ledger->recordPhoto(at(9, 6), gbk::encodeEncodable(photo));

    AwardList list(*ledger, pathFromQt(data));
    list.reload({}, 1);
    // An invalid variant is how the list says that there is no thumbnail.
    const QVariant thumbnail = list.index(0, AwardList::PhotoColumn).data(Qt::DecorationRole);
    QCOMPARE(thumbnail.isValid(), shown);
    if (shown) {
        const QPixmap picture = thumbnail.value<QPixmap>();
        QVERIFY(picture.width() <= AwardList::thumbnailSize.width());
        QVERIFY(picture.height() <= AwardList::thumbnailSize.height());
    }
}

// QPixmap needs a GUI application object, which this macro creates before the tests run.
QTEST_MAIN(TestAwardList)
#include "tst_awardlist.moc"
