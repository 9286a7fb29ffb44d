#include "controls/statepicturebutton.h"

#include <QMouseEvent>
#include <QPainter>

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

} // namespace

StatePictureButton::StatePictureButton(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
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

void StatePictureButton::paintEvent(QPaintEvent *)
{
    const QPixmap &picture = !isEnabled() ? m_disabled : underMouse() ? m_hover : m_normal;
    if (picture.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture);
}

void StatePictureButton::mouseMoveEvent(QMouseEvent *event)
{
    // While the button is held the moves keep coming from outside it too.
    if (isEnabled() && rect().contains(event->position().toPoint()))
        emit mouseMoved();
    QAbstractButton::mouseMoveEvent(event);
}

void StatePictureButton::focusInEvent(QFocusEvent *event)
{
    if (isEnabled())
        emit focusGained();
    QAbstractButton::focusInEvent(event);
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
