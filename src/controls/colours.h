#pragma once

#include <QColor>

namespace raffle::colours {

// The desktop's button-face colour, used wherever a control's design leaves the colour
// at the default (the wheel box's own background has the same value).
inline const QColor face{236, 233, 216};
inline const QColor panel{236, 236, 236};
inline const QColor red{255, 0, 0};
inline const QColor white{255, 255, 255};
inline const QColor black{0, 0, 0};
inline const QColor blue{0, 0, 255};

// The fixed colours of prize slots 1 to 4: their sectors on the wheel, their blocks in the
// legend and in the settings panel.
inline const QColor slot[4] = {{236, 134, 125}, {252, 228, 133}, {91, 190, 198}, {187, 128, 176}};

} // namespace raffle::colours
