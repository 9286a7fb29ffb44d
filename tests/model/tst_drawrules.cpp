// The draw's pure rules without a window: the power bar's step, the launch and the
// spin's orders, and the prize table's load, exhaustion, award and end.
#include "model/animationscene.h"
#include "model/award.h"
#include "model/powerbar.h"
#include "model/prizetable.h"
#include "model/programstate.h"
#include "model/spin.h"

#include "core/gbk.h"
#include "core/randomgenerator.h"

#include <QtTest>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <limits>

using namespace raffle;
using namespace std::chrono_literals;

namespace {

// The range tests compare the lowest and highest value drawn with the exact ends, so there must be
// enough draws for both ends to turn up. In the widest range, 100 to 1500, an even draw would
// still miss a given end in about 3 runs of 100. The fixed seeds make the result the same on every
// run, so changing this count or a seed can turn a passing test into a failing one.
constexpr int drawsPerRange = 5000;

// Starts inside out, with low at the largest int and high at the smallest, so the first value
// added becomes both ends. Without an add, low stays above high.
struct Range {
    int low = std::numeric_limits<int>::max();
    int high = std::numeric_limits<int>::min();
    void add(int value)
    {
        // Both ends are updated for every value, with no else between them: the first value, say
        // 57, has to give 57 to 57.
        low = std::min(low, value);
        high = std::max(high, value);
    }
};

// Four slots as the operator types them: a name and a quantity text each.
ProgramState stateWithPrizes(const std::array<std::pair<const char *, std::string>, 4> &typed)
{
    PrizeTable table;
    // The index runs from 0 to 3 here, while awardedSlot and LandingOutcome::slot count from 1 and
    // use 0 for no award. Slot 3 in a row is therefore prizes[2].
    for (std::size_t slot = 0; slot < 4; ++slot) {
        table[slot].name = typed[slot].first;
        table[slot].quantity = typed[slot].second;
    }
    ProgramState state;
    // The stock numbers come from the quantity texts through the real load. A test that needs a
    // count differing from its text has to set the stock afterwards.
    loadPrizeTable(state, table);
    return state;
}

} // namespace

// Qt Test runs the private slots in the order declared and pairs a function with the one of the
// same name ending in _data. The names and types in addColumn must match the QFETCH lines exactly,
// since a mismatch shows only when the test runs.
class TestDrawRules : public QObject {
    Q_OBJECT
private slots:
    void powerBarStep_data();
    void powerBarStep();
    void powerBarRunsAFullCycleDownAndUp();

    void launchDrawsBetween40AndTheCoversBound_data();
    void launchDrawsBetween40AndTheCoversBound();
    void nextOrderSlowsByADegreeAndAMillisecond_data();
    void nextOrderSlowsByADegreeAndAMillisecond();
    void crawlDeadlineIsDrawnFrom100To1500();

    void loadReadsQuantityTexts_data();
    void loadReadsQuantityTexts();
    void markNamesOnlyTheExactZeroText_data();
    void markNamesOnlyTheExactZeroText();
    void awardGoesToTheLastTouchedSlotThatAwards_data();
    void awardGoesToTheLastTouchedSlotThatAwards();
    void voidIsJudgedOnTheAwardAndItsEvent_data();
    void voidIsJudgedOnTheAwardAndItsEvent();
    void voidGivesTheUnitBackToItsOwnPrize_data();
    void voidGivesTheUnitBackToItsOwnPrize();
    void takingOneCountsDownAndWritesTheText_data();
    void takingOneCountsDownAndWritesTheText();
    void outcomeIsWhatTheKioskShows_data();
    void outcomeIsWhatTheKioskShows();
    void raffleIsOverOnceEverySlotIsNamedNoPrize();
};

// The cover hides the scale from 200, an empty bar, to 0, a fully uncovered one. A step moves it
// by 2 and turns the direction in the same step that reaches an end, so no tick is spent standing
// still there.
void TestDrawRules::powerBarStep_data()
{
    QTest::addColumn<int>("cover");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("expectedCover");
    QTest::addColumn<int>("expectedDirection");
    QTest::newRow("shrinking: 2 px down") << 100 << PowerBar::shrinking << 98 << PowerBar::shrinking;
    QTest::newRow("shrinking to 0 turns to growing") << 2 << PowerBar::shrinking << 0 << PowerBar::growing;
    QTest::newRow("growing: 2 px up") << 100 << PowerBar::growing << 102 << PowerBar::growing;
    QTest::newRow("growing from 0") << 0 << PowerBar::growing << 2 << PowerBar::growing;
    QTest::newRow("growing to 200 turns to shrinking") << 198 << PowerBar::growing << 200 << PowerBar::shrinking;
    // Before the start the cover moves as if growing but the direction keeps its own value. Only
    // reaching 200 replaces it, with shrinking.
    QTest::newRow("a tick before the start grows") << 100 << PowerBar::notStarted << 102 << PowerBar::notStarted;
    QTest::newRow("a tick before the start turns at 200") << 198 << PowerBar::notStarted << 200 << PowerBar::shrinking;
}

void TestDrawRules::powerBarStep()
{
    QFETCH(int, cover);
    QFETCH(int, direction);
    QFETCH(int, expectedCover);
    QFETCH(int, expectedDirection);
    PowerBar bar;
    // Setting the fields directly puts the bar at any height and direction without start() and
    // without running the ticks that lead there.
    bar.coverHeight = cover;
    bar.direction = direction;
    bar.step();
    QCOMPARE(bar.coverHeight, expectedCover);
    QCOMPARE(bar.direction, expectedDirection);
}

void TestDrawRules::powerBarRunsAFullCycleDownAndUp()
{
    PowerBar bar;
    QCOMPARE(bar.coverHeight, emptyBarCoverHeight);
    QCOMPARE(bar.direction, PowerBar::notStarted);
    // The bar is still at 200 and not started. After start() the first tick must go down to 198,
    // whereas a step without it would count as growing.
    bar.start();
    // 100 ticks down to an uncovered scale, 100 back up to an empty bar, every height even.
    for (int tick = 1; tick <= 200; ++tick) {
        bar.step();
        // Tick 1 gives 198 and tick 100 gives 0; from there tick 101 gives 2 and tick 200 gives
        // 200. The two halves meet at 0 without repeating it.
        const int expected = tick <= 100 ? 200 - 2 * tick : 2 * (tick - 100);
        // The message names the tick, which a plain comparison inside the loop would not show.
        // QFAIL also leaves the function, so only the first wrong height is reported.
        if (bar.coverHeight != expected)
            QFAIL(qPrintable(
                QStringLiteral("tick %1: cover %2, expected %3").arg(tick).arg(bar.coverHeight).arg(expected)));
    }
    QCOMPARE(bar.direction, PowerBar::shrinking);
    // Emptying on the way up keeps the direction for the next start.
    for (int tick = 0; tick < 150; ++tick)
        bar.step();
    // The 150 further ticks are 100 down to 0 and 50 up again, 2 px each, which leaves the cover
    // at 100 and on its way up.
    QCOMPARE(bar.coverHeight, 100);
    QCOMPARE(bar.direction, PowerBar::growing);
    bar.empty();
    QCOMPARE(bar.coverHeight, emptyBarCoverHeight);
    QCOMPARE(bar.direction, PowerBar::growing);
}

// The second bound is 201 minus the cover: 201 for a cover of 0, 101 for 100, 41 for 160. Up to a
// cover of 161 it is at least 40; beyond that it becomes the lower end and 40 the upper one, as
// with 162, which gives 39 to 40.
void TestDrawRules::launchDrawsBetween40AndTheCoversBound_data()
{
    QTest::addColumn<int>("cover");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::newRow("uncovered scale: 40 .. 201") << 0 << 40 << 201;
    QTest::newRow("half covered: 40 .. 101") << 100 << 40 << 101;
    QTest::newRow("bound 41: 40 .. 41") << 160 << 40 << 41;
    QTest::newRow("bound 39 turns round: 39 .. 40") << 162 << 39 << 40;
    QTest::newRow("empty bar turns round: 1 .. 40") << 200 << 1 << 40;
}

void TestDrawRules::launchDrawsBetween40AndTheCoversBound()
{
    QFETCH(int, cover);
    QFETCH(int, low);
    QFETCH(int, high);
    RandomGenerator random;
    random.seed(20240517);
    Range drawn;
    for (int i = 0; i < drawsPerRange; ++i) {
        const SpinOrder order = launchOrder(cover, random);
        // Only the angle is drawn. The launch begins at an interval of 10 ms whatever the cover,
        // and its zero duration means that no deadline is set yet.
        QCOMPARE(order.interval, 10ms);
        QCOMPARE(order.duration, 0ms);
        drawn.add(order.stepAngle);
    }
    // Exact equality checks two things at once: no value falls outside the range, and both ends
    // belong to it.
    QCOMPARE(drawn.low, low);
    QCOMPARE(drawn.high, high);
}

void TestDrawRules::nextOrderSlowsByADegreeAndAMillisecond_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("expectedStep");
    QTest::addColumn<int>("expectedInterval");
    QTest::newRow("fast: one degree less, one ms more") << 150 << 10 << 149 << 11;
    QTest::newRow("slow: still no deadline") << 7 << 140 << 6 << 141;
    // The order that brings the step down to 1 still carries no deadline. One is drawn only when
    // the pointer was already at 1 degree, which is the case crawlDeadlineIsDrawnFrom100To1500
    // covers.
    QTest::newRow("2 degrees reaches the crawl without a deadline") << 2 << 200 << 1 << 201;
}

void TestDrawRules::nextOrderSlowsByADegreeAndAMillisecond()
{
    QFETCH(int, step);
    QFETCH(int, interval);
    QFETCH(int, expectedStep);
    QFETCH(int, expectedInterval);
    AnimationObject pointer;
    pointer.stepAngle = step;
    pointer.interval = std::chrono::milliseconds{interval};
    RandomGenerator random;
    // No row here expects a drawn value, so the results must not depend on this seed.
    random.seed(7);
    const SpinOrder order = nextOrder(pointer, random);
    QCOMPARE(order.stepAngle, expectedStep);
    QCOMPARE(order.interval, std::chrono::milliseconds{expectedInterval});
    QCOMPARE(order.duration, 0ms);
}

void TestDrawRules::crawlDeadlineIsDrawnFrom100To1500()
{
    AnimationObject pointer;
    // At 1 degree the step no longer shrinks, as 0 would stop the pointer without a deadline, but
    // the interval still grows by a millisecond, here from 210 to 211.
    pointer.stepAngle = 1;
    pointer.interval = std::chrono::milliseconds{210};
    RandomGenerator random;
    random.seed(20240517);
    Range deadline;
    for (int i = 0; i < drawsPerRange; ++i) {
        // The same pointer goes in each time and the interval must come out as 211 each time, so
        // nextOrder may not write its result back into the pointer. Applying the order is left to
        // the caller.
        const SpinOrder order = nextOrder(pointer, random);
        QCOMPARE(order.stepAngle, 1);
        QCOMPARE(order.interval, 211ms);
        deadline.add(static_cast<int>(order.duration.count()));
    }
    QCOMPARE(deadline.low, 100);
    QCOMPARE(deadline.high, 1500);
}

// The number is read from the front of the text: leading spaces are skipped, reading stops at the
// first character that does not fit, and no number gives 0. Values beyond 32 bits keep their low
// 32 bits, so 4294967297, which is 2^32 + 1, becomes 1.
void TestDrawRules::loadReadsQuantityTexts_data()
{
    QTest::addColumn<QByteArray>("quantity");
    QTest::addColumn<int>("stock");
    QTest::newRow("plain count") << QByteArray("12") << 12;
    QTest::newRow("empty text reads 0") << QByteArray() << 0;
    QTest::newRow("fraction truncated") << QByteArray("3.9") << 3;
    QTest::newRow("negative kept") << QByteArray("-2") << -2;
    QTest::newRow("leading spaces, trailing words") << QByteArray("  5 pieces") << 5;
    QTest::newRow("no number in front reads 0") << QByteArray("x5") << 0;
    QTest::newRow("full-width digits") << QByteArray::fromStdString("３"_gbk) << 3;
    QTest::newRow("low 32 bits of 2^32 + 1") << QByteArray("4294967297") << 1;
    QTest::newRow("2^31 wraps negative") << QByteArray("2147483648") << INT_MIN;
}

void TestDrawRules::loadReadsQuantityTexts()
{
    QFETCH(QByteArray, quantity);
    QFETCH(int, stock);
    // The tested text sits in slot 3 between fixed neighbours 1, 2 and 4, so a value that lands in
    // the wrong slot shows up as well.
    const ProgramState state = stateWithPrizes({{{"A", "1"}, {"B", "2"}, {"C", quantity.toStdString()}, {"D", "4"}}});
    // The parentheses around the array are needed: the preprocessor would otherwise split the
    // macro's arguments at the commas inside the braces.
    QCOMPARE(stockOf(state.prizes), (std::array<std::int32_t, 4>{1, 2, stock, 4}));
    // Names and texts stay exactly as the operator typed them.
    QCOMPARE(QByteArray::fromStdString(state.prizes[2].quantity), quantity);
    QCOMPARE(QByteArray::fromStdString(state.prizes[2].name), QByteArray("C"));
}

// The mark looks at the bytes of the text and not at the number they stand for. Texts such as 00
// or -0 load as stock 0 and still leave the slot its name.
void TestDrawRules::markNamesOnlyTheExactZeroText_data()
{
    QTest::addColumn<QByteArray>("quantity");
    QTest::addColumn<int>("stock");
    QTest::addColumn<bool>("named");
    QTest::newRow("exactly 0") << QByteArray("0") << 0 << true;
    QTest::newRow("text 0 whatever the stock") << QByteArray("0") << 5 << true;
    QTest::newRow("stock 0 under another text") << QByteArray("") << 0 << false;
    QTest::newRow("00") << QByteArray("00") << 0 << false;
    QTest::newRow("0 with a space") << QByteArray(" 0") << 0 << false;
    QTest::newRow("-0") << QByteArray("-0") << 0 << false;
    QTest::newRow("0.0") << QByteArray("0.0") << 0 << false;
    QTest::newRow("full-width 0") << QByteArray::fromStdString("０"_gbk) << 0 << false;
}

void TestDrawRules::markNamesOnlyTheExactZeroText()
{
    QFETCH(QByteArray, quantity);
    QFETCH(int, stock);
    QFETCH(bool, named);
    ProgramState state = stateWithPrizes({{{"A", "1"}, {"B", quantity.toStdString()}, {"C", "3"}, {"D", "4"}}});
    // Overrides what the load read from the text, so that count and text can disagree. The row
    // with text 0 and stock 5 could not be set up otherwise.
    state.prizes[1].stock = stock;
    // The returned flags tell per slot whether its text is the exact 0. The three neighbours, all
    // with stock, must keep both flag and name untouched.
    QCOMPARE(markExhaustedPrizes(state), (std::array<bool, 4>{false, named, false, false}));
    QCOMPARE(QByteArray::fromStdString(state.prizes[1].name),
             QByteArray::fromStdString(named ? noPrizeText() : std::string("B")));
    QCOMPARE(QByteArray::fromStdString(state.prizes[0].name), QByteArray("A"));
    QCOMPARE(state.prizes[1].stock, stock);
}

// The search goes from the last touched area back to the first and takes the first slot whose
// count is not 0. With areas 4 and 3 touched, slot 3 wins while it has stock; at 0 the award falls
// back to slot 4.
void TestDrawRules::awardGoesToTheLastTouchedSlotThatAwards_data()
{
    QTest::addColumn<QList<int>>("touched");
    QTest::addColumn<QList<int>>("stock"); // per slot 1..4
    QTest::addColumn<int>("awarded");
    QTest::newRow("one area, stock left") << QList<int>{3} << QList<int>{1, 1, 1, 1} << 3;
    QTest::newRow("one area, nothing left") << QList<int>{3} << QList<int>{1, 1, 0, 1} << 0;
    QTest::newRow("a border: the later area wins") << QList<int>{4, 3} << QList<int>{1, 1, 1, 1} << 3;
    QTest::newRow("a border: an empty slot yields") << QList<int>{4, 3} << QList<int>{1, 1, 0, 1} << 4;
    QTest::newRow("a border, both empty") << QList<int>{2, 1} << QList<int>{0, 0, 5, 5} << 0;
    // The test is for a count other than 0, not above 0: a negative count stands for a prize
    // without a limit.
    QTest::newRow("a negative count awards") << QList<int>{2} << QList<int>{0, -3, 0, 0} << 2;
    QTest::newRow("no area touched") << QList<int>{} << QList<int>{1, 1, 1, 1} << 0;
    QTest::newRow("what is not a slot is ignored") << QList<int>{0, 5, -1} << QList<int>{1, 1, 1, 1} << 0;
}

void TestDrawRules::awardGoesToTheLastTouchedSlotThatAwards()
{
    QFETCH(QList<int>, touched);
    QFETCH(QList<int>, stock);
    QFETCH(int, awarded);
    std::array<std::int32_t, 4> counts{};
    // std::copy does not check the size of its target, so a row may list four counts at most.
    std::copy(stock.begin(), stock.end(), counts.begin());
    QCOMPARE(awardedSlot(std::vector<int>(touched.begin(), touched.end()), counts), awarded);
}

// The current event is 7 in every row. The order of the checks matters: a missing award comes
// first, then one already voided, then the event. An award voided in event 6 is therefore reported
// as already voided and not as an earlier event's.
void TestDrawRules::voidIsJudgedOnTheAwardAndItsEvent_data()
{
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("slot");
    QTest::addColumn<bool>("voided");
    QTest::addColumn<qint64>("eventId");
    QTest::addColumn<int>("verdict");
    const auto verdict = [](VoidVerdict v) { return static_cast<int>(v); };
    QTest::newRow("an award of the event") << true << 2 << false << qint64{7} << verdict(VoidVerdict::Voidable);
    QTest::newRow("voided already") << true << 2 << true << qint64{7} << verdict(VoidVerdict::AlreadyVoided);
    QTest::newRow("an earlier event") << true << 2 << false << qint64{6} << verdict(VoidVerdict::EarlierEvent);
    QTest::newRow("voided in an earlier event")
        << true << 2 << true << qint64{6} << verdict(VoidVerdict::AlreadyVoided);
    QTest::newRow("no prize landed") << true << 0 << false << qint64{7} << verdict(VoidVerdict::NoSuchAward);
    QTest::newRow("no such landing") << false << 0 << false << qint64{0} << verdict(VoidVerdict::NoSuchAward);
}

void TestDrawRules::voidIsJudgedOnTheAwardAndItsEvent()
{
    QFETCH(bool, found);
    QFETCH(int, slot);
    QFETCH(bool, voided);
    QFETCH(qint64, eventId);
    QFETCH(int, verdict);
    // The braces fill the award's fields by position, so found, slot, voided and eventId must stay
    // in this order.
    QCOMPARE(static_cast<int>(judgeVoid({found, slot, voided, eventId}, 7)), verdict);
}

void TestDrawRules::voidGivesTheUnitBackToItsOwnPrize_data()
{
    QTest::addColumn<QByteArray>("slotName");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("after");
    QTest::addColumn<QByteArray>("quantity");
    // Whether a raffle whose other slots are used up is open again afterwards.
    QTest::addColumn<bool>("open");
    QTest::newRow("used up, back to one") << QByteArray("Car") << 0 << true << 1 << QByteArray("1") << true;
    QTest::newRow("one more of several") << QByteArray("Car") << 4 << true << 5 << QByteArray("5") << true;
    QTest::newRow("no limit counts back up") << QByteArray("Car") << -5 << true << -4 << QByteArray("-4") << true;
    // Adding 1 to the highest int is undefined in C++ for a signed value. The wrap expected here
    // has to be computed in a way that defines it, for instance in unsigned arithmetic.
    QTest::newRow("the highest wraps to the lowest")
        << QByteArray("Car") << INT_MAX << true << INT_MIN << QByteArray("-2147483648") << true;
    QTest::newRow("another prize in the slot") << QByteArray("Bike") << 0 << false << 0 << QByteArray("0") << false;
}

void TestDrawRules::voidGivesTheUnitBackToItsOwnPrize()
{
    QFETCH(QByteArray, slotName);
    QFETCH(int, count);
    QFETCH(bool, taken);
    QFETCH(int, after);
    QFETCH(QByteArray, quantity);
    QFETCH(bool, open);
    Prize prize{slotName.toStdString(), std::to_string(count), count, {}};
    // The unit goes back only if the slot still holds a prize of the awarded name. Once the
    // operator has put a Bike where the Car was, the call returns false and changes neither count
    // nor text.
    QCOMPARE(giveOneBack(prize, "Car"), taken);
    QCOMPARE(prize.stock, after);
    QCOMPARE(QByteArray::fromStdString(prize.quantity), quantity);
    // The raffle's end follows the texts: a used-up slot given its unit back is named again.
    ProgramState state = stateWithPrizes({{{"A", "0"}, {"B", "0"}, {"C", "0"}, {"D", "0"}}});
    // The other three slots have the text 0 and are named by the mark, so slot 1 alone decides.
    // With the text 1 it keeps its name and the raffle is open; with 0 it is named too and the
    // raffle is over.
    state.prizes[0] = prize;
    markExhaustedPrizes(state);
    QCOMPARE(!raffleIsOver(state), open);
    // The winner count wraps to the lowest int on the way up, and taking one off must undo exactly
    // that.
    QCOMPARE(oneWinnerLess(oneMoreWinner(INT_MAX)), INT_MAX);
}

void TestDrawRules::takingOneCountsDownAndWritesTheText_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("expectedCount");
    QTest::addColumn<QByteArray>("expectedText");
    QTest::newRow("3 becomes 2") << 3 << 2 << QByteArray("2");
    QTest::newRow("the last one writes the text 0") << 1 << 0 << QByteArray("0");
    QTest::newRow("negative counts go on down") << -1 << -2 << QByteArray("-2");
    QTest::newRow("the lowest count wraps to the highest") << INT_MIN << INT_MAX << QByteArray("2147483647");
}

void TestDrawRules::takingOneCountsDownAndWritesTheText()
{
    QFETCH(int, count);
    QFETCH(int, expectedCount);
    QFETCH(QByteArray, expectedText);
    // The text "seven" says nothing about the count, so the new text can only come from the count
    // and not from reading the old text.
    Prize prize{"Car", "seven", count, QByteArray("picture")};
    takeOne(prize);
    QCOMPARE(prize.stock, expectedCount);
    QCOMPARE(QByteArray::fromStdString(prize.quantity), expectedText);
    QCOMPARE(QByteArray::fromStdString(prize.name), QByteArray("Car"));
    QCOMPARE(prize.picture, QByteArray("picture"));
    QCOMPARE(oneMoreWinner(INT_MAX), INT_MIN);
}

void TestDrawRules::outcomeIsWhatTheKioskShows_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<QByteArray>("announced");
    QTest::addColumn<QByteArray>("quantities");
    QTest::newRow("an award") << 3 << QByteArray("Car") << QByteArray("1 2 4 4");
    QTest::newRow("nothing awarded") << 0 << QByteArray::fromStdString(noPrizeText()) << QByteArray("1 2 seven 4");
}

void TestDrawRules::outcomeIsWhatTheKioskShows()
{
    QFETCH(int, slot);
    QFETCH(QByteArray, announced);
    QFETCH(QByteArray, quantities);
    // Slot 3 differs from the outcome in name, text and stock, so each value that is taken over,
    // or left alone, can be told apart.
    ProgramState state = stateWithPrizes({{{"A", "1"}, {"B", "2"}, {"Rocket", "seven"}, {"D", "4"}}});
    state.wonPrizeName = "earlier";
    LandingOutcome outcome;
    outcome.slot = slot;
    outcome.prizeName = slot != 0 ? "Car" : noPrizeText();
    // Stock and quantity are filled in for both rows. With slot 0 they belong to no prize and must
    // be ignored, while the name and the winner count still apply.
    outcome.stockLeft = 4;
    outcome.quantity = "4";
    outcome.winnerCount = 17;
    applyLandingOutcome(state, outcome);
    QCOMPARE(QByteArray::fromStdString(state.wonPrizeName), announced);
    QByteArray shown;
    for (const Prize &prize : state.prizes)
        shown += QByteArray::fromStdString(prize.quantity) + ' ';
    QCOMPARE(shown.trimmed(), quantities);
    // Without an award the stock stays at 0, which is what the load made of the text "seven".
    QCOMPARE(state.prizes[2].stock, slot != 0 ? 4 : 0);
    QCOMPARE(state.winnerCount, 17);
    // The name in the table stays the operator's: the outcome names the prize won.
    QCOMPARE(QByteArray::fromStdString(state.prizes[2].name), QByteArray("Rocket"));
}

void TestDrawRules::raffleIsOverOnceEverySlotIsNamedNoPrize()
{
    // Three table are exhausted from the start; the fourth holds the last prize.
    ProgramState state = stateWithPrizes({{{"A", "0"}, {"B", "0"}, {"C", "1"}, {"D", "0"}}});
    QVERIFY(!raffleIsOver(state));
    markExhaustedPrizes(state);
    QVERIFY(!raffleIsOver(state));
    // Brings the count from 1 to 0 and the text to "0", but leaves the name C. The end is judged
    // by the names, so it takes another markExhaustedPrizes to reach it.
    takeOne(state.prizes[2]);
    QVERIFY(!raffleIsOver(state)); // the award writes the text; the mark names the slot
    // The three slots named earlier are flagged again: the result describes all exhausted slots,
    // not only those newly named.
    QCOMPARE(markExhaustedPrizes(state), (std::array<bool, 4>{true, true, true, true}));
    QVERIFY(raffleIsOver(state));
    // A slot whose name only resembles the text does not end it.
    state.prizes[0].name = noPrizeText() + " ";
    QVERIFY(!raffleIsOver(state));
}

QTEST_MAIN(TestDrawRules)
#include "tst_drawrules.moc"
