#include "controls/animationbox.h"

#include <QtTest>

using namespace raffle;

class TestAnimationBox : public QObject {
    Q_OBJECT
private slots:
    void objectsTakeIdentifiersInOrderOfAdding();
    void paintsObjectsOverTheBackground();
};

void TestAnimationBox::objectsTakeIdentifiersInOrderOfAdding()
{
    AnimationScene scene;
    QImage needle(3, 4, QImage::Format_ARGB32);
    needle.fill(Qt::red);
    QCOMPARE(scene.addObject({needle, 0}, 236, 91), 1);
    QCOMPARE(scene.addObject({QImage(), -30}, 274, 333), 2);

    const AnimationObject *pointer = scene.object(1);
    QVERIFY(pointer);
    QVERIFY(pointer->hasPicture());
    QVERIFY(pointer->visible);
    QCOMPARE(pointer->area(), QRect(236, 91, 3, 4));
    QVERIFY(!pointer->rotatePicture);

    const AnimationObject *marker = scene.object(2);
    QVERIFY(!marker->hasPicture());
    QCOMPARE(marker->angle, 330);
    QVERIFY(!scene.object(0));
    QVERIFY(!scene.object(3));
}

void TestAnimationBox::paintsObjectsOverTheBackground()
{
    AnimationBox box;
    box.resize(20, 20);
    QPixmap tile(10, 10);
    tile.fill(Qt::blue);
    box.setBackgroundPicture(tile);
    QImage dot(2, 2, QImage::Format_ARGB32);
    dot.fill(Qt::transparent);
    dot.setPixelColor(0, 0, Qt::red);
    box.addObject({dot, 0}, 5, 6);

    const QImage shot = box.grab().toImage();
    QCOMPARE(shot.pixelColor(5, 6), QColor(Qt::red));
    QCOMPARE(shot.pixelColor(6, 6), QColor(Qt::blue)); // transparent pixel shows the wheel
    QCOMPARE(shot.pixelColor(15, 15), QColor(Qt::blue)); // tiled background
}

QTEST_MAIN(TestAnimationBox)
#include "tst_animationbox.moc"
