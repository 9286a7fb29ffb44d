#include "windows/preloader.h"

#include "display/fonts.h"
#include "platform/libraries.h"
#include "windows/art.h"

#include <QImageReader>
#include <QThread>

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
    platform::addProgramFolderToLibraryPaths();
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
        display::readFontConfiguration();
        for (const char *name : {art::pointer, art::startNormal, art::startHover, art::startDisabled, art::powerCover,
                                 art::powerScale, art::closeNormal, art::closeHover, art::capsuleStrip})
            art::preload(name);
        // Last: the pictures are waited for, the faces only make the first paint quicker.
        display::warmCjkFaces();
    });
}

StartupPreloader::~StartupPreloader()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace raffle
