#include "windows/congratulationwindow.h"

#include "controls/colours.h"
#include "controls/transparentlabel.h"
#include "display/windowtitle.h"
#include "windows/art.h"
#include "windows/controlfactory.h"

#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace raffle {

using namespace build;

namespace {
constexpr int windowWidth = 450;
constexpr int windowHeight = 281;
} // namespace

CongratulationWindow::CongratulationWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("congratulationWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString());
    // The taskbar button shows the program's icon, as the main window's does.
    setWindowIcon(QIcon(art::pixmap(art::icon)));
    setFont(defaultFont());
    setFixedSize(windowWidth, windowHeight);
    m_background = art::pixmap(art::congratulation);

    // The corner ellipse is min(450 / 5, 281 / 5) = 56 pixels wide and high.
    const int corner = std::min(windowWidth / 5, windowHeight / 5);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0, 0, windowWidth, windowHeight), corner / 2.0, corner / 2.0);
    setMask(QRegion(outline.toFillPolygon().toPolygon()));

    messageLabel = make<TransparentLabel>(this, "透明标签1", 14, 168, 424, 88);
    messageLabel->setFont(build::font(Face::YaHei, 32));
    messageLabel->setTextColor(colours::white);
    messageLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    messageLabel->setWordWrap(true);
}

CongratulationWindow *CongratulationWindow::load()
{
    auto *window = new CongratulationWindow;
    // Qt centres with its own rounding; the place is the integer formula.
    QRect screen(0, 0, 1024, 768);
    if (QScreen *primary = QGuiApplication::primaryScreen())
        screen = primary->geometry();
    window->move(screen.x() + (screen.width() - windowWidth) / 2, screen.y() + (screen.height() - windowHeight) / 2);
    window->show();
    return window;
}

void CongratulationWindow::destroy()
{
    close();
}

void CongratulationWindow::paintEvent(QPaintEvent *)
{
    // The 450 x 276 picture is tiled, so the bottom 5 rows repeat its top 5 rows.
    QPainter painter(this);
    painter.fillRect(rect(), colours::face);
    if (!m_background.isNull())
        painter.drawTiledPixmap(rect(), m_background);
}

void CongratulationWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    clearNativeWindowTitle(*this);
}

void CongratulationWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace raffle
