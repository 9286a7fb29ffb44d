#pragma once

class QApplication;

namespace raffle {

// The program-wide look before any window exists: the design's font faces mapped to the
// installed CJK faces, the default GUI font and the desktop's face colour.
void applyAppearance(QApplication &application);

} // namespace raffle
