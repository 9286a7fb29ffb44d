#include "controls/filedialog.h"
#include "controls/messageboxes.h"
#include "controls/qttranslations.h"
#include "core/clock.h"
#include "core/randomgenerator.h"
#include "photos/qtcamerasource.h"
#include "photos/timeofday.h"
#include "presentation/audiooutput.h"
#include "presentation/mp3player.h"
#include "program/program.h"
#include "windows/appearance.h"
#include "windows/browserview.h"
#include "windows/preloader.h"

#include <QApplication>

namespace {

int run(int argc, char *argv[])
{
    // The banner changes 800 x 33 pixels every 10 ms for the whole day. Through a shared
    // memory segment each frame costs a round trip to the X server before the next one may
    // be drawn; sent plainly it costs half the CPU, in the program and in the server.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    raffle::StartupPreloader preloader;
    QApplication application(argc, argv);
    raffle::applyAppearance(application);
    raffle::loadQtTranslations(application);

    raffle::SystemClock clock;
    raffle::RandomGenerator random;
    raffle::QtMessageBoxes messages;
    raffle::QtFileDialog pictureChooser;
    const auto startPage = raffle::makeStartPageLoader();
    raffle::QtAudioOutputFactory audioOutputs;
    raffle::Mp3Player player(audioOutputs);
    raffle::QtCameraSource camera(clock);
    raffle::SystemTimeOfDay timeOfDay;
    raffle::Services services{clock, random, messages, pictureChooser, *startPage, player, camera, timeOfDay};
    raffle::Program program(services);
    return raffle::runProgram(application, program);
}

} // namespace

int main(int argc, char *argv[])
{
    const int status = run(argc, argv);
    raffle::exitNowIfPlayerThreadStuck(status);
    return status;
}
