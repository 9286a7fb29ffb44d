// The rotated drawing of a picture: quarter turns, odd angles, the turned size, and the
// fast drawing against the rule written plainly.
#include "model/rotation.h"
#include "support/letterpictures.h"

#include <QtTest>

#include <algorithm>
#include <cmath>

using namespace raffle;
using namespace raffle::testing;

namespace {

// The rotated-drawing rule written plainly, pixel by pixel, for angles that are not
// multiples of 90.
QImage plainTurn(const QImage &source, int angle)
{
    const TurnRatios r = turnRatios(angle);
    const double w = source.width();
    const double h = source.height();
    const double minX = std::min({0.0, w * r.cos, -h * r.sin, w * r.cos - h * r.sin});
    const double minY = std::min({0.0, w * r.sin, h * r.cos, w * r.sin + h * r.cos});
    const QSize size = rotatedSize(source.size(), angle);
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    for (int j = 0; j < size.height(); ++j) {
        for (int k = 0; k < size.width(); ++k) {
            const double x = minX + k;
            const double y = minY + j;
            const double u = std::trunc(x * r.cos + y * r.sin);
            const double v = std::trunc(-x * r.sin + y * r.cos);
            const bool inside = u >= 0 && u < w && v >= 0 && v < h;
            out.setPixel(k, j, inside ? source.pixel(int(u), int(v)) : 0);
        }
    }
    return out;
}

} // namespace

class TestRotation : public QObject {
    Q_OBJECT
private slots:
    void quarterTurnsRearrangePixels_data();
    void quarterTurnsRearrangePixels();
    void oddAngleTakesThePixelUnderTheInverseTurn();
    void turnedSizeIsTheBoundingBoxRoundedUp_data();
    void turnedSizeIsTheBoundingBoxRoundedUp();
    void fastDrawingFollowsThePlainRuleAtEveryDegree();
};

void TestRotation::quarterTurnsRearrangePixels_data()
{
    QTest::addColumn<int>("angle");
    QTest::addColumn<QStringList>("expected");
    // Source:  abc
    //          def
    QTest::newRow("0 is the source itself") << 0 << QStringList{"abc", "def"};
    QTest::newRow("90: the top edge becomes the right edge") << 90 << QStringList{"da", "eb", "fc"};
    QTest::newRow("180: upside down") << 180 << QStringList{"fed", "cba"};
    QTest::newRow("270: the top edge becomes the left edge") << 270 << QStringList{"cf", "be", "ad"};
    QTest::newRow("-90 is 270") << -90 << QStringList{"cf", "be", "ad"};
    QTest::newRow("450 is 90") << 450 << QStringList{"da", "eb", "fc"};
}

void TestRotation::quarterTurnsRearrangePixels()
{
    QFETCH(int, angle);
    QFETCH(QStringList, expected);
    const QImage source = pictureFromRows({"abc", "def"});
    QCOMPARE(rowsFromPicture(rotatedPicture(source, angle)), expected);
}

void TestRotation::oddAngleTakesThePixelUnderTheInverseTurn()
{
    // 3x2 at 30 degrees: corners x 0, 2.60, -1, 1.60 and y 0, 1.5, 1.73, 3.23, so a 4x4
    // box from (-1, 0). Pixel (k, j) reads the source at
    // (trunc((k - 1) cos 30 + j / 2), trunc(-(k - 1) / 2 + j cos 30)). Worked by hand:
    //  (0,0) -> (-0.87, 0.5) -> a, inside by truncation toward zero
    //  (3,0) -> (1.73, -1.0) -> outside, exactly on the limit
    //  (0,1) -> (-0.37, 1.37) -> d;  (3,1) -> (2.23, -0.13) -> c
    //  (0,2) -> (0.13, 2.23) -> outside below;  (1,2) -> (1.0, 1.73) -> e
    //  row 3 maps below the source everywhere; f is never taken.
    const QImage source = pictureFromRows({"abc", "def"});
    const QStringList expected{"aaa.", "dabc", ".eec", "...."};
    QCOMPARE(rowsFromPicture(rotatedPicture(source, 30)), expected);
}

void TestRotation::turnedSizeIsTheBoundingBoxRoundedUp_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<int>("angle");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("quarter turn swaps the sides") << QSize(23, 320) << 90 << QSize(320, 23);
    QTest::newRow("1 degree: 28.6 x 320.3 rounds up") << QSize(23, 320) << 1 << QSize(29, 321);
    QTest::newRow("45 degrees: 242.5 both ways") << QSize(23, 320) << 45 << QSize(243, 243);
    QTest::newRow("mirrored angles give the same size") << QSize(23, 320) << 100 << QSize(320, 79);
    QTest::newRow("80 mirrors 100") << QSize(23, 320) << 80 << QSize(320, 79);
    // 2 x 2 at 30: 2 cos 30 + 2 sin 30 = 2.73 both ways; 4 x 2 at 60: 4 cos 60 + 2 sin 60
    // = 3.73 wide, 4 sin 60 + 2 cos 60 = 4.46 high.
    QTest::newRow("small square at 30") << QSize(2, 2) << 30 << QSize(3, 3);
    QTest::newRow("4x2 at 60") << QSize(4, 2) << 60 << QSize(4, 5);
}

void TestRotation::turnedSizeIsTheBoundingBoxRoundedUp()
{
    QFETCH(QSize, source);
    QFETCH(int, angle);
    QFETCH(QSize, expected);
    QCOMPARE(rotatedSize(source, angle), expected);
    QImage picture(source, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    QCOMPARE(rotatedPicture(picture, angle).size(), expected);
}

void TestRotation::fastDrawingFollowsThePlainRuleAtEveryDegree()
{
    // An irregular small picture, and a tall one whose lower half is empty like the
    // pointer's: the drawing skips spans that cannot reach the ink and must lose nothing.
    const QImage small = pictureFromRows({"ab.cd", "e.fg.", "..hij", "a...b", "cdefg"});
    QImage needle(9, 40, QImage::Format_ARGB32_Premultiplied);
    needle.fill(Qt::transparent);
    for (int y = 0; y < 20; ++y) {
        for (int x = 4 - y / 5; x <= 4 + y / 5; ++x)
            needle.setPixel(x, y, letterColour(QLatin1Char('a' + y % 8)));
    }
    for (int angle = 0; angle < 360; ++angle) {
        if (angle % 90 == 0)
            continue;
        for (const QImage *source : std::initializer_list<const QImage *>{&small, &needle}) {
            const QImage fast = rotatedPicture(*source, angle, inkBox(*source));
            const QImage plain = plainTurn(*source, angle);
            if (fast != plain)
                QFAIL(qPrintable(QStringLiteral("%1x%2 at %3 degrees differs from the plain rule")
                                     .arg(source->width())
                                     .arg(source->height())
                                     .arg(angle)));
        }
    }
}

QTEST_MAIN(TestRotation)
#include "tst_rotation.moc"
