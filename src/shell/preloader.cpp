#include "shell/preloader.h"

#include "shell/art.h"

#include <fontconfig/fontconfig.h>

namespace raffle {

StartupPreloader::StartupPreloader()
{
    // The big pictures first: the window background and the wheel are the costliest
    // decodes and are needed first.
    art::announcePreload({art::mainBackground, art::wheel, art::pointer, art::startNormal, art::startHover,
                          art::startDisabled, art::powerCover, art::powerScale, art::closeNormal, art::closeHover,
                          art::capsuleStrip, art::icon});
    m_thread = std::thread([] {
        art::preload(art::mainBackground);
        art::preload(art::wheel);
        // Reading the font configuration is a good part of the first text layout.
        FcInit();
        for (const char *name : {art::pointer, art::startNormal, art::startHover, art::startDisabled, art::powerCover,
                                 art::powerScale, art::closeNormal, art::closeHover, art::capsuleStrip, art::icon})
            art::preload(name);
    });
}

StartupPreloader::~StartupPreloader()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace raffle
