// Linked into a program whose start-up is measured: when the program's first top-level
// window has painted and the frame has reached the X server, prints one line and ends the
// program with exit status 0:
//   first-frame rss-kb <resident kB> application-ns <t> paint-ns <t> frame-ns <t>
// The times are CLOCK_MONOTONIC readings in nanoseconds: when the QApplication's
// construction ran its start-up functions (the X connection is open by then), when the
// window's first paint began and when the X server had the frame. The caller reads the same
// clock at launch. The program itself is unchanged; the probe hooks in when its
// QApplication is constructed.

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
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
            // backing store to the X server. Posted events wait until the pass is over; at
            // the highest priority this one comes before whatever the program itself queued
            // behind its first frame, which the frame does not wait for.
            QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
        }
        return false;
    }

    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        report();
        return true;
    }

private:
    // Waits until the X server has handled every request sent so far, the frame among them.
    static void waitForServer()
    {
        auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
        if (!connection)
            return;
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }

    void report()
    {
        waitForServer();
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
