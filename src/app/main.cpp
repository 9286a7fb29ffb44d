#include "controls/filedialog.h"
#include "controls/messageboxes.h"
#include "core/clock.h"
#include "core/randomgenerator.h"
#include "shell/appearance.h"
#include "shell/browserview.h"
#include "presentation/audiooutput.h"
#include "presentation/mp3player.h"
#include "presentation/workingset.h"
#include "shell/preloader.h"
#include "shell/program.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    raffle::StartupPreloader preloader;
    QApplication application(argc, argv);
    raffle::applyAppearance(application);

    raffle::SystemClock clock;
    raffle::RandomGenerator random;
    raffle::QtMessageBoxes messages;
    raffle::QtFileDialog pictureChooser;
    const auto startPage = raffle::makeStartPageLoader();
    raffle::SystemWorkingSetTrimmer workingSet;
    raffle::QtAudioOutputFactory audioOutputs;
    raffle::Mp3Player player(audioOutputs);
    raffle::Services services{clock, random, messages, pictureChooser, *startPage, workingSet, player};
    raffle::Program program(services);
    return raffle::runProgram(application, program);
}
