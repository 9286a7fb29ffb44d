#include "controls/filedialog.h"
#include "controls/messageboxes.h"
#include "controls/qttranslations.h"
#include "core/clock.h"
#include "core/filepath.h"
#include "core/gbk.h"
#include "core/randomgenerator.h"
#include "ledger/export.h"
#include "ledger/ledger.h"
#include "photos/latecamerasource.h"
#include "photos/timeofday.h"
#include "presentation/lateaudiooutputs.h"
#include "presentation/mp3player.h"
#include "program/mediamodule.h"
#include "program/program.h"
#include "windows/appearance.h"
#include "windows/browserview.h"
#include "windows/preloader.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// raffle --export-winners FILE [--all-events]: the winners list written without a window.
struct ExportRequest {
    std::optional<QString> file;
    bool allEvents = false;
    bool valid = true;
};

std::optional<ExportRequest> exportRequest(int argc, char *argv[])
{
    bool asked = false;
    ExportRequest request;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--export-winners") == 0) {
            asked = true;
            if (i + 1 < argc && !request.file)
                request.file = QString::fromLocal8Bit(argv[++i]);
            else
                request.valid = false;
        } else if (std::strcmp(argv[i], "--all-events") == 0) {
            request.allEvents = true;
        } else if (asked || std::strncmp(argv[i], "--", 2) == 0) {
            request.valid = false;
        }
    }
    if (!asked)
        return std::nullopt;
    if (!request.file)
        request.valid = false;
    return request;
}

int exportWithoutWindow(int argc, char *argv[], const ExportRequest &request)
{
    QCoreApplication application(argc, argv);
    if (!request.valid) {
        std::fputs("usage: raffle --export-winners FILE [--all-events]\n", stderr);
        return 2;
    }
    raffle::SystemClock clock;
    raffle::ProgramState state;
    state.programDirectory = raffle::pathFromQt(QCoreApplication::applicationDirPath());
    const auto ledger = raffle::openProgramLedger(state, clock);
    const raffle::ExportResult result = raffle::exportWinners(
        *ledger, raffle::pathFromQt(QFileInfo(*request.file).absoluteFilePath()), request.allEvents);
    const QByteArray message = raffle::gbk::decode(result.message).toLocal8Bit() + '\n';
    std::fputs(message.constData(), result.ok ? stdout : stderr);
    return result.ok ? 0 : 1;
}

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
    raffle::QtSaveDialog exportDialog;
    const auto startPage = raffle::makeStartPageLoader();
    // Qt Multimedia is loaded once the first frame is out; until then these wait for it.
    raffle::LateAudioOutputFactory audioOutputs;
    raffle::Mp3Player player(audioOutputs);
    raffle::LateCameraSource camera;
    raffle::loadMediaModuleAfterFirstFrame(audioOutputs, camera, clock);
    raffle::SystemTimeOfDay timeOfDay;
    raffle::Services services{clock,      random, messages, pictureChooser, exportDialog,
                              *startPage, player, camera,   timeOfDay};
    raffle::Program program(services);
    return raffle::runProgram(application, program);
}

} // namespace

int main(int argc, char *argv[])
{
    if (const std::optional<ExportRequest> request = exportRequest(argc, argv))
        return exportWithoutWindow(argc, argv, *request);
    const int status = run(argc, argv);
    raffle::exitNowIfPlayerThreadStuck(status);
    return status;
}
