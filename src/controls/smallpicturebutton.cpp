/*
 * Paints a small button from two pictures, choosing afresh at each paint from the enabled, pressed
 * and mouse states. Entering and leaving only request that repaint, and only while enabled, since
 * the disabled look ignores the mouse.
 */
#include "controls/smallpicturebutton.h"

#include "controls/colours.h"

#include <QPainter>

namespace raffle {
namespace {

constexpr qreal disabledOpacity = 0.4;

} // namespace

SmallPictureButton::SmallPictureButton(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // Buttons fill with the Button role by default; the face colour is the Window role here.
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colours::face);
    setPalette(pal);
}

void SmallPictureButton::setPictures(const QPixmap &normal, const QPixmap &hover)
{
    m_normal = normal;
    m_hover = hover;
    updateGeometry();
    update();
}

QSize SmallPictureButton::sizeHint() const
{
    // The size in logical pixels: a picture of 50 by 50 with a device pixel ratio of 2 asks for 25
    // by 25.
    return m_normal.isNull() ? QSize(25, 25) : m_normal.deviceIndependentSize().toSize();
}

void SmallPictureButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!isEnabled()) {
        painter.setOpacity(disabledOpacity);
        painter.drawPixmap(0, 0, m_normal);
    } else if (isDown()) {
        // Tested before the mouse position, so a held button shows the shifted picture.
        painter.drawPixmap(1, 1, m_hover);
    } else {
        painter.drawPixmap(0, 0, underMouse() ? m_hover : m_normal);
    }
}

void SmallPictureButton::enterEvent(QEnterEvent *event)
{
    if (isEnabled())
        update();
    QAbstractButton::enterEvent(event);
}

void SmallPictureButton::leaveEvent(QEvent *event)
{
    if (isEnabled())
        update();
    QAbstractButton::leaveEvent(event);
}

} // namespace raffle
