#include "controls/filedialog.h"
#include "controls/messageboxes.h"
#include "controls/qttranslations.h"
#include "core/clock.h"
#include "core/datafolder.h"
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

#include "platform/commandline.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char *usage = "usage: raffle [--data-dir DIR]\n"
                              "       raffle [--data-dir DIR] --export-winners FILE [--all-events]\n"
                              "       raffle --help | --version\n";

constexpr const char *optionHelp =
    "\n"
    "The prize-wheel raffle on the kiosk's screen. Escape or the small x at the top right\n"
    "ends it. The operator works through hidden spots: a double-click 25 x 25 pixels below\n"
    "the x opens the settings panel; in everyone mode a double-click right of the start\n"
    "button frees the next spin.\n"
    "\n"
    "  --data-dir DIR         keep the kiosk's files in DIR, made when missing\n"
    "  --export-winners FILE  write the current event's winners to FILE (.xlsx, or .csv)\n"
    "                         without a window, and exit\n"
    "  --all-events           with --export-winners: every event the ledger holds\n"
    "  --help                 show this help and exit\n"
    "  --version              show the version and exit\n"
    "\n"
    "The kiosk keeps its files (the member file, the daily file, the raffle.db ledger, the\n"
    "okpic photos, raffle.ini) in its data folder: the program's own folder when the\n"
    "program may write there, else $XDG_DATA_HOME/raffle (~/.local/share/raffle). Tunes in\n"
    "the data folder's \"sound\" folder are played before the ones the program came with.\n"
    "See raffle(1).\n";

// What the command line asks for. Arguments that are none of the raffle's own are left
// to Qt (-platform, -display and the like).
struct Options {
    bool help = false;
    bool version = false;
    std::filesystem::path dataDirectory; // empty: the data folder the program chooses
    std::optional<QString> exportFile;   // --export-winners FILE
    bool allEvents = false;
    std::string error;        // a usage error, else empty
    std::vector<char *> rest; // argv without the raffle's own options, for Qt
};

// Where the value of `--name VALUE` or `--name=VALUE` at argv[i] is: argv[index] from its
// character `offset` on; i advances past it. Nothing when argv[i] is not that option;
// `missing` is set when the value is absent.
struct OptionValue {
    int index;
    std::size_t offset;
};

std::optional<OptionValue> optionValue(int argc, char *argv[], int &i, std::string_view name, bool &missing)
{
    const std::string_view argument(argv[i]);
    if (argument == name) {
        if (i + 1 >= argc) {
            missing = true;
            return OptionValue{i, argument.size()};
        }
        ++i;
        return OptionValue{i, 0};
    }
    if (argument.size() > name.size() && argument.substr(0, name.size()) == name && argument[name.size()] == '=')
        return OptionValue{i, name.size() + 1};
    return std::nullopt;
}

Options parseOptions(int argc, char *argv[])
{
    Options options;
    options.rest.push_back(argv[0]);
    std::vector<std::string> unknown;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        bool missing = false;
        if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (argument == "--all-events") {
            options.allEvents = true;
        } else if (const auto folder = optionValue(argc, argv, i, "--data-dir", missing)) {
            const char *narrow = argv[folder->index] + folder->offset;
            if (missing || !*narrow)
                options.error = "--data-dir needs a folder";
            else
                options.dataDirectory =
                    raffle::platform::argumentPath(folder->index, argv[folder->index]).native().substr(folder->offset);
        } else if (const auto file = optionValue(argc, argv, i, "--export-winners", missing)) {
            const char *narrow = argv[file->index] + file->offset;
            if (missing || !*narrow)
                options.error = "--export-winners needs a file";
            else if (options.exportFile)
                options.error = "--export-winners is given twice";
            else
                options.exportFile =
                    raffle::platform::argumentText(file->index, argv[file->index]).mid(qsizetype(file->offset));
        } else {
            if (argument.substr(0, 2) == "--")
                unknown.emplace_back(argument);
            options.rest.push_back(argv[i]);
        }
    }
    if (options.allEvents && !options.exportFile && options.error.empty())
        options.error = "--all-events goes with --export-winners";
    // Without a window there is no Qt to take other options: they are mistakes.
    if (options.exportFile && !unknown.empty() && options.error.empty())
        options.error = "unknown option " + unknown.front();
    options.rest.push_back(nullptr);
    return options;
}

std::filesystem::path programDirectory()
{
    return raffle::pathFromQt(QCoreApplication::applicationDirPath());
}

std::filesystem::path dataDirectory(const Options &options)
{
    return raffle::chooseDataFolder(programDirectory(), options.dataDirectory, raffle::userDataHome());
}

// --help and --version: on stdout, without a window or a display.
int answerWithoutWindow(int argc, char *argv[], const Options &options)
{
    QCoreApplication application(argc, argv);
    if (options.version) {
        raffle::platform::writeText(raffle::platform::TextStream::Output,
                                    QStringLiteral("raffle " RAFFLE_VERSION "\n"));
        return 0;
    }
    raffle::platform::writeText(raffle::platform::TextStream::Output,
                                QLatin1String(usage) + QLatin1String(optionHelp) + QLatin1String("\nData folder: ") +
                                    raffle::qtPath(dataDirectory(options)) + u'\n');
    return 0;
}

// raffle --export-winners FILE [--all-events]: the winners list written without a window.
int exportWithoutWindow(int argc, char *argv[], const Options &options)
{
    QCoreApplication application(argc, argv);
    raffle::SystemClock clock;
    const std::filesystem::path folder = dataDirectory(options);
    // The program's ledger, only to list: what is at the ledger's name stays as it is, even
    // when it is no ledger.
    const auto ledger = raffle::openLedger(raffle::ledgerSetting(folder), raffle::ledgerPath(folder),
                                           raffle::kioskName(folder), clock, raffle::LedgerUse::List);
    // The data folder's ledger file is never a target, even while a server keeps the event:
    // it holds the kiosk's own records.
    const raffle::ExportResult result =
        raffle::exportWinners(*ledger, raffle::pathFromQt(QFileInfo(*options.exportFile).absoluteFilePath()),
                              options.allEvents, raffle::ledgerPath(folder));
    raffle::platform::writeText(result.ok ? raffle::platform::TextStream::Output : raffle::platform::TextStream::Error,
                                raffle::gbk::decode(result.message) + u'\n');
    return result.ok ? 0 : 1;
}

int run(int argc, char *argv[], const std::filesystem::path &requestedDataFolder)
{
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
    return raffle::runProgram(application, program, requestedDataFolder);
}

} // namespace

int main(int argc, char *argv[])
{
    Options options = parseOptions(argc, argv);
    if (!options.error.empty()) {
        raffle::platform::writeText(raffle::platform::TextStream::Error, QLatin1String("raffle: ") +
                                                                             QString::fromStdString(options.error) +
                                                                             u'\n' + QLatin1String(usage));
        return 2;
    }
    if (options.help || options.version)
        return answerWithoutWindow(argc, argv, options);
    if (options.exportFile)
        return exportWithoutWindow(argc, argv, options);
    int qtArgc = static_cast<int>(options.rest.size()) - 1;
    const int status = run(qtArgc, options.rest.data(), options.dataDirectory);
    raffle::exitNowIfPlayerThreadStuck(status);
    return status;
}
