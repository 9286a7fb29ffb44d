// The spin sequence: the pointer's rotation slowed down notification by notification,
// the crawl with its random stop, and the end of every spin.
#include "support/programtestcase.h"

#include "controls/animationbox.h"
#include "draw/spinview.h"

#include <QtTest>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

using namespace raffle;
using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds launchInterval{10}; // as the launch sets it
constexpr std::chrono::milliseconds tickPeriod = AnimationBox::tickPeriod;

// The routing table gives each event exactly one handler; the test replaces the table's
// handler of `signal` with its own.
template <typename Sender, typename Signal, typename Handler>
void route(Sender *sender, Signal signal, QObject *context, Handler handler)
{
    QObject::disconnect(sender, QMetaMethod::fromSignal(signal), nullptr, QMetaMethod());
    QObject::connect(sender, signal, context, handler);
}

// What the pointer and the program hold right after a notification was answered.
struct Answer {
    Clock::time_point time;
    int stepAngle = 0;
    std::chrono::milliseconds interval{0};
    std::optional<Clock::time_point> stopDeadline;
};

// The longest a spin launched with `firstStep` can last by the rules: each deceleration
// step takes its interval rounded up to the next tick, and at most every other step keeps
// the pointer's place unnoticed; the crawl cannot go on past an interval of 1500 ms, the
// longest stop deadline.
std::chrono::milliseconds longestSpin(int firstStep)
{
    std::chrono::milliseconds total{0};
    for (int k = 0; k < firstStep; ++k)
        total += 2 * (launchInterval + std::chrono::milliseconds{k} + tickPeriod);
    for (auto interval = launchInterval + std::chrono::milliseconds{firstStep}; interval <= 1501ms; ++interval)
        total += interval + tickPeriod;
    return total;
}

} // namespace

class TestSpinView : public testing::ProgramTestCase {
    Q_OBJECT
private slots:
    void init();

    void decelerationLosesADegreeAndGainsAMillisecondPerNotification_data();
    void decelerationLosesADegreeAndGainsAMillisecondPerNotification();
    void launchOfOneDegreeGoesStraightToTheCrawl();
    void everySpinEndsOnce_data();
    void everySpinEndsOnce();

private:
    const AnimationObject &pointer() { return *window().wheelBox->scene().object(state().pointerId); }
    // What the launch leaves behind: the first step angle, the first interval and the
    // pointer's rotation.
    void launch(int firstStep);
    // Runs the clock until `count` notifications have been answered or `limit` passed.
    void runUntilAnswers(std::size_t count, std::chrono::milliseconds limit);

    std::vector<Answer> m_answers;
    std::vector<Clock::time_point> m_stops; // times of the rotation-stopped notifications
};

void TestSpinView::init()
{
    QVERIFY(startProgram());
    m_test->random.seed(7);
    m_answers.clear();
    m_stops.clear();
    MainWindow &w = window();
    route(w.wheelBox, &AnimationBox::rotationStopped, &w, [this](int id) {
        QCOMPARE(id, state().pointerId);
        m_stops.push_back(m_test->clock.now());
    });
    // Watches the answers, after advanceSpin has given them.
    QObject::connect(w.wheelBox, &AnimationBox::objectMoved, &w, [this] {
        const AnimationObject &p = pointer();
        m_answers.push_back({m_test->clock.now(), p.stepAngle, p.interval, p.stopDeadline});
    });
}

void TestSpinView::launch(int firstStep)
{
    QVERIFY(window().wheelBox->startAutoRotate(state().pointerId, firstStep, launchInterval));
}

void TestSpinView::runUntilAnswers(std::size_t count, std::chrono::milliseconds limit)
{
    const Clock::time_point end = m_test->clock.now() + limit;
    while (m_answers.size() < count && m_test->clock.now() < end)
        m_test->clock.advance(tickPeriod);
}

void TestSpinView::decelerationLosesADegreeAndGainsAMillisecondPerNotification_data()
{
    QTest::addColumn<int>("firstStep");
    QTest::newRow("two degrees: one notification to one degree") << 2;
    QTest::newRow("a middling launch") << 37;
    QTest::newRow("a strong launch") << 150;
}

void TestSpinView::decelerationLosesADegreeAndGainsAMillisecondPerNotification()
{
    QFETCH(int, firstStep);
    launch(firstStep);
    runUntilAnswers(std::size_t(firstStep), longestSpin(firstStep));
    QCOMPARE(int(m_answers.size()), firstStep);
    QVERIFY(m_stops.empty());

    Clock::time_point previous = m_answers.front().time - launchInterval;
    for (int k = 1; k < firstStep; ++k) {
        const Answer &answer = m_answers[std::size_t(k - 1)];
        QCOMPARE(answer.stepAngle, firstStep - k);
        QCOMPARE(answer.interval, launchInterval + std::chrono::milliseconds{k});
        QVERIFY(!answer.stopDeadline);
        // The step before came no sooner than the interval then in force allowed.
        QVERIFY(answer.time - previous >= launchInterval + std::chrono::milliseconds{k - 1});
        previous = answer.time;
    }
    // Notification firstStep - 1 brought the step down to one degree; the next one starts
    // the crawl with a stop deadline.
    const Answer &crawl = m_answers.back();
    QCOMPARE(crawl.stepAngle, 1);
    QCOMPARE(crawl.interval, launchInterval + std::chrono::milliseconds{firstStep});
    QVERIFY(crawl.stopDeadline);
    QVERIFY(*crawl.stopDeadline >= crawl.time + 100ms && *crawl.stopDeadline <= crawl.time + 1500ms);
}

void TestSpinView::launchOfOneDegreeGoesStraightToTheCrawl()
{
    launch(1);
    runUntilAnswers(40, 2000ms);
    QCOMPARE(int(m_answers.size()), 40);

    std::vector<std::chrono::milliseconds> deadlines;
    for (std::size_t i = 0; i < m_answers.size(); ++i) {
        const Answer &answer = m_answers[i];
        QCOMPARE(answer.stepAngle, 1);
        QCOMPARE(answer.interval, launchInterval + std::chrono::milliseconds{1 + int(i)});
        // Every crawl step re-arms the deadline with a fresh draw from 100 .. 1500 ms.
        QVERIFY(answer.stopDeadline);
        const std::chrono::milliseconds ahead = *answer.stopDeadline - answer.time;
        QVERIFY(ahead >= 100ms && ahead <= 1500ms);
        deadlines.push_back(ahead);
    }
    std::sort(deadlines.begin(), deadlines.end());
    QVERIFY(std::unique(deadlines.begin(), deadlines.end()) - deadlines.begin() > 20);
    // An interval this short is always outlasted by the deadline.
    QVERIFY(m_stops.empty());
}

void TestSpinView::everySpinEndsOnce_data()
{
    QTest::addColumn<int>("startAngle");
    QTest::addColumn<int>("firstStep");
    QTest::newRow("one degree") << 0 << 1;
    QTest::newRow("forty degrees") << 0 << 40;
    QTest::newRow("a hundred degrees") << 0 << 100;
    QTest::newRow("179: the largest step that always moves") << 0 << 179;
    QTest::newRow("180: every half turn keeps the place") << 0 << 180;
    QTest::newRow("201: passes through the half turn") << 0 << 201;
    QTest::newRow("quarter turns from 45 degrees keep the place") << 45 << 90;
}

void TestSpinView::everySpinEndsOnce()
{
    QFETCH(int, startAngle);
    QFETCH(int, firstStep);
    if (startAngle != 0) {
        // The pointer rests where an earlier rotation left it.
        const QSignalBlocker unanswered(window().wheelBox);
        QVERIFY(window().wheelBox->startAutoRotate(state().pointerId, startAngle, launchInterval, startAngle));
        m_test->clock.advance(launchInterval + tickPeriod);
        QCOMPARE(pointer().angle, startAngle);
        QVERIFY(!pointer().rotationActive);
    }

    const Clock::time_point launchTime = m_test->clock.now();
    launch(firstStep);
    const Clock::time_point limit = launchTime + longestSpin(firstStep);
    while (m_stops.empty() && m_test->clock.now() < limit)
        m_test->clock.advance(1000ms);
    QCOMPARE(int(m_stops.size()), 1);

    // The whole deceleration ran before the crawl could end it.
    QVERIFY(int(m_answers.size()) >= firstStep);
    QCOMPARE(m_answers.back().stepAngle, 1);
    QVERIFY(m_stops.front() >= m_answers.back().time + 100ms);
    QVERIFY(!pointer().rotationActive);

    // The pointer rests, and nothing more is raised.
    const int restingAngle = pointer().angle;
    const std::size_t answers = m_answers.size();
    m_test->clock.advance(5000ms);
    QCOMPARE(int(m_stops.size()), 1);
    QCOMPARE(m_answers.size(), answers);
    QCOMPARE(pointer().angle, restingAngle);
}

QTEST_MAIN(TestSpinView)
#include "tst_spinview.moc"
