#pragma once

// A private PulseAudio server with one null sink for tests that check real PCM, and a
// recording of what the sink plays.
//
// start() runs before the application object exists: it points XDG_RUNTIME_DIR (0700) and
// XDG_CONFIG_HOME (its cookie) of this process, and of the children it starts later, at a
// private folder. The server is this process's child and is killed with it, even while it
// is stopped with SIGSTOP, so a crash leaves no server behind.

#include "support/files.h"

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace raffle::testing {

// Mono 8 kHz: enough to count a 440 Hz tone's swings.
constexpr int monitorRate = 8000;

// "dummy" is the default output. norewinds=1: without it the null sink can hold a new
// stream back for over a second.
class SoundServer {
public:
    bool start()
    {
        char folder[] = "/tmp/raffle-pulse-XXXXXX";
        if (!mkdtemp(folder)) // mode 0700, as the server demands of its runtime folder
            return fail("mkdtemp failed");
        m_folder = folder;
        const QByteArray config = m_folder + "/config";
        mkdir(config.constData(), 0700);
        setenv("XDG_RUNTIME_DIR", m_folder.constData(), 1);
        setenv("XDG_CONFIG_HOME", config.constData(), 1);
        unsetenv("PULSE_SERVER");

        const QByteArray log = m_folder + "/server.log";
        m_pid = fork();
        if (m_pid < 0)
            return fail("fork failed");
        if (m_pid == 0) {
            // SIGKILL: a stopped server would hold any other signal until it is continued.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int out = open(log.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out >= 0) {
                dup2(out, STDOUT_FILENO);
                dup2(out, STDERR_FILENO);
            }
            execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                   "--load=module-native-protocol-unix",
                   "--load=module-null-sink sink_name=dummy rate=44100 norewinds=1", static_cast<char *>(nullptr));
            _exit(127);
        }
        const QByteArray socket = m_folder + "/pulse/native";
        for (int wait = 0; wait < 200; ++wait) { // up to 10 s
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
                    return fail("pulseaudio is not installed");
                return fail("pulseaudio exited: " + readLog());
            }
            if (access(socket.constData(), F_OK) == 0)
                return true;
            usleep(50000);
        }
        stop();
        return fail("pulseaudio did not come up: " + readLog());
    }

    void stop()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGCONT); // a stopped server acts on SIGTERM only once continued
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
        if (!m_folder.isEmpty())
            QDir(QString::fromLocal8Bit(m_folder)).removeRecursively();
    }

    // The server stops answering, as one hung in the kernel or in a debugger would, and
    // later goes on where it stopped.
    bool pause() const { return m_pid > 0 && kill(m_pid, SIGSTOP) == 0; }
    bool resume() const { return m_pid > 0 && kill(m_pid, SIGCONT) == 0; }

    bool running() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    QByteArray problem() const { return m_problem; }

private:
    bool fail(const QByteArray &why)
    {
        m_problem = why;
        return false;
    }
    QByteArray readLog() const { return readFile(QString::fromLocal8Bit(m_folder + "/server.log")).trimmed(); }

    QByteArray m_folder;
    QByteArray m_problem;
    pid_t m_pid = -1;
};

inline QString pactl(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    process.waitForFinished(10000);
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// Lines such as "12	0	3	protocol-native.c	s16le 2ch 44100Hz".
inline QStringList sinkInputs()
{
    return pactl({"list", "short", "sink-inputs"}).split(u'\n', Qt::SkipEmptyParts);
}

inline QString sinkState()
{
    const QStringList fields = pactl({"list", "short", "sinks"}).split(u'\t');
    return fields.isEmpty() ? QString() : fields.last();
}

// What the null sink plays, recorded from its monitor as mono PCM.
class MonitorRecording {
public:
    bool start()
    {
        m_process.start(QStringLiteral("parec"),
                        {"--device=dummy.monitor", "--format=s16le", "--rate=" + QString::number(monitorRate),
                         "--channels=1", "--raw", "--latency-msec=20"});
        return m_process.waitForStarted(10000);
    }
    // Recording for real once the server lists it.
    static bool listed() { return !pactl({"list", "short", "source-outputs"}).isEmpty(); }
    ~MonitorRecording()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    // Swings from below -1000 to above +1000 and back so far: 880 per second of the tone.
    int swings()
    {
        m_pcm += m_process.readAllStandardOutput();
        const auto *samples = reinterpret_cast<const std::int16_t *>(m_pcm.constData());
        int count = 0;
        int side = 0;
        for (qsizetype i = 0; i < m_pcm.size() / 2; ++i) {
            const int now = samples[i] > 1000 ? 1 : samples[i] < -1000 ? -1 : 0;
            if (now != 0 && side != 0 && now != side)
                ++count;
            if (now != 0)
                side = now;
        }
        return count;
    }

private:
    QProcess m_process;
    QByteArray m_pcm;
};

} // namespace raffle::testing
