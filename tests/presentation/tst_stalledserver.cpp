// A sound server that stops answering (SIGSTOP) while the music or the jingle plays. The
// interface thread goes on with its events and every sound call returns; the player goes
// silent, and the next play request after the server answers again (SIGCONT) is heard. A
// program that ends while the server is stopped ends at once, with exit status 0.
//
// Each case runs in a child process, as the program would, with the real output and the
// real player: Qt connects to a sound server once per process, and a child whose interface
// thread blocks for good is reported by the parent after a bound instead of hanging the
// test. The parent owns the server and continues it whatever became of the child. Time is
// real throughout, as the server's stall is: the waits stand for how long it lasts.
#include "support/testprogram.h"

#include "core/filepath.h"
#include "presentation/audiooutput.h"
#include "presentation/mp3fixtures.h"
#include "presentation/mp3player.h"
#include "presentation/sounds.h"
#include "presentation/soundserver.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>

using namespace raffle;
using namespace raffle::testing;

namespace {

const char childSwitch[] = "--child";

constexpr double musicSeconds = 1.0;  // 44100 Hz stereo, played without end
constexpr double jingleSeconds = 1.5; // 22050 Hz mono, one pass
// Generous bounds for what must not wait on the sound server at all.
constexpr qint64 promptLimit = 2000; // ms, for one sound call and for a gap in the ticks
constexpr int soundTimeout = 15000;  // ms, for a tone to be heard whole
constexpr int childLimit = 90000;    // ms, for a whole case; a blocked child never ends
constexpr int exitLimit = 10000;     // ms, from the end of a case to the child's exit
// ms: libpulse gives up on a request the server leaves unanswered for 30 s.
constexpr int longStall = 33000;
const QByteArray endingMark = "ending the program";

SoundServer server; // the parent's

// The swings of at least nine tenths of the tone: leftovers of a stream the server held
// when it stopped (a quarter of a second at most) never add up to that.
int heardWhole(double seconds)
{
    return int(2 * toneHz * seconds * 0.9);
}

} // namespace

// The cases, each in a child of its own.
class StalledServerChild : public QObject {
    Q_OBJECT
public:
    StalledServerChild(QString fixtures, pid_t serverPid) : m_fixtures(std::move(fixtures)), m_serverPid(serverPid) {}

private slots:
    void init();
    void cleanup();
    void interfaceGoesOnAndSoundComesBack_data();
    void interfaceGoesOnAndSoundComesBack();
    void soundComesBackAfterALongStall();
    void endsPromptlyWhileStalled();

private:
    void pauseServer();
    void resumeServer();
    // Ticks on the interface thread and keeps the longest time it went without a tick.
    void beat() { m_longestGap = std::max(m_longestGap, m_sinceBeat.restart()); }
    qint64 longestGap() { return std::max(m_longestGap, m_sinceBeat.elapsed()); }
    template <typename Call> qint64 timed(Call call)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        call();
        return elapsed.elapsed();
    }
    void tickMusic(bool on)
    {
        m_test->window().musicCheckBox->setChecked(on);
        applyMusicSetting(m_test->window(), m_test->state(), *m_player);
    }

    const QString m_fixtures;
    const pid_t m_serverPid;
    std::unique_ptr<TestProgram> m_test;
    std::unique_ptr<QtAudioOutputFactory> m_outputs;
    std::unique_ptr<Mp3Player> m_player;
    std::unique_ptr<MonitorRecording> m_monitor;
    QTimer m_heartbeat;
    QElapsedTimer m_sinceBeat;
    qint64 m_longestGap = 0;
};

void StalledServerChild::init()
{
    m_monitor = std::make_unique<MonitorRecording>();
    QVERIFY(m_monitor->start());
    QTRY_VERIFY_WITH_TIMEOUT(MonitorRecording::listed(), soundTimeout);
    m_test = std::make_unique<TestProgram>();
    QVERIFY(m_test->start());
    const QDir sounds(m_test->programFolder.filePath(QStringLiteral("sound")));
    QVERIFY(sounds.mkpath(QStringLiteral(".")));
    QVERIFY(QFile::copy(m_fixtures + "/music.mp3", sounds.filePath(u"恭喜发财.mp3"_qs)));
    QVERIFY(QFile::copy(m_fixtures + "/jingle.mp3", sounds.filePath(u"中奖.mp3"_qs)));
    m_outputs = std::make_unique<QtAudioOutputFactory>();
    m_player = std::make_unique<Mp3Player>(*m_outputs);
    connect(&m_heartbeat, &QTimer::timeout, this, &StalledServerChild::beat, Qt::UniqueConnection);
    m_heartbeat.start(10);
}

void StalledServerChild::cleanup()
{
    m_heartbeat.stop();
    m_player.reset();
    m_outputs.reset();
    m_test.reset();
    m_monitor.reset();
}

void StalledServerChild::pauseServer()
{
    QVERIFY(kill(m_serverPid, SIGSTOP) == 0);
    m_sinceBeat.start();
    m_longestGap = 0;
}

void StalledServerChild::resumeServer()
{
    QVERIFY(kill(m_serverPid, SIGCONT) == 0);
}

void StalledServerChild::interfaceGoesOnAndSoundComesBack_data()
{
    QTest::addColumn<bool>("duringMusic"); // else during the jingle
    QTest::newRow("stalled during the music") << true;
    QTest::newRow("stalled during the jingle") << false;
}

void StalledServerChild::interfaceGoesOnAndSoundComesBack()
{
    QFETCH(bool, duringMusic);

    int before = m_monitor->swings();
    if (duringMusic)
        tickMusic(true);
    else
        playWinJingle(m_test->state(), *m_player);
    // Well under way: the server holds the stream and plays it.
    QTRY_VERIFY_WITH_TIMEOUT(m_monitor->swings() - before >= heardWhole(0.5), soundTimeout);
    pauseServer();

    // What the draw does meanwhile, as a landing would: the jingle, the announcement's
    // two seconds, the music setting; then the operator plays with the music check box.
    std::vector<std::pair<const char *, qint64>> calls;
    calls.emplace_back("jingle", timed([&] { playWinJingle(m_test->state(), *m_player); }));
    QTest::qWait(2000); // the announcement, dispatching events as the program's clock does
    calls.emplace_back("music setting", timed([&] { tickMusic(true); }));
    QTest::qWait(500);
    calls.emplace_back("music untick", timed([&] { tickMusic(false); }));
    calls.emplace_back("play", timed([&] { playMp3(*m_player, -1, {backgroundMusicPath(m_test->state())}); }));
    QTest::qWait(500);
    calls.emplace_back("stop", timed([&] { stopAllSound(*m_player); }));
    QTest::qWait(500);
    const qint64 gap = longestGap();
    qInfo("longest time without a tick on the interface thread while the server was stopped: %lld ms", gap);
    for (const auto &[what, took] : calls)
        QVERIFY2(took < promptLimit, qPrintable(QStringLiteral("%1 took %2 ms").arg(what).arg(took)));
    QVERIFY2(gap < promptLimit, qPrintable(QString::number(gap)));
    QVERIFY(!m_player->isPlaying()); // stopped last; nothing waits to play

    resumeServer();
    // The next play request is heard whole.
    before = m_monitor->swings();
    if (duringMusic) {
        tickMusic(true); // the music after the next landing
        QTRY_VERIFY_WITH_TIMEOUT(m_monitor->swings() - before >= heardWhole(2 * musicSeconds), soundTimeout);
    } else {
        playWinJingle(m_test->state(), *m_player);
        QTRY_VERIFY_WITH_TIMEOUT(m_monitor->swings() - before >= heardWhole(jingleSeconds), soundTimeout);
    }
}

void StalledServerChild::soundComesBackAfterALongStall()
{
    tickMusic(true);
    QTRY_VERIFY_WITH_TIMEOUT(m_monitor->swings() >= heardWhole(0.5), soundTimeout);
    pauseServer();
    // A landing: the player goes to open the jingle's stream, and the server leaves it
    // unanswered for longer than the client library waits for an answer.
    playWinJingle(m_test->state(), *m_player);
    QTest::qWait(longStall);
    resumeServer();
    QTest::qWait(500);
    const qint64 gap = longestGap();
    QVERIFY2(gap < promptLimit, qPrintable(QString::number(gap)));

    const int before = m_monitor->swings();
    const qint64 took = timed([&] { playWinJingle(m_test->state(), *m_player); });
    QVERIFY2(took < promptLimit, qPrintable(QString::number(took)));
    QTRY_VERIFY_WITH_TIMEOUT(m_monitor->swings() - before >= heardWhole(jingleSeconds), soundTimeout);
}

void StalledServerChild::endsPromptlyWhileStalled()
{
    tickMusic(true);
    QTRY_VERIFY_WITH_TIMEOUT(m_monitor->swings() >= heardWhole(0.5), soundTimeout);
    pauseServer();
    // A landing: the player goes to open the jingle's stream, which the server never
    // answers, and is held there well before the program ends.
    playWinJingle(m_test->state(), *m_player);
    QTest::qWait(1000);
    // Told to the parent, which times the rest: the clean-up here, then the program's end.
    fprintf(stdout, "%s\n", endingMark.constData());
    fflush(stdout);
}

// The parent: starts the server, makes the tones and runs each case in a child.
class TestStalledServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void interfaceGoesOnAndSoundComesBack_data();
    void interfaceGoesOnAndSoundComesBack();
    void soundComesBackAfterALongStall();
    void endsPromptlyWhileStalled();

private:
    struct ChildRun {
        bool finished = false;
        int exitCode = -1; // -1: it crashed
        QByteArray output;
        qint64 endingTook = -1; // ms from the ending mark to the exit
    };
    ChildRun runChild(const QString &testCase);
    QTemporaryDir m_dir;
};

void TestStalledServer::initTestCase()
{
    if (!server.running())
        QSKIP(qPrintable("no PulseAudio server: " + QString::fromLocal8Bit(server.problem())));
    QVERIFY(m_dir.isValid());
    QString log;
    QVERIFY2(makeToneMp3(m_dir.filePath("music.mp3"), musicSeconds, 44100, 2, {}, &log), qPrintable(log));
    QVERIFY2(makeToneMp3(m_dir.filePath("jingle.mp3"), jingleSeconds, 22050, 1, {}, &log), qPrintable(log));
}

TestStalledServer::ChildRun TestStalledServer::runChild(const QString &testCase)
{
    ChildRun run;
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(childSwitch), m_dir.path(), QString::number(server.pid()), testCase});
    QElapsedTimer total;
    total.start();
    QElapsedTimer ending;
    while (child.state() != QProcess::NotRunning && total.elapsed() < childLimit) {
        if (ending.isValid() && ending.elapsed() > exitLimit)
            break;
        child.waitForReadyRead(100);
        run.output += child.readAll();
        if (!ending.isValid() && run.output.contains(endingMark))
            ending.start();
    }
    run.finished = child.state() == QProcess::NotRunning;
    if (run.finished) {
        if (ending.isValid())
            run.endingTook = ending.elapsed();
        run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    } else {
        child.kill();
        child.waitForFinished(5000);
    }
    run.output += child.readAll();
    server.resume(); // whatever the child did or failed to do
    for (const QByteArray &line : run.output.split('\n')) {
        if (line.contains("longest time"))
            qInfo("%s", line.trimmed().constData());
    }
    return run;
}

void TestStalledServer::interfaceGoesOnAndSoundComesBack_data()
{
    QTest::addColumn<QString>("row");
    QTest::newRow("stalled during the music") << "stalled during the music";
    QTest::newRow("stalled during the jingle") << "stalled during the jingle";
}

void TestStalledServer::interfaceGoesOnAndSoundComesBack()
{
    QFETCH(QString, row);
    const ChildRun run = runChild("interfaceGoesOnAndSoundComesBack:" + row);
    QVERIFY2(run.finished, qPrintable("still running after " + QString::number(childLimit) +
                                      " ms: its interface thread is blocked\n" + run.output));
    QVERIFY2(run.exitCode == 0, run.output.constData());
}

void TestStalledServer::soundComesBackAfterALongStall()
{
    const ChildRun run = runChild("soundComesBackAfterALongStall");
    QVERIFY2(run.finished, qPrintable("still running after " + QString::number(childLimit) +
                                      " ms: its interface thread is blocked\n" + run.output));
    QVERIFY2(run.exitCode == 0, run.output.constData());
}

void TestStalledServer::endsPromptlyWhileStalled()
{
    const ChildRun run = runChild("endsPromptlyWhileStalled");
    QVERIFY2(run.output.contains(endingMark), run.output.constData());
    QVERIFY2(run.finished,
             qPrintable("still running " + QString::number(exitLimit) + " ms after its case ended\n" + run.output));
    QVERIFY2(run.exitCode == 0, qPrintable((run.exitCode < 0 ? QStringLiteral("crashed")
                                                             : "exit status " + QString::number(run.exitCode)) +
                                           "\n" + run.output));
    qInfo("the child ended %lld ms after its case", run.endingTook);
}

int main(int argc, char **argv)
{
    if (argc == 5 && qstrcmp(argv[1], childSwitch) == 0) {
        // The server's folders come from the parent's environment.
        const QString fixtures = QString::fromLocal8Bit(argv[2]);
        const pid_t serverPid = pid_t(atoi(argv[3]));
        const QStringList arguments{QString::fromLocal8Bit(argv[0]), QString::fromLocal8Bit(argv[4])};
        int result = 0;
        {
            QApplication app(argc, argv);
            StalledServerChild cases(fixtures, serverPid);
            result = QTest::qExec(&cases, arguments);
        }
        // The program's own end.
        exitNowIfPlayerThreadStuck(result);
        return result;
    }

    server.start(); // before anything of Qt looks for a sound server
    int result = 0;
    {
        QCoreApplication app(argc, argv);
        TestStalledServer tests;
        result = QTest::qExec(&tests, argc, argv);
    }
    server.stop();
    return result;
}

#include "tst_stalledserver.moc"
