#pragma once

#include "model/filetext.h"
#include "model/programstate.h"
#include "program/watchedledger.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>

class QApplication;

namespace raffle {

class CameraSource;
class Clock;
class ConsoleWindow;
class FileDialog;
class Ledger;
class MainWindow;
class MessageBoxes;
class Mp3Player;
class RandomGenerator;
class SaveDialog;
class StartPageLoader;
class TimeOfDay;
class Timer;

// The platform parts the program runs on; tests pass fakes.
struct Services {
    Clock &clock;
    RandomGenerator &random;
    MessageBoxes &messages;
    FileDialog &pictureChooser;
    SaveDialog &exportDialog;
    StartPageLoader &startPage;
    Mp3Player &player;
    CameraSource &camera;
    TimeOfDay &timeOfDay;
};

using MainWindowFactory = std::function<std::unique_ptr<MainWindow>(Services &)>;

// One run of the raffle: its program-wide state, its main window and its orderly end.
class Program {
public:
    explicit Program(Services services, MainWindowFactory factory = {});
    ~Program();

    // The start, in the order of its steps: 1. record the program directory, choose the
    // data folder (`requestedDataFolder` when not empty, see core/datafolder.h), make it if
    // missing and make it the working directory; 2. open the event ledger on a thread of its
    // own while 3. the main window is created (its creation runs initialiseMainWindow);
    // 4. show the event the ledger holds, connect the routes and show the window. False when
    // the main window cannot be created; an error message has then been shown.
    bool start(const QString &programPath, const std::filesystem::path &requestedDataFolder = {});

    MainWindow *mainWindow() const { return m_window.get(); }
    ProgramState &state() { return m_state; }
    // The files the member and daily operations have open, closed by closeAllFiles.
    OpenFiles &openFiles() { return m_files; }
    Services &services() { return m_services; }
    // The event ledger, open from start() on. Every call passes through its watch, which the
    // red line and the start button follow (program/watchedledger.h).
    Ledger &ledger() { return *m_ledger; }
    // What the ledger could not write yet is tried again at every tick while any is left.
    void retryLedger();
    // The operator's console, made at its first opening and kept for the run.
    ConsoleWindow &console();
    bool hasConsole() const { return m_console != nullptr; }

private:
    // The ledger file's check that a resumed start leaves for after its first frame (see
    // Ledger::laterCheck), run on a thread of its own.
    void computeOddsAfterFirstFrame();
    void checkLedgerAfterFirstFrame();

    Services m_services;
    MainWindowFactory m_factory;
    ProgramState m_state;
    OpenFiles m_files;
    std::unique_ptr<WatchedLedger> m_ledger;
    std::unique_ptr<Timer> m_ledgerRetry;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<ConsoleWindow> m_console;
    // Joined before the window and the ledger go: what it found is told through the window.
    std::future<void> m_laterCheck;
};

// The ledger's file in the data folder.
std::filesystem::path ledgerPath(const std::filesystem::path &dataDirectory);

// The kiosk's name in the ledger: "kiosk=" in raffle.ini in the data folder, else the
// host name.
std::string kioskName(const std::filesystem::path &dataDirectory);

// Which ledger keeps the event: RAFFLE_LEDGER in the environment, else "ledger=" in
// raffle.ini in the data folder. Empty: the kiosk's own file (ledgerPath); otherwise a
// libpq connection string naming the server that several kiosks share.
std::string ledgerSetting(const std::filesystem::path &dataDirectory);

// The ledger that ledgerSetting names for the data folder, under the kiosk's name. Reads
// nothing but the data folder and the environment, so it may run on any thread.
std::unique_ptr<Ledger> openProgramLedger(const std::filesystem::path &dataDirectory, const Clock &clock);

// The main window's creation sequence, in its fixed order: the hidden browser's start
// page, the skin, the random seed, the wheel, the banner.
void initialiseMainWindow(MainWindow &window, ProgramState &state, Services &services);

// The whole program: start (with the data folder --data-dir requested, if any), then step 5:
// dispatch until no window is left, and clean up. Returns the exit code: 0, or -1 when the
// main window could not be created.
int runProgram(QApplication &application, Program &program, const std::filesystem::path &requestedDataFolder = {});

} // namespace raffle
