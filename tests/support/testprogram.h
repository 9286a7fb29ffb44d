#pragma once

// A program wired to fakes for in-process tests: virtual time, seeded randomness,
// recorded message boxes, a file dialog the test answers and a start page nobody loads.

#include "controls/filedialog.h"
#include "controls/messageboxes.h"
#include "core/randomgenerator.h"
#include "draw/prizetableview.h"
#include "ledger/ledger.h"
#include "photos/fakecamerasource.h"
#include "presentation/mp3player.h"
#include "presentation/recordingaudiooutput.h"
#include "program/program.h"
#include "support/virtualclock.h"
#include "windows/browserview.h"
#include "windows/mainwindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <vector>

namespace raffle::testing {

class FakeFileDialog final : public FileDialog {
public:
    // Called instead of showing the dialog; returns whether a file was confirmed and
    // may set the file name.
    std::function<bool(FakeFileDialog &)> answer = [](FakeFileDialog &) { return false; };
    int opened = 0;

    bool open(QWidget *) override
    {
        ++opened;
        return answer(*this);
    }
};

class FakeSaveDialog final : public SaveDialog {
public:
    // Called instead of showing the dialog with the suggested path; returns the chosen
    // path or nullopt for a cancel.
    std::function<std::optional<std::filesystem::path>(const std::filesystem::path &)> answer =
        [](const std::filesystem::path &) { return std::nullopt; };
    std::vector<std::filesystem::path> suggested;

    std::optional<std::filesystem::path> ask(QWidget *, const std::filesystem::path &path) override
    {
        suggested.push_back(path);
        return answer(path);
    }
};

class FakeStartPageLoader final : public StartPageLoader {
public:
    std::vector<QUrl> loaded;
    void load(const QUrl &address) override { loaded.push_back(address); }
};

struct TestProgram {
    VirtualClock clock;
    RandomGenerator random;
    FakeMessageBoxes messages;
    FakeFileDialog pictureChooser;
    FakeSaveDialog exportDialog;
    FakeStartPageLoader startPage;
    RecordingOutputFactory audioOutputs;
    Mp3Player player{audioOutputs};
    FakeCameraSource camera;
    FixedTimeOfDay timeOfDay;
    Services services{clock, random, messages, pictureChooser, exportDialog, startPage, player, camera, timeOfDay};
    Program program{services};
    QTemporaryDir programFolder;

    // Starts the program as if its executable lay in a fresh, empty folder, and waits until
    // its window has built the panels it builds after the first frame.
    bool start() { return program.start(programFolder.filePath(QStringLiteral("raffle"))) && waitForPanels(); }
    // The same in a subfolder of that folder, made here under the given name.
    bool startIn(const QString &folderName)
    {
        const QDir folder(programFolder.path());
        return folder.mkpath(folderName) && program.start(folder.filePath(folderName + QStringLiteral("/raffle"))) &&
               waitForPanels();
    }
    // The keypad and the operator's panels exist once the window's first frame is out.
    bool waitForPanels()
    {
        return QTest::qWaitFor([this] { return window().hasPanels(); });
    }
    // The same, with the window made active, as the kiosk screen makes itself (focus
    // events only arrive in an active window).
    bool startActive()
    {
        if (!start())
            return false;
        window().activateWindow();
        return QTest::qWaitForWindowActive(&window());
    }
    MainWindow &window() { return *program.mainWindow(); }
    ProgramState &state() { return program.state(); }
    // What an apply does with the prize boxes: they become the prize table, and the ledger,
    // which decides the awards, records it.
    void applyPrizeTable()
    {
        applyPrizeForm(window(), state());
        LedgerSettings settings;
        settings.prizes = state().prizes;
        program.ledger().recordApply(clock.localDateTime(), settings);
    }
};

} // namespace raffle::testing
