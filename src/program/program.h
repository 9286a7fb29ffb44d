#pragma once

#include "model/filetext.h"
#include "model/programstate.h"

#include <QString>

#include <functional>
#include <memory>

class QApplication;

namespace raffle {

class CameraSource;
class Clock;
class FileDialog;
class MainWindow;
class MessageBoxes;
class Mp3Player;
class RandomGenerator;
class StartPageLoader;
class TimeOfDay;

// The platform parts the program runs on; tests pass fakes.
struct Services {
    Clock &clock;
    RandomGenerator &random;
    MessageBoxes &messages;
    FileDialog &pictureChooser;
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

    // Start steps 1 and 2: record the program directory and make it the working directory,
    // create the main window (its creation runs initialiseMainWindow) and show it. False when the main window cannot be
    // created; an error message has then been shown.
    bool start(const QString &programPath);

    MainWindow *mainWindow() const { return m_window.get(); }
    ProgramState &state() { return m_state; }
    // The files the member and daily operations have open, closed by closeAllFiles.
    OpenFiles &openFiles() { return m_files; }
    Services &services() { return m_services; }

private:
    Services m_services;
    MainWindowFactory m_factory;
    ProgramState m_state;
    OpenFiles m_files;
    std::unique_ptr<MainWindow> m_window;
};

// The main window's creation sequence, in its fixed order: the hidden browser's start
// page, the skin, the random seed, the wheel, the banner.
void initialiseMainWindow(MainWindow &window, ProgramState &state, Services &services);

// The whole program: start, dispatch until no window is left, clean up. Returns the
// exit code: 0, or -1 when the main window could not be created.
int runProgram(QApplication &application, Program &program);

} // namespace raffle
