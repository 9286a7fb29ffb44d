// Linked into a program whose start-up is measured: when the program's first top-level
// window has painted, prints one line and ends the program with exit status 0:
//   first-frame rss-kb <resident kB> application-ns <t> paint-ns <t> frame-ns <t>
// The times are CLOCK_MONOTONIC readings in nanoseconds: when the QApplication's
// construction ran its start-up functions (the X connection is open by then), when the
// window's first paint began and when the frame was out. The caller
// reads the same clock at launch. The program itself is unchanged; the probe hooks in when
// its QApplication is constructed.

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace {

long long monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

long residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

class FirstFrameProbe final : public QObject {
public:
    explicit FirstFrameProbe(QObject *parent) : QObject(parent), m_applicationNs(monotonicNanoseconds()) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_painted && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->isWindow()) {
            m_painted = true;
            m_paintNs = monotonicNanoseconds();
            // The window's children paint in the same pass, and the pass ends by flushing the
            // backing store to the screen: the frame is out by the event loop's next turn.
            QTimer::singleShot(0, this, &FirstFrameProbe::report);
        }
        return false;
    }

private:
    void report()
    {
        const long long frameNs = monotonicNanoseconds();
        std::printf("first-frame rss-kb %ld application-ns %lld paint-ns %lld frame-ns %lld\n", residentKilobytes(),
                    m_applicationNs, m_paintNs, frameNs);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

    const long long m_applicationNs;
    long long m_paintNs = 0;
    bool m_painted = false;
};

void installFirstFrameProbe()
{
    QCoreApplication *application = QCoreApplication::instance();
    application->installEventFilter(new FirstFrameProbe(application));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installFirstFrameProbe)
