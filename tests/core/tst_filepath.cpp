/*
 * Checks the conversions between Qt's file names and std::filesystem::path. Each data row sends a
 * name through pathFromQt() and back through qtPath(), whole and as its last component, and then
 * converts the expected form to see that it gives an equal path. A separate test joins a Qt folder
 * and a GBK name with the path's own operator and reads the result back. The rows differ by system
 * because a backslash separates folders only on Windows.
 */
#include "core/filepath.h"
#include "core/gbk.h"

#include <QtTest>

using namespace raffle;

// Paths cross between std::filesystem, which holds the system's own form, and Qt, which names
// files with '/' on every system: names compared with Qt's, or shown, must read as Qt's.
class TestFilePath : public QObject {
    Q_OBJECT
private slots:
    void qtNamesComeBackInQtsForm_data();
    void qtNamesComeBackInQtsForm();
    void appendedNamesReadInQtsForm();
};

void TestFilePath::qtNamesComeBackInQtsForm_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("qtForm");
    QTest::addColumn<QString>("fileName");

#ifdef _WIN32
    const QString root = QStringLiteral("C:/");
#else
    // Rooted on both systems, so the shared rows below are absolute paths everywhere.
    const QString root = QStringLiteral("/");
#endif
    QTest::newRow("a name with '/' stays as it is")
        << root + u"抽奖/图片/奖品.jpg"_qs << root + u"抽奖/图片/奖品.jpg"_qs << u"奖品.jpg"_qs;
    QTest::newRow("a name GBK cannot spell stays as it is")
        << root + u"한국어/a.txt"_qs << root + u"한국어/a.txt"_qs << u"a.txt"_qs;
#ifdef _WIN32
    QTest::newRow("a name with '\\' reads with '/'")
        << u"C:\\users\\root\\Temp\\奖品.jpg"_qs << u"C:/users/root/Temp/奖品.jpg"_qs << u"奖品.jpg"_qs;
    QTest::newRow("mixed separators read with '/'")
        << u"C:/data\\sound/a.mp3"_qs << u"C:/data/sound/a.mp3"_qs << u"a.mp3"_qs;
#else
    // Here the last component is the whole "a\b.jpg"; turning the backslash into '/' would name
    // another file in another folder.
    QTest::newRow("a '\\' is part of a name on Linux") << u"/tmp/a\\b.jpg"_qs << u"/tmp/a\\b.jpg"_qs << u"a\\b.jpg"_qs;
#endif
}

void TestFilePath::qtNamesComeBackInQtsForm()
{
    QFETCH(QString, given);
    QFETCH(QString, qtForm);
    QFETCH(QString, fileName);

    const std::filesystem::path path = pathFromQt(given);

    QCOMPARE(qtPath(path), qtForm);
    QCOMPARE(qtPath(path.filename()), fileName);
    // Either form names the same file.
    QCOMPARE(pathFromQt(qtForm), path);
}

void TestFilePath::appendedNamesReadInQtsForm()
{
    const QString folder = QDir::tempPath() + u"/抽奖"_qs;

    // On Windows the joining operator inserts a backslash, so this path holds mixed separators
    // until qtPath() turns them into '/'.
    const std::filesystem::path sound = pathFromQt(folder) / pathFromGbk("sound/欢迎.mp3"_gbk);

    QCOMPARE(qtPath(sound), folder + u"/sound/欢迎.mp3"_qs);
    QCOMPARE(qtPath(sound.parent_path()), folder + u"/sound"_qs);
    QCOMPARE(QFileInfo(qtPath(sound)).fileName(), u"欢迎.mp3"_qs);
}

QTEST_GUILESS_MAIN(TestFilePath)
#include "tst_filepath.moc"
