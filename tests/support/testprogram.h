#pragma once

// A program wired to fakes for in-process tests: virtual time, seeded randomness,
// recorded message boxes, a file dialog the test answers and a start page nobody loads.

#include "controls/filedialog.h"
#include "controls/messageboxes.h"
#include "core/randomgenerator.h"
#include "core/virtualclock.h"
#include "photos/fakecamerasource.h"
#include "presentation/mp3player.h"
#include "presentation/recordingaudiooutput.h"
#include "program/program.h"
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
    FakeStartPageLoader startPage;
    RecordingOutputFactory audioOutputs;
    Mp3Player player{audioOutputs};
    FakeCameraSource camera;
    FixedTimeOfDay timeOfDay;
    Services services{clock, random, messages, pictureChooser, startPage, player, camera, timeOfDay};
    Program program{services};
    QTemporaryDir programFolder;

    // Starts the program as if its executable lay in a fresh, empty folder.
    bool start() { return program.start(programFolder.filePath(QStringLiteral("raffle"))); }
    // The same in a subfolder of that folder, made here under the given name.
    bool startIn(const QString &folderName)
    {
        const QDir folder(programFolder.path());
        return folder.mkpath(folderName) && program.start(folder.filePath(folderName + QStringLiteral("/raffle")));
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
};

} // namespace raffle::testing
