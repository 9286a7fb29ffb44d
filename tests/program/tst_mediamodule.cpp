// Qt Multimedia loaded as a module after start: the module as built, and a module that is
// missing or broken.

#include "support/files.h"

#include "controls/videocaptureview.h"
#include "core/gbk.h"
#include "photos/latecamerasource.h"
#include "presentation/lateaudiooutputs.h"
#include "program/mediamodule.h"
#include "support/virtualclock.h"

#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#ifdef _WIN32
#include <windows.h>
// windows.h first: psapi.h uses its types.
#include <psapi.h>
#endif

#include <chrono>
#include <future>

using namespace std::chrono_literals;

namespace raffle {

class TestMediaModule : public QObject {
    Q_OBJECT
private slots:
    void theModuleIsLookedForBesideTheProgramFirst();
    void theBuiltModuleLoadsIntoTheProgram();
    void aMissingOrBrokenModuleMeansSilenceAndNoCamera();
};

void TestMediaModule::theModuleIsLookedForBesideTheProgramFirst()
{
    const QStringList paths = mediaModulePaths();
#ifdef _WIN32
    // A Windows copy is one folder: the module is looked for beside the program only.
    QCOMPARE(paths, QStringList{QCoreApplication::applicationDirPath() + QStringLiteral("/raffle_media.dll")});
    return;
#endif
    QVERIFY(paths.size() >= 2);
    QCOMPARE(paths.first(), QCoreApplication::applicationDirPath() + QStringLiteral("/raffle_media.so"));
    QVERIFY(paths.last().endsWith(QStringLiteral("/raffle/raffle_media.so")));
}

#ifdef _WIN32
namespace {

// Whether the process holds a module of that file name (case-insensitive, as Windows names).
bool holdsModule(HANDLE process, const QString &fileName)
{
    HMODULE modules[1024];
    DWORD needed = 0;
    if (!EnumProcessModulesEx(process, modules, sizeof modules, &needed, LIST_MODULES_ALL))
        return false;
    for (DWORD i = 0; i < std::min<DWORD>(needed / sizeof(HMODULE), 1024); ++i) {
        wchar_t name[MAX_PATH];
        if (GetModuleBaseNameW(process, modules[i], name, MAX_PATH) &&
            QString::fromWCharArray(name).compare(fileName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace
#endif

void TestMediaModule::theBuiltModuleLoadsIntoTheProgram()
{
#ifdef _WIN32
    // A DLL binds each name it imports to one module when it is linked: the media module's
    // are raffle.exe's, so it loads into the program alone, never into this test. The
    // program of the runnable folder (scripts/windows/build.sh) loads it after its first frame.
    const QString program = QStringLiteral(RAFFLE_RUNNABLE_PROGRAM);
    QVERIFY2(QFileInfo::exists(program),
             qPrintable(program + QStringLiteral(" is missing: run scripts/windows/build.sh")));
    QTemporaryDir data;
    QVERIFY(data.isValid());
    QProcess raffle;
    // The runnable folder brings the Windows platform only, not the offscreen one these tests
    // run on: without its platform the program would wait on Qt's message box saying so.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("windows"));
    raffle.setProcessEnvironment(environment);
    raffle.start(program, {QStringLiteral("--data-dir"), data.path()});
    QVERIFY2(raffle.waitForStarted(), qPrintable(raffle.errorString()));
    const auto cleanUp = qScopeGuard([&] {
        raffle.kill();
        raffle.waitForFinished();
    });
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, DWORD(raffle.processId()));
    QVERIFY(process);
    const auto closeHandle = qScopeGuard([&] { CloseHandle(process); });
    QTRY_VERIFY_WITH_TIMEOUT(holdsModule(process, QStringLiteral("raffle_media.dll")), 60000);
    QCOMPARE(raffle.state(), QProcess::Running);
    return;
#endif
    // This executable exports what the module uses of the program, as the program does;
    // these lines make sure the linker keeps it.
    VideoCaptureView view;
    QVERIFY(!gbk::decode("").size());
    VirtualClock clock;
    LateAudioOutputFactory audio;
    LateCameraSource camera;
    QVERIFY(loadMediaModule({QStringLiteral(RAFFLE_MEDIA_MODULE)}, audio, camera, clock));
    QVERIFY(camera.hasBackEnd());
    camera.attachView(&view);
    // No camera on a test machine: a clean refusal from Qt Multimedia's side.
    QVERIFY(!camera.selectVideoSource(1));
    QCOMPARE(camera.currentSource(), 0);
    // An output goes to Qt's sink; without a sound server it stays silent, promptly.
    const std::unique_ptr<AudioOutput> output = audio.create();
    std::future<bool> opened = std::async(std::launch::async, [&] { return output->open({44100, 2}); });
    QCOMPARE(opened.wait_for(10s), std::future_status::ready);
    if (opened.get())
        output->close();
}

void TestMediaModule::aMissingOrBrokenModuleMeansSilenceAndNoCamera()
{
    QTemporaryDir folder;
    const QString broken = folder.filePath(QStringLiteral("raffle_media.so"));
    QVERIFY(testing::writeFile(broken, QByteArray("not a library")));
    VirtualClock clock;
    LateAudioOutputFactory audio;
    LateCameraSource camera;
    const std::unique_ptr<AudioOutput> early = audio.create();
    std::future<bool> opened = std::async(std::launch::async, [&] { return early->open({44100, 2}); });
    QVERIFY(
        !loadMediaModule({folder.filePath(QStringLiteral("missing/raffle_media.so")), broken}, audio, camera, clock));
    QCOMPARE(opened.wait_for(5s), std::future_status::ready);
    QVERIFY(!opened.get());
    QVERIFY(!audio.create()->open({44100, 2}));
    QVERIFY(!camera.hasBackEnd());
    VideoCaptureView view;
    camera.attachView(&view);
    QVERIFY(!camera.selectVideoSource(1));
}

} // namespace raffle

QTEST_MAIN(raffle::TestMediaModule)
#include "tst_mediamodule.moc"
