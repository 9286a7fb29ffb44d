#include "shell/routing.h"

#include "controls/picturebox.h"
#include <QCheckBox>
#include "controls/smallpicturebutton.h"
#include "presentation/banner.h"
#include "presentation/sounds.h"
#include "shell/about.h"
#include "shell/mainwindow.h"
#include "shell/program.h"

namespace raffle {

void connectRoutes(Program &program)
{
    MainWindow &window = *program.mainWindow();
    Services &services = program.services();
    ProgramState &state = program.state();

    // 时钟1 (banner timer) tick: one pixel to the left.
    QObject::connect(&window, &MainWindow::bannerTick, &window,
                     [&window, &services] { scrollBanner(window, services.workingSet); });

    // 选择框1 (music check box) click, after the box changed its state: play or stop the tune.
    QObject::connect(window.musicCheckBox, &QCheckBox::clicked, &window,
                     [&window, &state, &services] { applyMusicSetting(window, state, services.player); });
    // 图形按钮2 (exit) click: end at once.
    QObject::connect(window.exitButton, &QAbstractButton::clicked, &window, [&program] { program.exitNow(); });
    // 图片框1 (about badge) left button pressed: the maker's notice.
    QObject::connect(window.aboutBadge, &PictureBox::leftPressed, &window,
                     [&window, &services] { showAbout(window, services.messages); });
}

} // namespace raffle
