/*
 * Shows one of three pictures by state and reports mouse moves and focus through signals.
 * setPictures keys out each picture's background once, so paintEvent only has to choose and draw.
 * A held button has no picture of its own.
 */
#include "controls/statepicturebutton.h"

#include <QMouseEvent>
#include <QPainter>

namespace raffle {
namespace {

// The picture with every pixel of its top-left pixel's colour made transparent.
QPixmap keyedByTopLeft(const QPixmap &picture)
{
    // A null picture has no top-left pixel to read the key from.
    if (picture.isNull())
        return picture;
    QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    // The key is copied before the loops because they clear this very pixel first. Every pixel of
    // that colour goes, also those inside the drawing.
    const QRgb key = image.pixel(0, 0) & RGB_MASK;
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] & RGB_MASK) == key)
                line[x] = 0;
        }
    }
    return QPixmap::fromImage(image);
}

} // namespace

StatePictureButton::StatePictureButton(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Without tracking, moves would arrive only while a mouse button is held, and mouseMoved would
    // miss plain hovering.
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
    // There is no fallback to another state's picture, so a missing one leaves the button blank.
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
