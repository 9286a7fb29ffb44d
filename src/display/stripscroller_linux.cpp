#include "display/stripscroller.h"

#include "controls/opaquelabel.h"
#include "controls/placement.h"
#include "controls/shapebox.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace raffle {

// The strip's window on the X server, and a graphics context on it that asks for no
// exposure events: a copy never needs them here, the window's own Expose events say when
// it lost pixels.
struct StripScroller::Server {
    xcb_connection_t *connection = nullptr;
    xcb_window_t window = 0;
    xcb_gcontext_t context = 0;
    std::uint8_t depth = 0;
    std::size_t largestRequest = 0;    // bytes
    std::vector<std::uint32_t> column; // the last column sent
    std::vector<std::uint32_t> next;
    // The strip's and the label's pictures a column after another, so that a new column
    // is two runs of words to copy.
    std::vector<std::uint32_t> stripColumns;
    std::vector<std::uint32_t> labelColumns;
    bool columnShown = false; // and the strip's last column still shows it

    ~Server()
    {
        if (context)
            xcb_free_gc(connection, context);
    }

    // The strip's window when Qt draws on an X server in 32-bit pixels the way QImage's
    // Format_RGB32 holds them (0x00RRGGBB, least significant byte first); else nothing.
    static std::unique_ptr<Server> open(QWidget &strip)
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return nullptr;
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
        if (!connection)
            return nullptr;
        auto server = std::make_unique<Server>();
        server->connection = connection;
        server->window = static_cast<xcb_window_t>(strip.internalWinId());
        xcb_get_geometry_reply_t *geometry =
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, server->window), nullptr);
        if (!geometry)
            return nullptr;
        server->depth = geometry->depth;
        std::free(geometry);
        const xcb_setup_t *setup = xcb_get_setup(connection);
        if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || server->depth != 24)
            return nullptr;
        bool wholeWords = false;
        for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats)) {
            if (formats.data->depth == server->depth)
                wholeWords = formats.data->bits_per_pixel == 32;
        }
        if (!wholeWords)
            return nullptr;
        server->largestRequest = std::size_t(xcb_get_maximum_request_length(connection)) * 4;
        server->context = xcb_generate_id(connection);
        const std::uint32_t noExposures = 0;
        xcb_create_gc(connection, server->context, server->window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
        server->column.resize(std::size_t(strip.height()));
        server->next.resize(std::size_t(strip.height()));
        return server;
    }

    // Rows of `width` pixels, `stride` pixels apart, to the window at (x, y), in as many
    // requests as the server's largest one needs.
    void put(const std::uint32_t *pixels, int stride, int x, int y, int width, int height)
    {
        const std::size_t rowBytes = std::size_t(width) * 4;
        const int rowsPerRequest = std::max(1, int((largestRequest - 64) / rowBytes));
        std::vector<std::uint32_t> rows;
        for (int row = 0; row < height; row += rowsPerRequest) {
            const int count = std::min(rowsPerRequest, height - row);
            const std::uint32_t *data = pixels + std::size_t(row) * std::size_t(stride);
            if (stride != width) {
                rows.resize(std::size_t(count) * std::size_t(width));
                for (int line = 0; line < count; ++line)
                    std::copy_n(data + std::size_t(line) * std::size_t(stride), width,
                                rows.data() + std::size_t(line) * std::size_t(width));
                data = rows.data();
            }
            xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, context, std::uint16_t(width),
                          std::uint16_t(count), std::int16_t(x), std::int16_t(y + row), 0, depth,
                          std::uint32_t(std::size_t(count) * rowBytes), reinterpret_cast<const std::uint8_t *>(data));
        }
    }
};

StripScroller::StripScroller(ShapeBox &strip, OpaqueLabel &label) : m_strip(strip), m_label(label)
{
    // Every window's showing, hiding, moving and resizing passes here (see eventFilter).
    QCoreApplication::instance()->installEventFilter(this);
}

StripScroller::~StripScroller() = default;

void StripScroller::scrollLeft()
{
    if (!canDrawDirectly()) {
        if (m_direct)
            stopDrawingDirectly();
        m_strip.scroll(-1, 0);
        return;
    }
    if (!m_direct)
        startDrawingDirectly();
    // Put elsewhere (the banner's restart, or the widget moved by anyone else) or drawn
    // differently since the last move: the pixels on screen are not the ones to shift.
    if (m_label.x() != m_widgetLeft) {
        m_left = m_widgetLeft = m_label.x();
        m_placed = true;
    }
    const bool moved = std::exchange(m_placed, false);
    const bool changed = lookChanged();
    --m_left;
    if (changed)
        renderPictures();
    if (changed || moved) {
        drawWhole();
        return;
    }
    const int width = m_strip.width();
    xcb_copy_area(m_server->connection, m_server->window, m_server->window, m_server->context, 1, 0, 0, 0,
                  std::uint16_t(width - 1), std::uint16_t(m_strip.height()));
    drawColumn(width - 1);
    xcb_flush(m_server->connection);
}

int StripScroller::labelLeft() const
{
    // The widget itself where anyone else put it since the last move.
    return m_direct && m_label.x() == m_widgetLeft ? m_left : m_label.x();
}

void StripScroller::setLabelLeft(int left)
{
    setControlLeft(m_label, left);
    m_left = m_widgetLeft = m_label.x();
    m_placed = true;
}

bool StripScroller::canDrawDirectly()
{
    if (!m_serverChecked) {
        // The strip's window exists once the main window is shown.
        if (!m_strip.testAttribute(Qt::WA_NativeWindow) || !m_strip.internalWinId())
            return false;
        m_serverChecked = true;
        m_server = Server::open(m_strip);
    }
    if (!m_answerKnown) {
        m_answer = checkDrawingDirectly();
        m_answerKnown = true;
    }
    return m_answer;
}

bool StripScroller::checkDrawingDirectly()
{
    return m_server && m_strip.isVisible() && m_strip.devicePixelRatioF() == 1.0 &&
           std::size_t(m_strip.height()) == m_server->column.size() && !coveredByAnotherWindow();
}

// A copy from under another window finds no pixels to move: the strip is then drawn by Qt,
// which keeps every pixel of it.
bool StripScroller::coveredByAnotherWindow() const
{
    const QWindow *own = m_strip.window()->windowHandle();
    const QRect area(m_strip.mapToGlobal(QPoint()), m_strip.size());
    const QList<QWindow *> windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.begin(), windows.end(), [&](const QWindow *window) {
        return window != own && window->isVisible() && window->geometry().intersects(area);
    });
}

void StripScroller::startDrawingDirectly()
{
    m_direct = true;
    m_strip.setUpdatesEnabled(false);
    m_left = m_widgetLeft = m_label.x();
    m_placed = false;
    renderPictures();
    drawWhole();
}

void StripScroller::stopDrawingDirectly()
{
    m_direct = false;
    // Qt draws the label where the strip showed it, unless it was put elsewhere meanwhile.
    if (m_label.x() == m_widgetLeft)
        m_label.move(m_left, m_label.y());
    m_placed = false;
    m_strip.setUpdatesEnabled(true); // and Qt paints the whole strip again
}

bool StripScroller::lookChanged() const
{
    return m_label.caption() != m_caption || QRect(0, m_label.y(), m_label.width(), m_label.height()) != m_labelPlace ||
           m_strip.size() != m_stripSize;
}

void StripScroller::renderPictures()
{
    m_caption = m_label.caption();
    m_labelPlace = QRect(0, m_label.y(), m_label.width(), m_label.height());
    m_stripSize = m_strip.size();
    m_stripPicture = QImage(m_strip.size(), QImage::Format_RGB32);
    m_strip.render(&m_stripPicture, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    m_labelPicture = QImage();
    if (!m_label.size().isEmpty()) {
        m_labelPicture = QImage(m_label.size(), QImage::Format_RGB32);
        m_label.render(&m_labelPicture, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    }
    const auto byColumns = [](const QImage &picture, std::vector<std::uint32_t> &columns) {
        const int width = picture.width();
        const int height = picture.height();
        columns.resize(std::size_t(width) * std::size_t(height));
        for (int y = 0; y < height; ++y) {
            const auto *row = reinterpret_cast<const std::uint32_t *>(picture.constScanLine(y));
            for (int x = 0; x < width; ++x)
                columns[std::size_t(x) * std::size_t(height) + std::size_t(y)] = row[x];
        }
    };
    byColumns(m_stripPicture, m_server->stripColumns);
    byColumns(m_labelPicture, m_server->labelColumns);
}

void StripScroller::drawWhole()
{
    QImage whole = m_stripPicture;
    if (!m_labelPicture.isNull()) {
        QPainter painter(&whole);
        painter.drawImage(QPoint(m_left, m_label.y()), m_labelPicture);
    }
    m_server->put(reinterpret_cast<const std::uint32_t *>(whole.constBits()), int(whole.bytesPerLine() / 4), 0, 0,
                  whole.width(), whole.height());
    m_server->columnShown = false;
    xcb_flush(m_server->connection);
}

void StripScroller::drawColumn(int x)
{
    std::vector<std::uint32_t> &column = m_server->next;
    const int height = m_strip.height();
    std::copy_n(m_server->stripColumns.data() + std::size_t(x) * std::size_t(height), height, column.data());
    const int labelColumn = x - m_left;
    if (!m_labelPicture.isNull() && labelColumn >= 0 && labelColumn < m_labelPicture.width()) {
        const int labelTop = m_label.y();
        const int labelHeight = m_labelPicture.height();
        const int top = std::max(0, labelTop);
        const int bottom = std::min(height, labelTop + labelHeight);
        if (top < bottom)
            std::copy_n(m_server->labelColumns.data() + std::size_t(labelColumn) * std::size_t(labelHeight) +
                            std::size_t(top - labelTop),
                        bottom - top, column.data() + top);
    }
    // The copy leaves the strip's last column as it was: where it already shows these
    // pixels (the gaps between letters, the strip beyond the text), there is nothing to send.
    if (m_server->columnShown && x == m_strip.width() - 1 && column == m_server->column)
        return;
    column.swap(m_server->column);
    m_server->columnShown = x == m_strip.width() - 1;
    m_server->put(m_server->column.data(), 1, x, 0, 1, height);
}

bool StripScroller::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Expose:
        // Qt paints nothing of the strip while its updates are off: an exposed window is
        // drawn here, whole.
        if (m_direct && watched == m_strip.windowHandle() && m_strip.windowHandle()->isExposed())
            drawWhole();
        break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ScreenChangeInternal:
        // A window over the strip, the strip's place on the screen, its size or its pixel
        // ratio may have changed: asked again at the next move.
        if (watched->isWindowType() || watched == &m_strip ||
            (watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow()))
            m_answerKnown = false;
        break;
    default:
        break;
    }
    return false;
}

} // namespace raffle
