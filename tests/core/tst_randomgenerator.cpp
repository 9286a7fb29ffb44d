/*
 * Checks that draws from a seeded generator cover an inclusive range given in either order, and
 * that equal seeds give equal sequences. Fixed seeds make each run repeat the last one.
 */
#include "core/randomgenerator.h"

#include <QtTest>

#include <set>

using namespace raffle;

class TestRandomGenerator : public QObject {
    Q_OBJECT
private slots:
    void drawsWholeInclusiveRange_data();
    void drawsWholeInclusiveRange();
    void sameSeedSameDraws();
};

void TestRandomGenerator::drawsWholeInclusiveRange_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::newRow("launch with full bar") << 40 << 201 << 40 << 201;
    // With the bounds upside down, the draws still have to reach both 1 and 40.
    QTest::newRow("upside down is swapped") << 40 << 1 << 1 << 40;
    QTest::newRow("single value") << 40 << 40 << 40 << 40;
    QTest::newRow("two values swapped") << 40 << 39 << 39 << 40;
}

void TestRandomGenerator::drawsWholeInclusiveRange()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, low);
    QFETCH(int, high);
    RandomGenerator random;
    random.seed(12345);
    std::set<int> seen;
    // The widest row has 162 values, so 20000 draws give each about 123 on average; an even
    // generator practically never misses one.
    for (int i = 0; i < 20000; ++i) {
        const int value = random.drawInclusive(a, b);
        QVERIFY2(value >= low && value <= high, qPrintable(QString::number(value)));
        seen.insert(value);
    }
    // Every value seen lies in the range, so a set as large as the range has no gap: 201 - 40 + 1
    // = 162.
    QCOMPARE(int(seen.size()), high - low + 1);
}

void TestRandomGenerator::sameSeedSameDraws()
{
    RandomGenerator first;
    RandomGenerator second;
    first.seed(987654321);
    second.seed(987654321);
    for (int i = 0; i < 100; ++i)
        QCOMPARE(first.drawInclusive(100, 1500), second.drawInclusive(100, 1500));
}

QTEST_APPLESS_MAIN(TestRandomGenerator)
#include "tst_randomgenerator.moc"
