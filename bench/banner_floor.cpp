// The least a Qt program pays to scroll a strip the way the raffle's banner does: a precise
// 10 ms timer whose every tick copies a 1024 x 40 strip of its X window one pixel to the
// left on the server (graphics exposures off) and puts the new 1 x 40 column, one request
// flush a tick. Nothing else runs. bench/idle_cpu.py measures it beside the raffle, so that
// the banner's share of a core reads against what this machine's X transport costs at that
// rate, whatever the program.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setFixedSize(1024, 768);
    window.move(0, 0);
    window.show();
    auto *x11 = application.nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection) {
        std::fputs("banner_floor: needs an X server\n", stderr);
        return 1;
    }
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_gcontext_t context = xcb_generate_id(connection);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(connection, context, id, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    constexpr int top = 728;
    constexpr int width = 1024;
    constexpr int height = 40;
    std::array<std::uint32_t, height> column{};
    std::uint32_t shade = 0;
    // With RAFFLE_BANNER_TICKS it ends after that many ticks, as bench/banner_probe.cpp does.
    const char *wanted = std::getenv("RAFFLE_BANNER_TICKS");
    const long ticks = wanted ? std::strtol(wanted, nullptr, 10) : 0;
    long seen = 0;

    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        xcb_copy_area(connection, id, id, context, 1, top, 0, top, width - 1, height);
        column.fill(shade++ & 0xFF);
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, id, context, 1, height, width - 1, top, 0, 24,
                      sizeof(column), reinterpret_cast<const std::uint8_t *>(column.data()));
        xcb_flush(connection);
        if (++seen == ticks) {
            std::printf("banner ticks %ld\n", seen);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        }
    });
    timer.start(10);
    return application.exec();
}
