/*
 * Finds the media module's library, loads it and passes the sound outputs and camera source it
 * makes to the two late holders the program already has. The load can be put off until a window
 * first paints: an event filter on the application sees that paint and queues the load behind it.
 * Each path is tried in turn until one gives the entry function.
 */
#include "program/mediamodule.h"

#include "photos/latecamerasource.h"
#include "platform/files.h"
#include "platform/latelibrary.h"
#include "platform/libraries.h"
#include "presentation/lateaudiooutputs.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <memory>

// The module's one entry: Qt Multimedia's sound outputs and camera source, made on the GUI
// thread.
extern "C" void raffle_make_media(raffle::Clock &clock, std::unique_ptr<raffle::AudioOutputFactory> &outputs,
                                  std::unique_ptr<raffle::CameraSource> &camera);

namespace raffle {

namespace {

// The module's functions, as mediamodulemain.cpp defines them.
#define RAFFLE_MEDIA_FUNCTIONS(X) X(raffle_make_media)

struct MediaModule {
    RAFFLE_MEDIA_FUNCTIONS(RAFFLE_LATE_MEMBER)
};

// The names given to the loader and the members set here expand from the same list, so both follow
// one order.
void fill(MediaModule &functions, const std::vector<void *> &addresses)
{
    std::size_t index = 0;
    RAFFLE_MEDIA_FUNCTIONS(RAFFLE_LATE_ASSIGN)
}

// Waits for the first paint of a window; the load follows the frame that paint sends.
class FirstFrameWatch final : public QObject {
public:
    // The references are used when the queued load runs, so all three objects must live until
    // then. The application as parent deletes the watch if no window ever paints.
    FirstFrameWatch(LateAudioOutputFactory &audio, LateCameraSource &camera, Clock &clock)
        : QObject(QCoreApplication::instance()), m_audio(audio), m_camera(camera), m_clock(clock)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter sits on the application and sees events for every object. The widget check
        // makes the cast valid, and child widgets are passed over.
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->isWindow()) {
            m_seen = true;
            QCoreApplication::instance()->removeEventFilter(this);
            // The filter runs before the window handles its paint, so loading right here would
            // hold up that very frame.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    loadMediaModule(mediaModulePaths(), m_audio, m_camera, m_clock);
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        // False lets the paint go on to its window.
        return false;
    }

private:
    LateAudioOutputFactory &m_audio;
    LateCameraSource &m_camera;
    Clock &m_clock;
    bool m_seen = false;
};

} // namespace

QStringList mediaModulePaths()
{
    return platform::moduleFiles(QCoreApplication::applicationDirPath(), QStringLiteral("raffle_media"),
                                 QStringLiteral(RAFFLE_INSTALL_RELATIVE_LIBDIR), QStringLiteral(RAFFLE_INSTALL_LIBDIR));
}

bool loadMediaModule(const QStringList &paths, LateAudioOutputFactory &audio, LateCameraSource &camera, Clock &clock)
{
    for (const QString &path : paths) {
        const std::string file = platform::libraryFileName(platform::pathFromQt(path));
        // Never unloaded: Qt's sound engine and the camera's objects live until the end.
        const platform::LateLibrary<MediaModule> module(file.c_str(), "media module",
                                                        {RAFFLE_MEDIA_FUNCTIONS(RAFFLE_LATE_NAME)}, fill);
        // With two paths and only the second loadable, the first pass ends here and the second
        // returns true.
        if (!module.functions())
            continue;
        std::unique_ptr<AudioOutputFactory> outputs;
        std::unique_ptr<CameraSource> source;
        module.functions()->raffle_make_media(clock, outputs, source);
        camera.setBackEnd(std::move(source));
        audio.setFactory(std::move(outputs));
        return true;
    }
    audio.setFactory(nullptr);
    return false;
}

void loadMediaModuleAfterFirstFrame(LateAudioOutputFactory &audio, LateCameraSource &camera, Clock &clock)
{
    QCoreApplication::instance()->installEventFilter(new FirstFrameWatch(audio, camera, clock));
}

} // namespace raffle
