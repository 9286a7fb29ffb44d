#pragma once

class QWidget;

namespace raffle {

// The kiosk's windows carry no title. Qt never sends an empty title to the window
// system: it puts the program's name in its place, which a taskbar would then show.
// Called once the window's native window exists (from its show event, before it is
// mapped); writes the empty title straight to the X server, or to the Windows window.
// Does nothing on other
// platforms (the offscreen platform of the tests).
void clearNativeWindowTitle(QWidget &window);

} // namespace raffle
