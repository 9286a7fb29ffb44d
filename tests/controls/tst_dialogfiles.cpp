// What the real file dialogs do to the files of the folder they show, and where they keep
// their own state. The ledger's SQLite locks are POSIX record locks, which the process loses
// when any of its descriptors of the file closes: a dialog that opens a ledger file to type
// it would leave the ledger unlocked, and the next outside reader would delete its WAL.

#include "controls/filedialog.h"
#include "core/filepath.h"
#include "core/gbk.h"
#include "ledger/ledger.h"
#include "support/sqlshell.h"
#include "support/virtualclock.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace {

// The folder that stands for the user's home and configuration folder in this run: the
// program's environment points there before the application object reads it.
QTemporaryDir *fakeHome = nullptr;

enum class Kind { Chooser, SaveDialog };

// Opens the real dialog of `kind` on `folder`, lets `whileShown` look at it once it is shown,
// then cancels it. The chooser opens in the working directory, the save dialog in the
// folder of the name it proposes.
void runDialog(Kind kind, const QString &folder, const std::function<void(QFileDialog *)> &whileShown)
{
    bool answered = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll.stop();
        answered = true;
        whileShown(dialog);
        dialog->reject();
    });
    poll.start();
    if (kind == Kind::Chooser) {
        const QString before = QDir::currentPath();
        QDir::setCurrent(folder);
        raffle::QtFileDialog chooser;
        QVERIFY(!chooser.open(nullptr));
        QDir::setCurrent(before);
    } else {
        raffle::QtSaveDialog dialog;
        QVERIFY(!dialog.ask(nullptr, raffle::pathFromQt(folder + QStringLiteral("/winners.xlsx"))));
    }
    QVERIFY(answered);
}

// Waits until the dialog's file list holds the folder's entries: the model takes them in
// from its gathering thread in one batch, typing each entry as it does.
bool listed(QFileDialog *dialog, const QString &folder, int atLeast)
{
    auto *model = dialog->findChild<QFileSystemModel *>();
    return model && QTest::qWaitFor([&] { return model->rowCount(model->index(folder)) >= atLeast; }, 5000);
}

// The POSIX locks this process holds on the files, from /proc/locks: one "device:inode
// start end" per lock. The kernel writes that list while other processes take and drop
// locks, so one reading can show a lock twice or miss one; the answer is a reading that the
// next one repeats.
std::set<QByteArray> locksReadOnce(const QStringList &files)
{
    std::set<QByteArray> wanted;
    for (const QString &file : files) {
        struct stat status {};
        if (::stat(QFile::encodeName(file).constData(), &status) == 0)
            wanted.insert(QString::asprintf("%02x:%02x:%llu", major(status.st_dev), minor(status.st_dev),
                                            static_cast<unsigned long long>(status.st_ino))
                              .toLatin1());
    }
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return {};
    std::set<QByteArray> held;
    const QByteArray pid = QByteArray::number(::getpid());
    for (const QByteArray &line : locks.readAll().split('\n')) {
        // "1: POSIX  ADVISORY  WRITE 4242 08:01:131 128 128"; a waiter's line has "->".
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 8 || fields[1] != "POSIX" || fields[4] != pid || !wanted.count(fields[5]))
            continue;
        held.insert(fields[5] + ' ' + fields[6] + ' ' + fields[7]);
    }
    return held;
}

int locksHeld(const QStringList &files)
{
    std::set<QByteArray> last = locksReadOnce(files);
    for (int reading = 0; reading < 100; ++reading) {
        std::set<QByteArray> again = locksReadOnce(files);
        if (again == last)
            return static_cast<int>(again.size());
        last = std::move(again);
    }
    return -1;
}

bool setModified(const QString &path, const QDateTime &time)
{
    const timeval times[2] = {{static_cast<time_t>(time.toSecsSinceEpoch()), 0},
                              {static_cast<time_t>(time.toSecsSinceEpoch()), 0}};
    return ::utimes(QFile::encodeName(path).constData(), times) == 0;
}

// The entry's text in the column of the dialog's model (through its proxy).
QString shownText(QFileDialog *dialog, const QString &path, int column)
{
    auto *model = dialog->findChild<QFileSystemModel *>();
    QAbstractItemModel *shown = dialog->proxyModel() ? static_cast<QAbstractItemModel *>(dialog->proxyModel()) : model;
    QModelIndex index = model->index(path, column);
    if (dialog->proxyModel())
        index = dialog->proxyModel()->mapFromSource(index);
    return shown->data(index, Qt::DisplayRole).toString();
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestDialogFiles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void dialogsLeaveTheLedgersFilesAlone_data();
    void dialogsLeaveTheLedgersFilesAlone();
    void chooserTakesNoLedgerFileTypedIn_data();
    void chooserTakesNoLedgerFileTypedIn();
    void dialogsNameTypesAndDatesInChinese_data();
    void dialogsNameTypesAndDatesInChinese();
    void dialogsKeepTheirStateInTheDataFolder();

private:
    // The data folder of the run, where every dialog of the run keeps its state.
    QTemporaryDir m_data;
};

void TestDialogFiles::initTestCase()
{
    QVERIFY(m_data.isValid());
    raffle::keepDialogStateIn(raffle::pathFromQt(m_data.path()));
}

void TestDialogFiles::dialogsLeaveTheLedgersFilesAlone_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("the picture chooser keeps the ledger locked") << Kind::Chooser;
    QTest::newRow("the export's save dialog keeps the ledger locked") << Kind::SaveDialog;
}

void TestDialogFiles::dialogsLeaveTheLedgersFilesAlone()
{
    QFETCH(Kind, kind);
    QTemporaryDir data;
    QVERIFY(data.isValid());
    const QString folder = data.path();
    // A folder the dialog lists in any filter, so that the listing can be seen complete.
    QVERIFY(QDir(folder).mkdir(QStringLiteral("照片")));
    const QString db = folder + QStringLiteral("/raffle.db");
    const QStringList ledgerFiles{db, db + QStringLiteral("-wal"), db + QStringLiteral("-shm")};

    raffle::VirtualClock clock;
    const auto ledger = raffle::openSqliteLedger(raffle::pathFromQt(db), "kiosk", clock);
    raffle::LedgerSettings settings;
    settings.prizes[0].name = "电饭煲"_gbk;
    settings.prizes[0].quantity = "3";
    settings.prizes[0].stock = 3;
    ledger->recordApply(clock.localDateTime(), settings);
    QVERIFY2(ledger->problem().empty(), ledger->problem().c_str());
    for (const QString &file : ledgerFiles)
        QVERIFY2(QFile::exists(file), qPrintable(file));
    const int locked = locksHeld(ledgerFiles);
    QVERIFY2(locked > 0, "the ledger holds no lock on its files");

    bool complete = false;
    QStringList shownNames;
    runDialog(kind, folder, [&](QFileDialog *dialog) {
        // The chooser's last filter, 所有文件(*.*), lets every name through.
        dialog->selectNameFilter(dialog->nameFilters().constLast());
        complete = listed(dialog, folder, 1);
        QAbstractItemModel *shown = dialog->proxyModel();
        auto *model = dialog->findChild<QFileSystemModel *>();
        const QModelIndex root =
            shown ? dialog->proxyModel()->mapFromSource(model->index(folder)) : model->index(folder);
        if (!shown)
            shown = model;
        for (int row = 0; row < shown->rowCount(root); ++row)
            shownNames << shown->index(row, 0, root).data().toString();
    });
    QVERIFY2(complete, "the dialog never listed the folder");
    QCOMPARE(shownNames, QStringList{QStringLiteral("照片")});
    QCOMPARE(locksHeld(ledgerFiles), locked);

    // Another program reading the file now meets the kiosk's connection and leaves the WAL.
    QProcess reader;
    reader.start(raffle::testing::sqliteShellProgram(), {db, QStringLiteral("SELECT count(*) FROM applies;")});
    QVERIFY(reader.waitForFinished(10000));
    QCOMPARE(reader.exitCode(), 0);
    QCOMPARE(reader.readAllStandardOutput().trimmed(), QByteArray("1"));
    QVERIFY2(QFile::exists(ledgerFiles[1]), "the outside reader deleted the kiosk's WAL");
}

void TestDialogFiles::chooserTakesNoLedgerFileTypedIn_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("the ledger is no picture") << QStringLiteral("raffle.db");
    QTest::newRow("its WAL is no picture") << QStringLiteral("raffle.db-wal");
    QTest::newRow("its shared memory is no picture") << QStringLiteral("raffle.db-shm");
}

void TestDialogFiles::chooserTakesNoLedgerFileTypedIn()
{
    QFETCH(QString, name);
    QTemporaryDir data;
    QVERIFY(data.isValid());
    QFile file(data.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    bool answered = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll.stop();
        answered = true;
        // Typed into the name box: selectFile() leaves the box as it is once the box has the
        // keyboard, and the dialog would then refuse nothing for the wrong reason.
        if (auto *typed = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            typed->setText(file.fileName());
        else
            dialog->selectFile(file.fileName());
        static_cast<QDialog *>(dialog)->accept();
        if (dialog->isVisible())
            dialog->reject();
    });
    poll.start();
    const QString before = QDir::currentPath();
    QDir::setCurrent(data.path());
    raffle::QtFileDialog chooser;
    const bool chosen = chooser.open(nullptr);
    QDir::setCurrent(before);
    QVERIFY(answered);
    QVERIFY2(!chosen, qPrintable(raffle::qtPath(chooser.fileName())));
    QVERIFY(chooser.fileName().empty());
}

void TestDialogFiles::dialogsNameTypesAndDatesInChinese_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("in the picture chooser") << Kind::Chooser;
    QTest::newRow("in the export's save dialog") << Kind::SaveDialog;
}

void TestDialogFiles::dialogsNameTypesAndDatesInChinese()
{
    QFETCH(Kind, kind);
    QTemporaryDir data;
    QVERIFY(data.isValid());
    const QString folder = data.path();
    QVERIFY(QDir(folder).mkdir(QStringLiteral("照片")));
    const QDateTime modified(QDate(2026, 1, 2), QTime(14, 3, 27));
    struct Entry {
        QString name, type;
    };
    // Every name passes both dialogs' filters, which hide what does not match.
    const QList<Entry> files{{QStringLiteral("奖品.jpg"), QStringLiteral("JPG 文件")},
                             {QStringLiteral("名单.xlsx"), QStringLiteral("XLSX 文件")},
                             {QStringLiteral("旧名单.CSV"), QStringLiteral("CSV 文件")}};
    for (const Entry &entry : files) {
        QFile file(folder + u'/' + entry.name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(setModified(file.fileName(), modified));
    }
    QVERIFY(setModified(folder + QStringLiteral("/照片"), modified));

    // Each dialog shows the files its first filter lets through.
    const QString shownFile = kind == Kind::Chooser ? QStringLiteral("奖品.jpg") : QStringLiteral("名单.xlsx");
    struct Seen {
        QString folderType, folderDate, fileSize;
        QMap<QString, QString> types;
        int dateWidth = 0, dateNeeds = 0, typeWidth = 0, typeNeeds = 0;
        bool complete = false;
    } seen;
    runDialog(kind, folder, [&](QFileDialog *dialog) {
        seen.complete = listed(dialog, folder, 2);
        seen.folderType = shownText(dialog, folder + QStringLiteral("/照片"), 2);
        seen.folderDate = shownText(dialog, folder + QStringLiteral("/照片"), 3);
        seen.fileSize = shownText(dialog, folder + u'/' + shownFile, 1);
        for (const Entry &entry : files)
            seen.types[entry.name] = shownText(dialog, folder + u'/' + entry.name, 2);
        auto *view = dialog->findChild<QTreeView *>();
        const QFontMetrics metrics(view->font());
        seen.typeWidth = view->header()->sectionSize(2);
        seen.typeNeeds = metrics.horizontalAdvance(QStringLiteral("XLSX 文件"));
        seen.dateWidth = view->header()->sectionSize(3);
        seen.dateNeeds = metrics.horizontalAdvance(QStringLiteral("2026-01-02 14:03"));
    });
    QVERIFY2(seen.complete, "the dialog never listed the folder");
    QCOMPARE(seen.folderType, QStringLiteral("文件夹"));
    QCOMPARE(seen.folderDate, QStringLiteral("2026-01-02 14:03"));
    QCOMPARE(seen.fileSize, QStringLiteral("0 字节"));
    for (const Entry &entry : files)
        if (entry.name == shownFile)
            QCOMPARE(seen.types.value(entry.name), entry.type);
    QVERIFY2(seen.typeWidth > seen.typeNeeds, qPrintable(QStringLiteral("type column %1 px").arg(seen.typeWidth)));
    QVERIFY2(seen.dateWidth > seen.dateNeeds, qPrintable(QStringLiteral("date column %1 px").arg(seen.dateWidth)));
}

void TestDialogFiles::dialogsKeepTheirStateInTheDataFolder()
{
    runDialog(Kind::Chooser, m_data.path(), [](QFileDialog *) {});
    runDialog(Kind::SaveDialog, m_data.path(), [](QFileDialog *) {});

    QStringList written;
    QDirIterator all(fakeHome->path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                     QDirIterator::Subdirectories);
    while (all.hasNext())
        written << all.next();
    QVERIFY2(written.isEmpty(), qPrintable(written.join(u',')));
    QVERIFY(QFile::exists(m_data.filePath(QStringLiteral("QtProject.conf"))));
}

int main(int argc, char *argv[])
{
    // Qt reads where the user's settings go once, at their first use: point it at a folder
    // of the test's own before anything does.
    QTemporaryDir home;
    fakeHome = &home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/.config")));
    QApplication application(argc, argv);
    TestDialogFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dialogfiles.moc"
