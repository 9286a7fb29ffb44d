// The kiosk watchdog's rules: which ends of the raffle start it again, when the watchdog
// gives up, the limits it takes from the environment and the arguments it passes on.
#include "kiosk/restartpolicy.h"

#include <QtTest>

using namespace raffle::kiosk;
using namespace std::chrono_literals;

// Qt's metatype macros specialise a template, so they must stand at global scope, outside any
// namespace.
Q_DECLARE_METATYPE(raffle::kiosk::Next)

namespace {

// One end of the raffle: when (seconds after the first start) and with which status.
struct End {
    // Fractional, so that a row can fall just short of a period: 1.999 against 2.
    double at;
    // Zero is the operator's exit; the rows treat any other value as a crash or an error.
    unsigned long status;
};

constexpr unsigned long accessViolation = 0xC0000005;

} // namespace

// The table's cells are stored by metatype, so the vector types used as columns are declared here,
// once End is complete.
Q_DECLARE_METATYPE(std::vector<End>)
Q_DECLARE_METATYPE(std::vector<raffle::kiosk::Next>)

class TestRestartPolicy : public QObject {
    Q_OBJECT

private slots:
    // QtTest finds a test's rows by the suffix _data, so the two slots of a pair must be renamed
    // together.
    void followsEachEnd_data();
    void followsEachEnd();
    void takesTheLimitsFromTheEnvironment_data();
    void takesTheLimitsFromTheEnvironment();
    void passesTheArgumentsOnAsTyped_data();
    void passesTheArgumentsOnAsTyped();
};

void TestRestartPolicy::followsEachEnd_data()
{
    QTest::addColumn<int>("restarts");
    QTest::addColumn<int>("period");
    QTest::addColumn<std::vector<End>>("ends");
    QTest::addColumn<std::vector<Next>>("expected");

    const Next R = Next::Restart, G = Next::GiveUp, E = Next::End;
    QTest::newRow("the operator's exit ends the kiosk at once")
        << 5 << 60 << std::vector<End>{{0, 0}} << std::vector<Next>{E};
    QTest::newRow("a crash and an error status are started again, the exit ends")
        << 5 << 60 << std::vector<End>{{1, accessViolation}, {2, 1}, {3, 0}} << std::vector<Next>{R, R, E};
    // The restarts at 0 to 4 s fill the limit of five; the end at 5 s finds all of them younger
    // than 60 s.
    QTest::newRow("the sixth crash within the period gives up")
        << 5 << 60 << std::vector<End>{{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}}
        << std::vector<Next>{R, R, R, R, R, G};
    QTest::newRow("no restart allowed gives up at the first crash")
        << 0 << 60 << std::vector<End>{{0, accessViolation}} << std::vector<Next>{G};
    // At 2 s the restart made at 0 s is exactly 2 s old and has dropped out, so the limit of one
    // is free again.
    QTest::newRow("a restart exactly one period old no longer counts")
        << 1 << 2 << std::vector<End>{{0, 1}, {2, 1}, {4, 1}} << std::vector<Next>{R, R, R};
    QTest::newRow("a restart just within the period still counts")
        << 1 << 2 << std::vector<End>{{0, 1}, {1.999, 1}} << std::vector<Next>{R, G};
    // At 12 s only the restart at 6 s is younger than 10 s, one of the two allowed; the later ends
    // repeat this.
    QTest::newRow("crashes spread out never add up")
        << 2 << 10 << std::vector<End>{{0, 1}, {6, 1}, {12, 1}, {18, 1}, {24, 1}} << std::vector<Next>{R, R, R, R, R};
}

void TestRestartPolicy::followsEachEnd()
{
    QFETCH(int, restarts);
    QFETCH(int, period);
    QFETCH(std::vector<End>, ends);
    QFETCH(std::vector<Next>, expected);

    // One policy serves the whole row, since each answer depends on the restarts it granted
    // before.
    RestartPolicy policy(Limits{restarts, std::chrono::seconds(period)});
    // Read once: the ends are computed from it, so no row has to wait for real time to pass.
    const Clock::time_point start = Clock::now();
    std::vector<Next> seen;
    for (const End &end : ends)
        seen.push_back(policy.afterEnd(
            end.status, start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(end.at))));
    QCOMPARE(seen, expected);
}

void TestRestartPolicy::takesTheLimitsFromTheEnvironment_data()
{
    QTest::addColumn<QByteArray>("restarts"); // "-" for a variable that is not set
    QTest::addColumn<QByteArray>("period");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("expectedRestarts");
    QTest::addColumn<int>("expectedPeriod");

    QTest::newRow("unset takes five restarts in sixty seconds")
        << QByteArray("-") << QByteArray("-") << true << 5 << 60;
    // An empty value reaches limitsFrom as an empty string, not as null, and must give the same
    // defaults.
    QTest::newRow("empty takes the default too") << QByteArray("") << QByteArray("") << true << 5 << 60;
    QTest::newRow("whole numbers are taken") << QByteArray("2") << QByteArray("007") << true << 2 << 7;
    QTest::newRow("zero restarts is a limit") << QByteArray("0") << QByteArray("-") << true << 0 << 60;
    // In the refused rows the last two cells only fill their columns; the test returns before it
    // compares them.
    QTest::newRow("a word is refused") << QByteArray("five") << QByteArray("-") << false << 0 << 0;
    QTest::newRow("a sign is refused") << QByteArray("-") << QByteArray("-1") << false << 0 << 0;
    QTest::newRow("a blank is refused") << QByteArray("5 ") << QByteArray("-") << false << 0 << 0;
    QTest::newRow("a number too large is refused") << QByteArray("99999999999") << QByteArray("-") << false << 0 << 0;
}

void TestRestartPolicy::takesTheLimitsFromTheEnvironment()
{
    QFETCH(QByteArray, restarts);
    QFETCH(QByteArray, period);
    QFETCH(bool, accepted);

    // The pointer leads into the fetched QByteArray, taken by reference, which lives until the
    // test returns.
    const auto variable = [](const QByteArray &value) { return value == "-" ? nullptr : value.constData(); };
    const std::optional<Limits> limits = limitsFrom(variable(restarts), variable(period));
    QCOMPARE(limits.has_value(), accepted);
    // A refusal leaves the optional empty, so it must not be dereferenced below.
    if (!accepted)
        return;
    QTEST(limits->restarts, "expectedRestarts");
    // The cast matches the column's int, as QTEST compares values of one type.
    QTEST(int(limits->period.count()), "expectedPeriod");
}

void TestRestartPolicy::passesTheArgumentsOnAsTyped_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("expected");

    // The two blanks inside the folder's name and its quotes must survive, which splitting and
    // rejoining the arguments could lose.
    QTest::newRow("a quoted program with spaces")
        << QStringLiteral(R"("C:\Program Files\raffle\raffle-kiosk.exe" --data-dir "D:\数据  folder")")
        << QStringLiteral(R"(--data-dir "D:\数据  folder")");
    QTest::newRow("a program not quoted, with several blanks before the arguments")
        << QStringLiteral("raffle-kiosk.exe \t  --data-dir x") << QStringLiteral("--data-dir x");
    QTest::newRow("no arguments") << QStringLiteral(R"("C:\raffle\raffle-kiosk.exe")") << QString();
    QTest::newRow("only blanks after the program") << QStringLiteral("raffle-kiosk.exe   ") << QString();
    QTest::newRow("a quote never closed takes the whole line as the program")
        << QStringLiteral(R"("C:\raffle\raffle-kiosk.exe --x)") << QString();
}

void TestRestartPolicy::passesTheArgumentsOnAsTyped()
{
    QFETCH(QString, commandLine);
    QFETCH(QString, expected);
    const std::wstring line = commandLine.toStdWString();
    QCOMPARE(QString::fromStdWString(std::wstring(commandLineTail(line))), expected);
}

// No application object is made, as nothing here needs an event loop. The moc file follows because
// Q_OBJECT stands in this source file.
QTEST_APPLESS_MAIN(TestRestartPolicy)
#include "tst_restartpolicy.moc"
