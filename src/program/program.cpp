#include "program/program.h"

#include "controls/animationbox.h"
#include "controls/messageboxes.h"
#include "controls/silverstyle.h"
#include "core/clock.h"
#include "core/gbk.h"
#include "core/randomgenerator.h"
#include "model/wheel.h"
#include "presentation/banner.h"
#include "program/routing.h"
#include "windows/art.h"
#include "windows/browserview.h"
#include "windows/keyboardkeeper.h"
#include "windows/mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace raffle {

namespace {

std::unique_ptr<MainWindow> createDefaultWindow(Services &services)
{
    return std::make_unique<MainWindow>(services.clock, services.pictureChooser);
}

} // namespace

Program::Program(Services services, MainWindowFactory factory)
    : m_services(services), m_factory(factory ? std::move(factory) : MainWindowFactory(createDefaultWindow))
{
}

Program::~Program() = default;

bool Program::start(const QString &programPath)
{
    // 1. The program's own folder becomes the working directory, where the picture
    //    chooser first opens. The program's files are found through programDirectory,
    //    never through the working directory.
    const QString folder = QDir::toNativeSeparators(QFileInfo(programPath).absolutePath());
    QDir::setCurrent(folder);
    m_state.programDirectory = pathFromQt(folder);
    // 2. The main window; its creation runs initialiseMainWindow before any input.
    try {
        m_window = m_factory(m_services);
    } catch (const std::exception &) {
        m_window.reset();
    }
    if (!m_window) {
        m_services.messages.show(nullptr, "错误"_gbk, "无法创建主窗口, 程序将退出."_gbk, MessageBoxes::Icon::Critical);
        return false;
    }
    initialiseMainWindow(*m_window, m_state, m_services);
    connectRoutes(*this);
    // Owned by the window: from now on every window the program shows takes the keyboard
    // and gives it back when it goes.
    new KeyboardKeeper(*m_window);
    m_window->show();
    return true;
}

void initialiseMainWindow(MainWindow &window, ProgramState &state, Services &services)
{
    window.browser->setLoader(&services.startPage);
    window.browser->navigate(startPageAddress());
    enableSkin(3);
    services.random.seed(static_cast<std::uint64_t>(services.clock.now().time_since_epoch().count()));
    // The window is not shown yet: its first paint draws the pointer.
    state.pointerId = addPointer(window.wheelBox->scene(), art::image(art::pointer));
    startBanner(window, state);
}

int runProgram(QApplication &application, Program &program)
{
    if (!program.start(QCoreApplication::applicationFilePath()))
        return -1;
    // 3. Dispatch until no window of the program is left open.
    application.setQuitOnLastWindowClosed(true);
    application.exec();
    return 0;
}

} // namespace raffle
