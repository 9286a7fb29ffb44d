// The entry of the raffle_media module: Qt Multimedia's sound output and camera, made on
// the GUI thread when the program loads the module.
#include "core/clock.h"
#include "photos/qtcamerasource.h"
#include "presentation/audiooutput.h"

#include <QtGlobal>

#include <memory>

extern "C" Q_DECL_EXPORT void raffle_make_media(raffle::Clock &clock,
                                                std::unique_ptr<raffle::AudioOutputFactory> &outputs,
                                                std::unique_ptr<raffle::CameraSource> &camera)
{
    outputs = std::make_unique<raffle::QtAudioOutputFactory>();
    camera = std::make_unique<raffle::QtCameraSource>(clock);
}
