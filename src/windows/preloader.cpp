#include "windows/preloader.h"

#include "windows/art.h"

#include <QImageReader>
#include <QThread>

#ifdef _WIN32
#include <QCoreApplication>
#include <QFileInfo>

#include <windows.h>
#else
#include <fontconfig/fontconfig.h>
#endif

namespace raffle {

StartupPreloader::StartupPreloader()
{
    // The thread below decodes pictures while the application object is being made, and
    // two things in Qt must not be first touched there:
    // - Qt takes the first thread that touches its thread data for its main thread: this
    //   thread claims that first, or the application object could find itself on a
    //   "foreign" thread;
    // - the image plugins' loader reads the library paths when it is made, which races with
    //   the application object setting them up: it is made here, before either exists.
    //   From then on the loader guards itself.
    QThread::currentThread();
#ifdef _WIN32
    // A Windows copy carries its plugins beside raffle.exe, a folder Qt finds only through the
    // application object, which does not exist yet.
    wchar_t program[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, program, MAX_PATH);
    if (length > 0 && length < MAX_PATH)
        QCoreApplication::addLibraryPath(QFileInfo(QString::fromWCharArray(program, int(length))).absolutePath());
#endif
    QImageReader::supportedImageFormats();
    // In the order the main window asks for them: the icon (small, and asked for first, so
    // the window never waits behind the big decodes for it), then the window background and
    // the wheel, the costliest decodes.
    art::announcePreload({art::icon, art::mainBackground, art::wheel, art::pointer, art::startNormal, art::startHover,
                          art::startDisabled, art::powerCover, art::powerScale, art::closeNormal, art::closeHover,
                          art::capsuleStrip});
    m_thread = std::thread([] {
        art::preload(art::icon);
        art::preload(art::mainBackground);
        art::preload(art::wheel);
#ifndef _WIN32
        // Reading the font configuration is a good part of the first text layout. Windows
        // keeps its fonts in the system, with nothing to read first.
        FcInit();
#endif
        for (const char *name : {art::pointer, art::startNormal, art::startHover, art::startDisabled, art::powerCover,
                                 art::powerScale, art::closeNormal, art::closeHover, art::capsuleStrip})
            art::preload(name);
    });
}

StartupPreloader::~StartupPreloader()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace raffle
