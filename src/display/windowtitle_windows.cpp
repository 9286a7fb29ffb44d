#include "display/windowtitle.h"

#include <QGuiApplication>
#include <QWidget>

#include <windows.h>

namespace raffle {

void clearNativeWindowTitle(QWidget &window)
{
    // The window's own text, which the taskbar and Alt+Tab show, set straight on the window.
    if (QGuiApplication::platformName() != QLatin1String("windows") || !window.testAttribute(Qt::WA_WState_Created))
        return;
    ::SetWindowTextW(reinterpret_cast<HWND>(window.winId()), L"");
}

} // namespace raffle
