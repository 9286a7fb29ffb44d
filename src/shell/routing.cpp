#include "shell/routing.h"

#include "controls/picturebox.h"
#include "controls/smallpicturebutton.h"
#include "presentation/banner.h"
#include "shell/about.h"
#include "shell/mainwindow.h"
#include "shell/program.h"

namespace raffle {

void connectRoutes(Program &program)
{
    MainWindow &window = *program.mainWindow();
    Services &services = program.services();

    // 时钟1 (banner timer) tick: one pixel to the left.
    QObject::connect(&window, &MainWindow::bannerTick, &window,
                     [&window, &services] { scrollBanner(window, services.workingSet); });

    // 图形按钮2 (exit) click: end at once.
    QObject::connect(window.exitButton, &QAbstractButton::clicked, &window, [&program] { program.exitNow(); });
    // 图片框1 (about badge) left button pressed: the maker's notice.
    QObject::connect(window.aboutBadge, &PictureBox::leftPressed, &window,
                     [&window, &services] { showAbout(window, services.messages); });
}

} // namespace raffle
