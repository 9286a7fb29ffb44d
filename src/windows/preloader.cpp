#include "windows/preloader.h"

#include "display/fonts.h"
#include "platform/libraries.h"
#include "windows/art.h"

#include <QImageReader>
#include <QThread>

#include <array>

namespace raffle {

StartupPreloader::StartupPreloader()
{
    // The first thread below decodes pictures while the application object is being made, and
    // two things in Qt must not be first touched there:
    // - Qt takes the first thread that touches its thread data for its main thread: this
    //   thread claims that first, or the application object could find itself on a
    //   "foreign" thread;
    // - the image plugins' loader reads the library paths when it is made, which races with
    //   the application object setting them up: it is made here, before either exists.
    //   From then on the loader guards itself.
    QThread::currentThread();
    platform::addProgramFolderToLibraryPaths();
    QImageReader::supportedImageFormats();
    // In the order the main window asks for them: the icon (small, and asked for first, so
    // the window never waits behind the big decodes for it), then the window background and
    // the wheel, the costliest decodes.
    static constexpr std::array pictures{art::icon,        art::mainBackground, art::wheel,         art::pointer,
                                         art::startNormal, art::startHover,     art::startDisabled, art::powerCover,
                                         art::powerScale,  art::closeNormal,    art::closeHover,    art::capsuleStrip};
    art::announcePreload(pictures);
    m_pictures = std::thread([] {
        for (const char *name : pictures)
            art::preload(name);
    });
    // Beside the pictures, not behind them: the window's first font waits for the
    // configuration, and the faces only make the first paint quicker.
    m_fonts = std::thread([] {
        display::readFontConfiguration();
        display::warmCjkFaces();
    });
}

StartupPreloader::~StartupPreloader()
{
    for (std::thread *thread : {&m_pictures, &m_fonts}) {
        if (thread->joinable())
            thread->join();
    }
}

} // namespace raffle
