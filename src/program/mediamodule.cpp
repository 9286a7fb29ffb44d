#include "program/mediamodule.h"

#include "photos/latecamerasource.h"
#include "platform/libraries.h"
#include "presentation/lateaudiooutputs.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLibrary>
#include <QWidget>

#include <memory>

namespace raffle {

namespace {

using MediaEntry = void (*)(Clock &, std::unique_ptr<AudioOutputFactory> &, std::unique_ptr<CameraSource> &);

// Waits for the first paint of a window; the load follows the frame that paint sends.
class FirstFrameWatch final : public QObject {
public:
    FirstFrameWatch(LateAudioOutputFactory &audio, LateCameraSource &camera, Clock &clock)
        : QObject(QCoreApplication::instance()), m_audio(audio), m_camera(camera), m_clock(clock)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->isWindow()) {
            m_seen = true;
            QCoreApplication::instance()->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [this] {
                    loadMediaModule(mediaModulePaths(), m_audio, m_camera, m_clock);
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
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
        // Never unloaded: Qt's sound engine and the camera's objects live until the end.
        QLibrary library(path);
        const auto entry = reinterpret_cast<MediaEntry>(library.resolve(mediaModuleEntry));
        if (!entry)
            continue;
        std::unique_ptr<AudioOutputFactory> outputs;
        std::unique_ptr<CameraSource> source;
        entry(clock, outputs, source);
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
