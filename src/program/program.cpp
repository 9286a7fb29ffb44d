#include "program/program.h"

#include "console/consolewindow.h"
#include "controls/animationbox.h"
#include "controls/filedialog.h"
#include "controls/messageboxes.h"
#include "controls/silverstyle.h"
#include "core/clock.h"
#include "core/datafolder.h"
#include "core/filepath.h"
#include "core/gbk.h"
#include "core/randomgenerator.h"
#include "draw/prizetableview.h"
#include "draw/startbutton.h"
#include "ledger/ledger.h"
#include "ledger/ledgerfiles.h"
#include "model/odds.h"
#include "model/wheel.h"
#include "participation/filenotice.h"
#include "presentation/banner.h"
#include "program/routing.h"
#include "program/watchedledger.h"
#include "settings/settingspanel.h"
#include "windows/art.h"
#include "windows/browserview.h"
#include "windows/keyboardkeeper.h"
#include "windows/mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>
#include <QSysInfo>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <future>
#include <utility>

namespace raffle {

namespace {

// Records the ledger could not write are tried again this often, and the shared event's
// winner count is read again.
constexpr std::chrono::milliseconds ledgerRetryPeriod{5000};

std::unique_ptr<MainWindow> createDefaultWindow(Services &services)
{
    return std::make_unique<MainWindow>(services.clock, services.pictureChooser);
}

// The file's later check waits at most this long for the first frame, and begins this long
// after it: the frame is on the screen by then, and the check's reads never compete with it.
constexpr std::chrono::milliseconds firstFrameWait{1000};
constexpr std::chrono::milliseconds afterFirstFrame{200};

// Calls `then` a moment (afterFirstFrame) after the first expose of the window it watches.
class FirstExpose final : public QObject {
public:
    FirstExpose(QObject *parent, std::function<void()> then) : QObject(parent), m_then(std::move(then)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && m_then) {
            watched->removeEventFilter(this);
            QTimer::singleShot(afterFirstFrame, this, std::exchange(m_then, {}));
        }
        return false;
    }

private:
    std::function<void()> m_then;
};

} // namespace

Program::Program(Services services, MainWindowFactory factory)
    : m_services(services), m_factory(factory ? std::move(factory) : MainWindowFactory(createDefaultWindow))
{
}

Program::~Program() = default;

bool Program::start(const QString &programPath, const std::filesystem::path &requestedDataFolder)
{
    // 1. The program's own folder, and the data folder: the program's folder itself for a
    //    portable copy, else the user's. The data folder becomes the working directory,
    //    where the picture chooser first opens; the kiosk's files are found through
    //    dataDirectory, never through the working directory. A data folder that cannot be
    //    made leaves the draw going: each file's red line says what it could not write.
    const QString folder = QDir::toNativeSeparators(QFileInfo(programPath).absolutePath());
    m_state.programDirectory = pathFromQt(folder);
    m_state.dataDirectory = chooseDataFolder(m_state.programDirectory, requestedDataFolder, userDataHome());
    if (const std::error_code error = makeDataFolder(m_state.dataDirectory))
        qWarning("raffle: cannot make the data folder %s: %s", qPrintable(qtPath(m_state.dataDirectory)),
                 error.message().c_str());
    QDir::setCurrent(qtPath(m_state.dataDirectory));
    keepDialogStateIn(m_state.dataDirectory);
    // 2. The event ledger opens on a thread of its own while the main window is built: its
    //    file's check, or the shared server's first connection, needs no window.
    std::future<std::unique_ptr<Ledger>> ledger =
        std::async(std::launch::async, [folder = m_state.dataDirectory, &clock = m_services.clock] {
            return openProgramLedger(folder, clock);
        });
    // 3. The main window; its creation runs initialiseMainWindow before any input.
    try {
        m_window = m_factory(m_services);
    } catch (const std::exception &) {
        m_window.reset();
    }
    if (!m_window) {
        m_services.messages.show(nullptr, "错误"_gbk, "无法创建主窗口, 程序将退出."_gbk, MessageBoxes::Icon::Critical);
        return false;
    }
    // The banner waits for the first frame (presentation/banner.h), or for firstFrameWait
    // when no paint comes.
    m_state.firstFramePending = true;
    QObject::connect(m_window.get(), &MainWindow::firstFramePainted, m_window.get(),
                     [this] { showBannerAfterFirstFrame(*m_window, m_state); });
    QTimer::singleShot(firstFrameWait, m_window.get(), [this] { showBannerAfterFirstFrame(*m_window, m_state); });
    initialiseMainWindow(*m_window, m_state, m_services);
    // 4. The event it holds as it stood after the last apply or award. Whatever is wrong
    //    with the ledger, the draw goes on: the red line says what. A shared ledger whose
    //    server is away keeps the start button grey until it is back. Every call of the
    //    ledger passes through the watch, which tells the red line and the start button
    //    whenever the ledger's state turns, from the first call on.
    m_ledger = std::make_unique<WatchedLedger>(ledger.get());
    QObject::connect(m_ledger.get(), &WatchedLedger::reachableChanged, m_window.get(),
                     [this](bool reachable) { showLedgerReachable(*m_window, m_state, reachable); });
    QObject::connect(m_ledger.get(), &WatchedLedger::redLineChanged, m_window.get(),
                     [this] { showFileNotice(*m_window, m_state, *m_ledger); });
    if (const std::optional<LedgerEvent> event = m_ledger->currentEvent())
        showResumedEvent(*m_window, m_state, m_files, *event);
    if (!m_state.plan.empty())
        showHeldBackPrizes(*m_window, m_state, *m_ledger);
    showFileNotice(*m_window, m_state, *m_ledger);
    m_ledgerRetry = m_services.clock.createTimer([this] { retryLedger(); });
    m_ledgerRetry->setPeriod(ledgerRetryPeriod);
    connectRoutes(*this);
    // Owned by the window: from now on every window the program shows takes the keyboard
    // and gives it back when it goes.
    new KeyboardKeeper(*m_window);
    m_window->show();
    checkLedgerAfterFirstFrame();
    computeOddsAfterFirstFrame();
    return true;
}

void Program::computeOddsAfterFirstFrame()
{
    // The wheel's odds, for the prize plan's dialog: a fraction of a second of one core,
    // begun once the first frame is out, never on the draw's path.
    auto begin = [this, pointer = art::image(art::pointer).copy()] {
        if (!m_state.wheelOdds.valid())
            m_state.wheelOdds = std::async(std::launch::async, [pointer] { return computeWheelOdds(pointer); }).share();
    };
    auto *watch = new FirstExpose(m_window.get(), begin);
    if (QWindow *handle = m_window->windowHandle())
        handle->installEventFilter(watch);
    QTimer::singleShot(firstFrameWait, watch, begin);
}

void Program::checkLedgerAfterFirstFrame()
{
    std::function<bool()> check = m_ledger->laterCheck();
    if (!check)
        return;
    // Begun once the window's first frame is painted (its first expose is painted as it is
    // handled), or a while after the show if none comes; what it finds is told on this
    // thread, through the watch, so that the red line follows.
    auto begin = [this, check = std::move(check)] {
        if (m_laterCheck.valid())
            return;
        QPointer<MainWindow> window = m_window.get();
        m_laterCheck = std::async(std::launch::async, [this, check, window] {
            const bool sound = check();
            QMetaObject::invokeMethod(
                window, [this, sound] { m_ledger->checkedLater(sound); }, Qt::QueuedConnection);
        });
    };
    auto *watch = new FirstExpose(m_window.get(), begin);
    if (QWindow *handle = m_window->windowHandle())
        handle->installEventFilter(watch);
    QTimer::singleShot(firstFrameWait, watch, begin);
}

ConsoleWindow &Program::console()
{
    if (!m_console)
        m_console = std::make_unique<ConsoleWindow>(*m_ledger, m_state.dataDirectory);
    return *m_console;
}

void Program::retryLedger()
{
    // A prize the plan holds back comes back by itself when its hours open or the day
    // turns, and one another kiosk's awards took to its daily limit is held back here too.
    if (!m_state.plan.empty())
        showHeldBackPrizes(*m_window, m_state, *m_ledger);
    // A shared ledger is looked at on every tick: its server may go away between landings.
    if (!m_ledger->shared() && m_ledger->pendingCount() == 0 && m_ledger->problem().empty())
        return;
    m_ledger->retry();
    // Another kiosk's awards and new events reach the banner here too, not only at this
    // kiosk's next landing: a new event elsewhere would otherwise leave the old count up.
    if (m_ledger->shared() && m_ledger->reachable()) {
        if (const std::optional<LedgerEvent> event = m_ledger->currentEvent())
            showWinnerCount(*m_window, m_state, event->winnerCount);
    }
}

std::filesystem::path ledgerPath(const std::filesystem::path &dataDirectory)
{
    return ledgerFileIn(dataDirectory);
}

std::string kioskName(const std::filesystem::path &dataDirectory)
{
    const QSettings settings(qtPath(dataDirectory / "raffle.ini"), QSettings::IniFormat);
    const QString name = settings.value(QStringLiteral("kiosk")).toString().trimmed();
    return gbk::encodeEncodable(name.isEmpty() ? QSysInfo::machineHostName() : name);
}

std::string ledgerSetting(const std::filesystem::path &dataDirectory)
{
    if (const QByteArray fromEnvironment = qgetenv("RAFFLE_LEDGER"); !fromEnvironment.trimmed().isEmpty())
        return fromEnvironment.trimmed().toStdString();
    const QSettings settings(qtPath(dataDirectory / "raffle.ini"), QSettings::IniFormat);
    // An unquoted value with commas reads as a list: a connection string may hold commas.
    const QVariant value = settings.value(QStringLiteral("ledger"));
    const QString fromFile =
        value.typeId() == QMetaType::QStringList ? value.toStringList().join(u',') : value.toString();
    return fromFile.trimmed().toUtf8().toStdString();
}

std::unique_ptr<Ledger> openProgramLedger(const std::filesystem::path &dataDirectory, const Clock &clock)
{
    return openLedger(ledgerSetting(dataDirectory), ledgerPath(dataDirectory), kioskName(dataDirectory), clock,
                      LedgerUse::Resume);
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

int runProgram(QApplication &application, Program &program, const std::filesystem::path &requestedDataFolder)
{
    if (!program.start(QCoreApplication::applicationFilePath(), requestedDataFolder))
        return -1;
    // 5. Dispatch until no window of the program is left open.
    application.setQuitOnLastWindowClosed(true);
    application.exec();
    return 0;
}

} // namespace raffle
