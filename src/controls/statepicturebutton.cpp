#include "controls/statepicturebutton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QTouchEvent>

namespace raffle {
namespace {

// The picture with every pixel of its top-left pixel's colour made transparent. An opaque
// picture (the start button's) is keyed in one pass into its transparent copy.
QPixmap keyedByTopLeft(const QPixmap &picture)
{
    if (picture.isNull())
        return picture;
    const QImage source = picture.toImage();
    const bool opaque = source.format() == QImage::Format_RGB32;
    const QImage pixels = opaque ? source : source.convertToFormat(QImage::Format_ARGB32);
    QImage keyed(pixels.size(), QImage::Format_ARGB32);
    const int width = pixels.width();
    const int height = pixels.height();
    const QRgb key = pixels.pixel(0, 0) & RGB_MASK;
    const QRgb opaqueAlpha = opaque ? 0xFF000000u : 0u;
    for (int y = 0; y < height; ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        auto *out = reinterpret_cast<QRgb *>(keyed.scanLine(y));
        for (int x = 0; x < width; ++x)
            out[x] = (in[x] & RGB_MASK) == key ? 0 : in[x] | opaqueAlpha;
    }
    return QPixmap::fromImage(std::move(keyed));
}

// A mouse event Qt made from a touch carries the touch screen; one the system made from a touch
// says so by its source.
bool madeFromTouch(const QMouseEvent &event)
{
    const QPointingDevice *device = event.pointingDevice();
    return (device && device->type() == QInputDevice::DeviceType::TouchScreen) ||
           event.source() == Qt::MouseEventSynthesizedBySystem;
}

} // namespace

StatePictureButton::StatePictureButton(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    setAttribute(Qt::WA_AcceptTouchEvents);
}

void StatePictureButton::setPictures(const QPixmap &normal, const QPixmap &hover, const QPixmap &disabled)
{
    m_normal = keyedByTopLeft(normal);
    m_hover = keyedByTopLeft(hover);
    m_disabled = keyedByTopLeft(disabled);
    updateGeometry();
    update();
}

QSize StatePictureButton::sizeHint() const
{
    return m_normal.isNull() ? QSize(0, 0) : m_normal.deviceIndependentSize().toSize();
}

bool StatePictureButton::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return followFingers(static_cast<QTouchEvent &>(*event));
    case QEvent::TouchCancel:
        loseFinger();
        event->accept();
        return true;
    default:
        return QAbstractButton::event(event);
    }
}

bool StatePictureButton::followFingers(QTouchEvent &event)
{
    for (const QEventPoint &point : event.points()) {
        const QPoint position = point.position().toPoint();
        if (fingerHolds()) {
            if (point.id() != m_touchFinger)
                continue;
            if (!hitButton(position))
                loseFinger();
            else if (point.state() == QEventPoint::Released)
                releaseFinger();
        } else if (point.state() == QEventPoint::Pressed && isEnabled() && hitButton(position)) {
            m_touchFinger = point.id();
            emit fingerDown();
        }
    }
    // A touch that begins with no hold is not the button's: Qt makes mouse events of it, which
    // a grey button ignores as it ignores the mouse's. Once begun, the touch stays the button's
    // to its end, whatever its fingers do.
    if (event.type() == QEvent::TouchBegin && !fingerHolds()) {
        event.ignore();
        return false;
    }
    event.accept();
    return true;
}

void StatePictureButton::forgetFinger()
{
    m_touchFinger.reset();
    m_mouseFinger = false;
}

void StatePictureButton::releaseFinger()
{
    // Ended before the signal: its handler may take the focus or grey the button.
    forgetFinger();
    emit fingerLifted();
}

void StatePictureButton::loseFinger()
{
    if (!fingerHolds())
        return;
    forgetFinger();
    emit fingerLost();
}

void StatePictureButton::paintEvent(QPaintEvent *)
{
    const QPixmap &picture = !isEnabled() ? m_disabled : underMouse() ? m_hover : m_normal;
    // There is no fallback to another state's picture, so a missing one leaves the button blank.
    if (picture.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture);
}

void StatePictureButton::mousePressEvent(QMouseEvent *event)
{
    if (!madeFromTouch(*event)) {
        QAbstractButton::mousePressEvent(event);
        return;
    }
    // The button is never down for a finger, so QAbstractButton never clicks for one.
    if (!fingerHolds() && event->button() == Qt::LeftButton && hitButton(event->position().toPoint())) {
        m_mouseFinger = true;
        emit fingerDown();
    }
    event->accept();
}

void StatePictureButton::mouseMoveEvent(QMouseEvent *event)
{
    if (madeFromTouch(*event)) {
        if (m_mouseFinger && !hitButton(event->position().toPoint()))
            loseFinger();
        event->accept();
        return;
    }
    // While the button is held the moves keep coming from outside it too.
    if (isEnabled() && rect().contains(event->position().toPoint()))
        emit mouseMoved();
    QAbstractButton::mouseMoveEvent(event);
}

void StatePictureButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (!madeFromTouch(*event)) {
        QAbstractButton::mouseReleaseEvent(event);
        return;
    }
    if (m_mouseFinger && event->button() == Qt::LeftButton) {
        if (hitButton(event->position().toPoint()))
            releaseFinger();
        else
            loseFinger();
    }
    event->accept();
}

void StatePictureButton::focusInEvent(QFocusEvent *event)
{
    if (isEnabled())
        emit focusGained();
    QAbstractButton::focusInEvent(event);
}

void StatePictureButton::focusOutEvent(QFocusEvent *event)
{
    forgetFinger();
    QAbstractButton::focusOutEvent(event);
}

void StatePictureButton::changeEvent(QEvent *event)
{
    // Qt takes the focus from a widget it greys only where its window is active.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        forgetFinger();
    }
    QAbstractButton::changeEvent(event);
}

void StatePictureButton::enterEvent(QEnterEvent *event)
{
    // The picture changes with the mouse only while enabled.
    if (isEnabled())
        update();
    QAbstractButton::enterEvent(event);
}

void StatePictureButton::leaveEvent(QEvent *event)
{
    if (isEnabled())
        update();
    QAbstractButton::leaveEvent(event);
}

} // namespace raffle
