// The photo files: the BMP file image a snapshot makes, the JPEG conversion and its
// encoder settings, and the time-of-day names.
#include "fakecamerasource.h"
#include "jpegmarkers.h"
#include "support/files.h"

#include "core/filepath.h"
#include "core/gbk.h"
#include "photos/bitmapfile.h"
#include "photos/jpegconversion.h"
#include "photos/timeofday.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using namespace raffle;
using namespace raffle::testing;

namespace {

// Follows a photo from picture to file: bitmapFile() turns a generated picture into BMP bytes,
// convertToJpeg() converts the saved file, and the result is read back as header segments or
// decoded pixels. Small helpers read little-endian fields, measure the difference between two
// pictures and build BMP headers with impossible sizes. The slots share one temporary folder for
// the life of the test object, so they use file names of their own, and the failure slot removes
// its target before each row. The time-of-day names are checked apart from the files.
quint32 le32(const QByteArray &bytes, int at)
{
    quint32 value = 0;
    // Runs from the last byte to the first because the lowest byte is stored first: 36 00 00 00
    // gives 0x36, which is 54. The quint8 cast keeps a byte of 0x80 or more from being
    // sign-extended over the others.
    for (int i = 3; i >= 0; --i)
        value = value << 8 | quint8(bytes[at + i]);
    return value;
}

quint16 le16(const QByteArray &bytes, int at)
{
    // Bytes 18 00 give 24. Both operands are promoted to int, so the shift by 8 loses nothing
    // before the cast back.
    return quint16(quint8(bytes[at]) | quint8(bytes[at + 1]) << 8);
}

// Largest and mean difference over every channel of two pictures of one size.
struct Difference {
    int largest = 0;
    double mean = 0;
};

// Both loops and the division use the size of `a`, so `a` must not be empty and `b` must have the
// same size. Callers compare the sizes first.
Difference compare(const QImage &a, const QImage &b)
{
    // One common format, so that only colours are compared and not the format a decoder happened
    // to choose.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    Difference d;
    // A 250x250 picture can add up to 250 * 250 * 3 * 255 = 47,812,500; 64 bits leave room for far
    // larger ones.
    qint64 sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            for (int diff : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
                d.largest = std::max(d.largest, std::abs(diff));
                sum += std::abs(diff);
            }
        }
    }
    // The average is per channel, not per pixel: one pixel off by 3 in red alone gives 1. Starting
    // with 3.0 makes the whole product a double, so it cannot overflow int.
    d.mean = double(sum) / (3.0 * x.width() * x.height());
    return d;
}

// The headers of an uncompressed BMP file announcing `width` x `height` pixels (a
// negative height runs top-down), followed by a few bytes of pixels.
QByteArray bitmapHeader(qint32 width, qint32 height, quint16 bitsPerPixel)
{
    // 14 bytes of file header and 40 of information header. Fields not set below stay zero, among
    // them the compression.
    QByteArray bytes(54, '\0');
    // Writes the low `size` bytes of `value`, lowest first, the reverse of le32() and le16().
    auto put = [&bytes](int at, quint32 value, int size) {
        for (int i = 0; i < size; ++i)
            bytes[at + i] = char(value >> (8 * i) & 0xFF);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, quint32(width), 4);
    // The cast keeps the two's complement bits, so a negative height is stored as the format
    // expects: -1 becomes FF FF FF FF.
    put(22, quint32(height), 4);
    put(26, 1, 2);
    put(28, bitsPerPixel, 2);
    bytes += QByteArray(16, '\x7f');
    // Written last because it needs the final length: 54 + 16 = 70 bytes.
    put(2, quint32(bytes.size()), 4);
    return bytes;
}

} // namespace

class TestPhotoFiles : public QObject {
    Q_OBJECT
private slots:
    void bitmapHeaders_data();
    void bitmapHeaders();
    void bitmapRowsRunBottomUpInBlueGreenRed();
    void nullImageGivesNoBitmap();

    void jpegEncoderSettings();
    void jpegDecodesToTheSourceWithinJpegError();
    void grayscaleWritesOneComponent();
    void existingTargetIsReplaced();
    void targetNamesOfAnyScript_data();
    void targetNamesOfAnyScript();
    void conversionFailures_data();
    void conversionFailures();

    void timeOfDayText_data();
    void timeOfDayText();

private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // The fake camera's picture as a BMP file in the temporary folder.
    QString writePatternBitmap(const QString &name, QSize size = {250, 250});
};

// Returns an empty name when the file cannot be written. The picture is step 3 of device 0;
// jpegDecodesToTheSourceWithinJpegError() builds the same one to compare with, so the two must
// change together.
QString TestPhotoFiles::writePatternBitmap(const QString &name, QSize size)
{
    const QString file = path(name);
    if (!writeFile(file, bitmapFile(FakeCameraSource::pattern(size, 0, 3))))
        return {};
    return file;
}

void TestPhotoFiles::bitmapHeaders_data()
{
    QTest::addColumn<QSize>("size");
    // Bytes of one stored row: three per pixel, rounded up to a multiple of 4.
    QTest::addColumn<int>("rowSize");

    QTest::newRow("camera view 250x250: 750 bytes of pixels, 2 of padding") << QSize(250, 250) << 752;
    QTest::newRow("row already a multiple of 4: no padding") << QSize(4, 3) << 12;
    QTest::newRow("one pixel: 3 bytes, 1 of padding") << QSize(1, 1) << 4;
    QTest::newRow("three pixels: 9 bytes, 3 of padding") << QSize(3, 2) << 12;
}

void TestPhotoFiles::bitmapHeaders()
{
    QFETCH(QSize, size);
    QFETCH(int, rowSize);

    const QByteArray bmp = bitmapFile(FakeCameraSource::pattern(size, 0, 0));
    // For 250x250 this is 752 * 250 = 188,000, and the whole file is 188,054 bytes.
    const int imageSize = rowSize * size.height();
    QCOMPARE(bmp.size(), 54 + imageSize);
    // File header.
    QCOMPARE(bmp.left(2), QByteArray("BM"));
    QCOMPARE(le32(bmp, 2), quint32(bmp.size()));
    QCOMPARE(le16(bmp, 6), quint16(0));
    QCOMPARE(le16(bmp, 8), quint16(0));
    QCOMPARE(le32(bmp, 10), quint32(54));
    // Information header.
    QCOMPARE(le32(bmp, 14), quint32(40));
    // Read as signed, since the format allows a negative height, which would mean rows stored from
    // the top.
    QCOMPARE(qint32(le32(bmp, 18)), size.width());
    QCOMPARE(qint32(le32(bmp, 22)), size.height()); // positive: bottom-up
    QCOMPARE(le16(bmp, 26), quint16(1));
    QCOMPARE(le16(bmp, 28), quint16(24));
    QCOMPARE(le32(bmp, 30), quint32(0)); // no compression
    QCOMPARE(le32(bmp, 34), quint32(imageSize));
    for (int field = 38; field < 54; field += 4)
        QCOMPARE(le32(bmp, field), quint32(0)); // resolution and colour counts
    // Every row's padding is zero.
    for (int row = 0; row < size.height(); ++row) {
        // Starts just past the pixel bytes. For 4 pixels that is 12, already the row size, so the
        // loop does not run.
        for (int pad = size.width() * 3; pad < rowSize; ++pad)
            QCOMPARE(int(bmp[54 + row * rowSize + pad]), 0);
    }
}

void TestPhotoFiles::bitmapRowsRunBottomUpInBlueGreenRed()
{
    // Five pixels take 15 bytes, so each row has one byte of padding and a row offset that ignores
    // it goes wrong from the second stored row on.
    const QSize size(5, 3);
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        // Red stays within 0 to 42, green within 100 to 102 and blue within 200 to 204, so swapped
        // channels cannot match by chance. Red differs for every pixel, which also gives away a
        // swapped row or column.
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgba(10 * x + y, 100 + y, 200 + x, 7)); // alpha is dropped, not applied
    }
    const QByteArray bmp = bitmapFile(image);
    const int rowSize = 16;
    for (int y = 0; y < size.height(); ++y) {
        // The top row is stored last: y = 0 is found at 54 + 2 * 16 = 86, and y = 2 at 54.
        const int row = 54 + (size.height() - 1 - y) * rowSize;
        for (int x = 0; x < size.width(); ++x) {
            QCOMPARE(quint8(bmp[row + 3 * x]), quint8(200 + x));
            QCOMPARE(quint8(bmp[row + 3 * x + 1]), quint8(100 + y));
            QCOMPARE(quint8(bmp[row + 3 * x + 2]), quint8(10 * x + y));
        }
    }
}

void TestPhotoFiles::nullImageGivesNoBitmap()
{
    // No bytes at all, rather than headers without pixels.
    QVERIFY(bitmapFile(QImage()).isEmpty());
}

void TestPhotoFiles::jpegEncoderSettings()
{
    const QString source = writePatternBitmap(QStringLiteral("settings.bmp"));
    const QString target = path(QStringLiteral("settings.jpg"));
    // The third argument switches grayscale on, the fourth is the quality and the last the
    // smoothing.
    QVERIFY(convertToJpeg(pathFromQt(source), pathFromQt(target), false, 75, true, 0));

    const JpegMarkers jpeg = JpegMarkers::read(readFile(target));
    // Comes first, because read() returns early on a malformed file and leaves the fields below at
    // their defaults.
    QVERIFY(jpeg.valid);
    QCOMPARE(jpeg.jfifMajor, 1);
    QCOMPARE(jpeg.jfifMinor, 1);
    QCOMPARE(jpeg.frameMarkers, QList<int>{0xC0}); // baseline, one frame
    QCOMPARE(jpeg.precision, 8);
    QCOMPARE(jpeg.width, 250);
    QCOMPARE(jpeg.height, 250);
    // YCbCr, the library's default sampling: luminance 2x2, chrominance 1x1.
    QCOMPARE(jpeg.componentIds, (QList<int>{1, 2, 3}));
    QCOMPARE(jpeg.sampling, (QList<int>{0x22, 0x11, 0x11}));
    QCOMPARE(jpeg.componentTables, (QList<int>{0, 1, 1}));
    // Quality 75: the standard tables at half their values, 8-bit entries.
    QCOMPARE(jpeg.quantPrecisions, (QList<int>{0, 0}));
    // Quality 75 gives a scale of 200 - 150 = 50, so the first luminance value, 16, becomes (16 *
    // 50 + 50) / 100 = 8.
    QCOMPARE(jpeg.quantTables.at(0), scaledTable(standardLuminance, 75));
    QCOMPARE(jpeg.quantTables.at(1), scaledTable(standardChrominance, 75));
    // Shows that the comparison can tell qualities apart: at 80 the scale is 40 and the same first
    // value would be 6.
    QVERIFY(jpeg.quantTables.at(0) != scaledTable(standardLuminance, 80));
    // Huffman tables made for this picture, not the standard ones.
    QVERIFY(jpeg.huffmanCounts.count(0x10));
    // 0x10 is class 1, the AC tables, with id 0. Its presence is checked first because at() throws
    // on a missing key.
    QVERIFY(jpeg.huffmanCounts.at(0x10) != standardAcLuminanceCounts);
    QVERIFY(!jpeg.restartInterval);
}

void TestPhotoFiles::jpegDecodesToTheSourceWithinJpegError()
{
    const QSize size(250, 250);
    const QString source = writePatternBitmap(QStringLiteral("roundtrip.bmp"), size);
    const QString target = path(QStringLiteral("roundtrip.jpg"));
    QVERIFY(convertToJpeg(pathFromQt(source), pathFromQt(target), false, 75, true, 0));

    const QImage decoded(target);
    // Must hold before compare(), which reads the second picture at the coordinates of the first.
    QCOMPARE(decoded.size(), size);
    const Difference d = compare(decoded, FakeCameraSource::pattern(size, 0, 3));
    // Smooth gradients at quality 75: small on average, never a swapped channel or a
    // flipped row, which would be off by up to 255.
    QVERIFY2(d.mean < 3.0, qPrintable(QString::number(d.mean)));
    QVERIFY2(d.largest < 40, qPrintable(QString::number(d.largest)));
}

void TestPhotoFiles::grayscaleWritesOneComponent()
{
    const QString source = writePatternBitmap(QStringLiteral("gray.bmp"));
    const QString target = path(QStringLiteral("gray.jpg"));
    QVERIFY(convertToJpeg(pathFromQt(source), pathFromQt(target), true, 75, true, 0));
    const JpegMarkers jpeg = JpegMarkers::read(readFile(target));
    QVERIFY(jpeg.valid);
    QCOMPARE(jpeg.componentIds.size(), 1);
    // Looks at the decoded pixels too, so the check does not rest on the header alone.
    QCOMPARE(QImage(target).isGrayscale(), true);
}

void TestPhotoFiles::existingTargetIsReplaced()
{
    const QString source = writePatternBitmap(QStringLiteral("replace.bmp"));
    const QString target = path(QStringLiteral("replace.jpg"));
    // A long filler, so that writing over the old file without truncating it would leave a tail of
    // x bytes.
    QVERIFY(writeFile(target, QByteArray(100000, 'x')));
    QVERIFY(convertToJpeg(pathFromQt(source), pathFromQt(target), false, 75, true, 0));
    const QByteArray written = readFile(target);
    QVERIFY(JpegMarkers::read(written).valid);
    // The marker check above cannot see such a tail, since read() stops at the first scan. Four in
    // a row are searched for because a single x byte may well occur in compressed data.
    QVERIFY(!written.contains("xxxx"));
}

void TestPhotoFiles::targetNamesOfAnyScript_data()
{
    QTest::addColumn<QString>("target"); // in the temporary folder

    QTest::newRow("a photo named by the time of day") << QStringLiteral("21时7分30秒.jpg");
    QTest::newRow("a folder GBK cannot spell") << QStringLiteral("한국어/photo.jpg");
}

void TestPhotoFiles::targetNamesOfAnyScript()
{
    QFETCH(QString, target);
    const QString source = writePatternBitmap(QStringLiteral("named.bmp"));
    // Makes the subfolder the second row needs. For a plain file name this is the temporary folder
    // itself, and mkpath() succeeds on a folder that exists.
    QVERIFY(QDir(m_dir.path()).mkpath(QFileInfo(path(target)).path()));
    QVERIFY(convertToJpeg(pathFromQt(source), pathFromQt(path(target)), false, 75, true, 0));
    // Opened through Qt's own path, so the converter must have written under exactly this name and
    // not under a mangled one.
    QVERIFY(JpegMarkers::read(readFile(path(target))).valid);
}

void TestPhotoFiles::conversionFailures_data()
{
    QTest::addColumn<QString>("source"); // a name in the temporary folder; "" for the empty path
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("smoothing");

    const QString good = QStringLiteral("good.bmp");
    const QString out = QStringLiteral("out.jpg");
    // Each row spoils one thing and keeps the rest usable, so a failure points to a single cause.
    QTest::newRow("empty source path") << QString() << out << 75 << 0;
    QTest::newRow("empty target path") << good << QString() << 75 << 0;
    QTest::newRow("quality 0") << good << out << 0 << 0;
    QTest::newRow("quality 101") << good << out << 101 << 0;
    QTest::newRow("smoothing -1") << good << out << 75 << -1;
    QTest::newRow("smoothing 101") << good << out << 75 << 101;
    QTest::newRow("missing source") << QStringLiteral("missing.bmp") << out << 75 << 0;
    QTest::newRow("empty source file") << QStringLiteral("empty.bmp") << out << 75 << 0;
    QTest::newRow("source not a picture") << QStringLiteral("text.bmp") << out << 75 << 0;
    QTest::newRow("BMP cut short") << QStringLiteral("cut.bmp") << out << 75 << 0;
    // Headers a fuzzer made: the rows they announce add up to more bytes than a 64-bit
    // count holds, on a file of a few bytes.
    QTest::newRow("BMP header of 2^31-1 rows of 2^31-1 pixels") << QStringLiteral("vast.bmp") << out << 75 << 0;
    // Negative heights have their own row because the smallest 32-bit integer has no positive
    // counterpart: negating it in 32 bits overflows.
    QTest::newRow("BMP header of 2^31 rows top-down") << QStringLiteral("vast-top-down.bmp") << out << 75 << 0;
    QTest::newRow("target folder missing") << good << QStringLiteral("no-such-folder/out.jpg") << 75 << 0;
    QTest::newRow("target is a folder") << good << QStringLiteral("folder.jpg") << 75 << 0;
}

void TestPhotoFiles::conversionFailures()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(int, quality);
    QFETCH(int, smoothing);

    // All the input files are written again for each row, though a row uses at most one of them.
    QVERIFY(!writePatternBitmap(QStringLiteral("good.bmp")).isEmpty());
    QVERIFY(writeFile(path(QStringLiteral("empty.bmp")), {}));
    QVERIFY(writeFile(path(QStringLiteral("text.bmp")), "not a picture at all"));
    // 60 bytes keep the 54 of headers and 6 of pixels, two pixels out of the 250x250 announced.
    QVERIFY(
        writeFile(path(QStringLiteral("cut.bmp")), bitmapFile(FakeCameraSource::pattern({250, 250}, 0, 0)).left(60)));
    // About 2^31 rows of 2^31 pixels at 3 bytes each is some 1.38e19 bytes, above the signed
    // 64-bit limit of about 9.2e18.
    QVERIFY(writeFile(path(QStringLiteral("vast.bmp")), bitmapHeader(0x7fffffff, 0x7fffffff, 24)));
    // The lowest value is spelt as a subtraction because the literal 0x80000000 has an unsigned
    // type.
    QVERIFY(writeFile(path(QStringLiteral("vast-top-down.bmp")), bitmapHeader(0x7fffffff, -0x7fffffff - 1, 32)));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder.jpg")));
    // Clears what an earlier row may have left, so the last check speaks for this row only. The
    // result is ignored, as there is usually nothing to remove.
    QFile::remove(path(QStringLiteral("out.jpg")));

    // An empty name has to stay an empty path; joined to the temporary folder it would no longer
    // test that case.
    const std::filesystem::path sourcePath = source.isEmpty() ? std::filesystem::path() : pathFromQt(path(source));
    const std::filesystem::path targetPath = target.isEmpty() ? std::filesystem::path() : pathFromQt(path(target));
    QVERIFY(!convertToJpeg(sourcePath, targetPath, false, quality, true, smoothing));
    // Failing is not enough: no partly written target may stay behind.
    QVERIFY(!QFile::exists(path(QStringLiteral("out.jpg"))));
}

void TestPhotoFiles::timeOfDayText_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("text");

    QTest::newRow("no leading zeros") << QTime(9, 5, 7) << QStringLiteral("9时5分7秒");
    QTest::newRow("afternoon on the 24-hour clock") << QTime(13, 28, 23) << QStringLiteral("13时28分23秒");
    QTest::newRow("just after midnight") << QTime(0, 0, 9) << QStringLiteral("0时0分9秒");
    QTest::newRow("last second of the day") << QTime(23, 59, 59) << QStringLiteral("23时59分59秒");
}

void TestPhotoFiles::timeOfDayText()
{
    QFETCH(QTime, time);
    QFETCH(QString, text);
    // The function gives GBK bytes, so the expected text is encoded before comparing. The raffle::
    // prefix is required, because inside this class the bare name finds the slot itself.
    QCOMPARE(QByteArray::fromStdString(raffle::timeOfDayText(time)),
             QByteArray::fromStdString(gbk::encodeOrEmpty(text)));
}

QTEST_MAIN(TestPhotoFiles)
#include "tst_photofiles.moc"
