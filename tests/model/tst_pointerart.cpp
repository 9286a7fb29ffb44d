// The supplied needle picture against the wheel: turned by the box's own step rule to
// every whole degree, it must meet the landing areas that the wheel picture shows at that
// angle, and at least one of them everywhere.
#include "model/animationscene.h"
#include "model/wheel.h"

#include <QtTest>

#include <array>

using namespace raffle;

namespace {

// The supplied picture, read from the assets folder as the program's art is made from it.
QImage pointerPicture()
{
    return QImage(QStringLiteral(RAFFLE_POINTER_PICTURE));
}

// Where each area lies on the wheel, in degrees clockwise from 12 o'clock; `to` may wrap
// past 360. Neighbouring areas share a border degree or a few.
struct Reach {
    int from;
    int to;
};
constexpr std::array<Reach, 8> expectedReach{{
    {349, 11},
    {11, 79},
    {79, 133},
    {133, 168},
    {168, 191},
    {190, 262},
    {258, 314},
    {313, 349},
}};

// How far the measured borders may lie from the expected ones, in degrees.
constexpr int borderSlack = 3;

int clockwiseDistance(int from, int to)
{
    return ((to - from) % 360 + 360) % 360;
}

// Degrees inside the reach (positive, distance to the nearer border) or outside it
// (negative, distance to the nearer border).
int depthIn(const Reach &reach, int angle)
{
    const int span = clockwiseDistance(reach.from, reach.to);
    const int fromStart = clockwiseDistance(reach.from, angle);
    if (fromStart <= span)
        return std::min(fromStart, span - fromStart);
    return -std::min(clockwiseDistance(angle, reach.from), clockwiseDistance(reach.to, angle));
}

// The pointer brought to `angle` by one automatic-rotation step from upright, which is
// the spin's own pivot and move rule (a full turn stands for 0), and the areas it then
// meets as a bit set (bit 0 = area 1).
struct Pose {
    int angle = 0;
    unsigned met = 0;
};

Pose poseAt(const QImage &pointer, int angle)
{
    AnimationScene scene;
    const int id = scene.addObject({pointer, 0}, pointerPlace.x(), pointerPlace.y());
    constexpr Clock::time_point now{std::chrono::milliseconds{1000}};
    scene.startAutoRotate(id, angle == 0 ? 360 : angle, std::chrono::milliseconds{0}, now);
    scene.tick(now);
    Pose pose;
    pose.angle = scene.object(id)->angle;
    for (std::size_t area = 0; area < landingAreas.size(); ++area) {
        if (scene.objectHitsRect(id, landingAreas[area]))
            pose.met |= 1u << area;
    }
    return pose;
}

QString areaList(unsigned met)
{
    QStringList names;
    for (int area = 0; area < 8; ++area) {
        if (met & (1u << area))
            names << QString::number(area + 1);
    }
    return names.isEmpty() ? QStringLiteral("none") : names.join(QLatin1Char(','));
}

} // namespace

class TestPointerArt : public QObject {
    Q_OBJECT
private slots:
    void pointerIsTheDesignedNeedle();
    void everyWholeDegreeMeetsTheAreasOfItsSector();
};

void TestPointerArt::pointerIsTheDesignedNeedle()
{
    const QImage pointer = pointerPicture().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(pointer.size(), QSize(23, 320));
    // The tip is in the top row and the rounded base ends a few rows below the picture's
    // centre, which is the pivot; everything further down is empty.
    int lowestInkedRow = -1;
    bool tipInTopRow = false;
    for (int y = 0; y < pointer.height(); ++y) {
        for (int x = 0; x < pointer.width(); ++x) {
            if (qAlpha(pointer.pixel(x, y)) == 0)
                continue;
            lowestInkedRow = y;
            tipInTopRow = tipInTopRow || y == 0;
        }
    }
    QVERIFY(tipInTopRow);
    QVERIFY2(lowestInkedRow > pointer.height() / 2 && lowestInkedRow < pointer.height() / 2 + 12,
             qPrintable(QStringLiteral("the base ends in row %1").arg(lowestInkedRow)));
}

void TestPointerArt::everyWholeDegreeMeetsTheAreasOfItsSector()
{
    const QImage pointer = pointerPicture();
    QVERIFY(!pointer.isNull());
    for (int angle = 0; angle < 360; ++angle) {
        const Pose pose = poseAt(pointer, angle);
        QCOMPARE(pose.angle, angle);
        const unsigned met = pose.met;
        if (met == 0)
            QFAIL(qPrintable(QStringLiteral("%1 degrees: the needle meets no area").arg(angle)));
        for (int area = 0; area < 8; ++area) {
            const int depth = depthIn(expectedReach[area], angle);
            const bool isMet = met & (1u << area);
            if (depth > borderSlack && !isMet)
                QFAIL(qPrintable(QStringLiteral("%1 degrees: area %2 not met (met: %3)")
                                     .arg(angle)
                                     .arg(area + 1)
                                     .arg(areaList(met))));
            if (depth < -borderSlack && isMet)
                QFAIL(qPrintable(QStringLiteral("%1 degrees: area %2 met %3 degrees outside its sector (met: %4)")
                                     .arg(angle)
                                     .arg(area + 1)
                                     .arg(-depth)
                                     .arg(areaList(met))));
        }
    }
}

QTEST_MAIN(TestPointerArt)
#include "tst_pointerart.moc"
