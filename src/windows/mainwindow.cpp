#include "windows/mainwindow.h"

#include "controls/animationbox.h"
#include "controls/colours.h"
#include "controls/editbox.h"
#include "controls/opaquelabel.h"
#include "controls/picturebox.h"
#include "controls/shapebox.h"
#include "controls/smallpicturebutton.h"
#include "controls/statepicturebutton.h"
#include "controls/transparentlabel.h"
#include "core/clock.h"
#include "core/gbk.h"
#include "display/stripscroller.h"
#include "display/windowtitle.h"
#include "windows/art.h"
#include "windows/browserview.h"
#include "windows/controlfactory.h"
#include "windows/plandialog.h"

#include <QApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>

namespace raffle {

using namespace build;

MainWindow::MainWindow(Clock &clock, FileDialog &chooser, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), pictureChooser(chooser), m_clock(clock)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QString());
    setWindowIcon(QIcon(art::pixmap(art::icon)));
    // Always 1024 x 768 at the top-left corner, on any screen size; the user cannot move
    // or resize it.
    setFixedSize(1024, 768);
    move(0, 0);
    setFont(defaultFont());
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours::face);
    colours.setColor(QPalette::Button, colours::face);
    setPalette(colours);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    m_background = art::pixmap(art::mainBackground);

    bannerTimer = clock.createTimer([this] { emit bannerTick(); });
    powerTimer = clock.createTimer([this] { emit powerTick(); });

    const std::array<const char *, 4> designNames{"钻石会员", "上网费30元", "上网费5元", "香浓咖啡"};
    for (std::size_t slot = 0; slot < 4; ++slot) {
        form.prizes[slot].name = gbk::encodeOrEmpty(ui(designNames[slot]));
        form.prizes[slot].quantity = "1";
    }
    form.slogan = gbk::encodeOrEmpty(ui("本次活动由岚溪传媒友情赞助."));

    buildScreen();
    wheelBox->setClock(clock);
    buildLegend();
    applyStackingOrder();
    // An animated prize picture keeps the program's time like every other animation.
    for (PictureBox *picture : findChildren<PictureBox *>())
        picture->setClock(clock);
    // Input that arrives before the panels are built builds them first: every handler may
    // count on them.
    qApp->installEventFilter(this);
}

// Defined here because the header only forward-declares StripScroller and Timer, and the
// unique_ptr members need the complete types to delete them.
MainWindow::~MainWindow() = default;

void MainWindow::buildPanels()
{
    if (hasPanels())
        return;
    qApp->removeEventFilter(this);
    buildCardEntry();
    buildKeypad();
    buildSettingsPanel();
    buildCameraPanel();
    applyStackingOrder();
    for (QWidget *panel : {static_cast<QWidget *>(settingsPanel), static_cast<QWidget *>(cameraPanel)}) {
        for (PictureBox *picture : panel->findChildren<PictureBox *>())
            picture->setClock(m_clock);
    }
    emit panelsBuilt();
}

std::string MainWindow::slogan() const
{
    return sloganBox ? sloganBox->gbkText() : form.slogan;
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::ShortcutOverride:
        buildPanels();
        break;
    default:
        break;
    }
    // The base filter returns false, so the input that triggered the building still goes on to its
    // target.
    return QWidget::eventFilter(watched, event);
}

void MainWindow::buildScreen()
{
    wheelBox = make<AnimationBox>(this, "动画框1", 0, 0, 500, 500);
    wheelBox->setBackgroundColor(colours::face);
    wheelBox->setBackgroundPicture(art::pixmap(art::wheel));
    wheelBox->setFocusPolicy(Qt::StrongFocus);

    startButton = make<StatePictureButton>(this, "超级按钮1", 532, 418, 130, 130);
    startButton->setPictures(art::pixmap(art::startNormal), art::pixmap(art::startHover),
                             art::pixmap(art::startDisabled));
    startButton->setEnabled(false);

    powerScale = make<OpaqueLabel>(this, "标签2", 586, 226, 18, 200);
    powerScale->setBackgroundPicture(art::pixmap(art::powerScale));
    powerCover = make<OpaqueLabel>(this, "标签3", 586, 226, 18, 200);
    powerCover->setBackgroundPicture(art::pixmap(art::powerCover));

    bannerStrip = make<ShapeBox>(this, "外形框9", 0, 728, 1024, 40);
    bannerStrip->setShape(ShapeBox::Shape::Rectangle);
    bannerStrip->setBackgroundColor(colours::black);
    bannerStrip->setOutlineColor(colours::black);
    bannerStrip->setFillColor(QColor());
    bannerLabel = make<OpaqueLabel>(bannerStrip, "标签1", 96, 4, 800, 33);
    bannerLabel->setFont(build::font(Face::YaHei, 29));
    bannerLabel->setTextColor(colours::white);
    bannerLabel->setBackgroundColor(colours::black);
    bannerLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    bannerLabel->setCaption(gbk::encodeOrEmpty(ui("本次活动由岚溪传媒友情赞助.")));
    // On an X server the strip is a window of its own, which its scroller shifts on the
    // server a pixel at a time (see StripScroller). Its siblings stay Qt's own widgets:
    // by default Qt would give each of them an X window too, at a round trip or two each
    // when the window is shown and a flush of its own at every paint. Nothing else on the
    // screen overlaps the strip, which as a window lies over every widget of its parent.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
        bannerStrip->setAttribute(Qt::WA_NativeWindow);
    }
    bannerScroller = std::make_unique<StripScroller>(*bannerStrip, *bannerLabel);

    aboutBadge = make<PictureBox>(this, "图片框1", 880, 0, 112, 32);
    aboutBadge->setBorder(PictureBox::Border::None);
    aboutBadge->setPicture(art::bytes(art::aboutBadge));

    exitButton = make<SmallPictureButton>(this, "图形按钮2", 993, 4, 25, 25);
    exitButton->setPictures(art::pixmap(art::closeNormal), art::pixmap(art::closeHover));

    settingsSpot = make<TransparentLabel>(this, "透明标签1", 993, 29, 25, 25);
    releaseSpot = make<TransparentLabel>(this, "透明标签8", 768, 568, 88, 88);
    releaseSpot->hide();

    browser = make<BrowserView>(this, "超文本浏览框1", 552, 16, 16, 16);
    browser->setFocusPolicy(Qt::StrongFocus);
    browser->hide();
}

void MainWindow::buildLegend()
{
    struct Entry {
        const char *picture;
        QPoint picturePlace;
        const char *block;
        QPoint blockPlace;
        const char *name;
        QPoint namePlace;
    };
    // Slot 1 top left, slot 2 bottom left, slot 3 top right, slot 4 bottom right.
    const Entry entries[4] = {
        {"图片框6", {592, 64}, "外形框5", {648, 60}, "透明标签3", {652, 95}},
        {"图片框9", {592, 136}, "外形框6", {648, 132}, "透明标签4", {652, 164}},
        {"图片框7", {800, 64}, "外形框7", {859, 60}, "透明标签5", {865, 95}},
        {"图片框8", {800, 136}, "外形框8", {858, 132}, "透明标签6", {864, 164}},
    };
    // One index picks the table row, the slot colour and the member arrays alike: index 2 is slot
    // 3, with its picture at (800, 64) and its block at (859, 60).
    for (int slot = 0; slot < 4; ++slot) {
        const Entry &entry = entries[slot];
        auto *picture = make<PictureBox>(this, entry.picture, entry.picturePlace.x(), entry.picturePlace.y(), 50, 50);
        picture->setBorder(PictureBox::Border::None);
        picture->hide();
        legendPictures[slot] = picture;

        legendBlocks[slot] =
            colourBlock(this, entry.block, QRect(entry.blockPlace, QSize(32, 25)), colours::slot[slot]);

        auto *name = make<TransparentLabel>(this, entry.name, entry.namePlace.x(), entry.namePlace.y(), 135, 24);
        name->setFont(build::font(Face::YaHei, 24));
        name->setTextColor(colours::white);
        name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        legendNames[slot] = name;
    }
}

void MainWindow::mouseMoveEvent(QMouseEvent *event)
{
    // Moves over a child that does not track the mouse reach the window too; only the
    // window's own surface counts.
    if (!childAt(event->position().toPoint()))
        emit surfaceMouseMoved();
    QWidget::mouseMoveEvent(event);
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MainWindow::paintEvent(QPaintEvent *event)
{
    // The window paints every pixel itself (WA_OpaquePaintEvent): the face colour only
    // where no opaque background picture covers it.
    QPainter painter(this);
    if (m_background.isNull() || m_background.hasAlphaChannel())
        painter.fillRect(event->rect(), colours::face);
    if (!m_background.isNull())
        painter.drawTiledPixmap(event->rect(), m_background, event->rect().topLeft());
    if (!m_painted) {
        m_painted = true;
        // This paint ends by sending the frame: what waited for it and the hidden panels
        // follow it, out of its way.
        QMetaObject::invokeMethod(this, &MainWindow::firstFramePainted, Qt::QueuedConnection);
        QMetaObject::invokeMethod(this, &MainWindow::buildPanels, Qt::QueuedConnection);
    }
}

void MainWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    clearNativeWindowTitle(*this);
    // A kiosk screen owns the keyboard: without this, under X with no window manager,
    // the window never becomes active and the start button never gains the focus.
    activateWindow();
    raise();
}

} // namespace raffle
