// The banner strip's scroller where there is no X server to copy on (Windows): every move is
// Qt's own scroll of the strip, ShapeBox::scroll(-1, 0), which shifts the pixels Qt already
// painted and paints only the new column, so the strip shows the same pixels as on X.
#include "display/stripscroller.h"

#include "controls/opaquelabel.h"
#include "controls/placement.h"
#include "controls/shapebox.h"

namespace raffle {

struct StripScroller::Server {};

StripScroller::StripScroller(ShapeBox &strip, OpaqueLabel &label) : m_strip(strip), m_label(label) {}

StripScroller::~StripScroller() = default;

void StripScroller::scrollLeft()
{
    m_strip.scroll(-1, 0);
}

// Qt moves the label with the strip's pixels: the widget is always where it is shown.
int StripScroller::labelLeft() const
{
    return m_label.x();
}

void StripScroller::setLabelLeft(int left)
{
    setControlLeft(m_label, left);
}

bool StripScroller::eventFilter(QObject *, QEvent *)
{
    return false;
}

} // namespace raffle
