/*
 * Cuts a picture strip into one image per button state and shapes the widget after the normal one.
 * setStrip rebuilds the frames first, then the shape, then the mask, since each is made from the
 * one before; resizeEvent refits the mask to the new size. paintEvent asks currentFrame which
 * image to stretch over the widget, while hitButton tests clicks against the same mask. Entering
 * or leaving with the mouse only asks for a repaint.
 */
#include "controls/shapedbutton.h"

#include "core/gbk.h"

#include <QBitmap>
#include <QPainter>

namespace raffle {
namespace {

constexpr QRgb transparentKey = 0xFF00FF;

// The frame with magenta made transparent.
QImage keyedFrame(const QImage &strip, int index, int frameWidth)
{
    // copy gives the frame its own pixels, so keying leaves the strip as it was. The QRgb casts
    // below need 32-bit pixels, which setStrip ensures by converting to ARGB32 first.
    QImage frame = strip.copy(index * frameWidth, 0, frameWidth, strip.height());
    for (int y = 0; y < frame.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            if ((line[x] & RGB_MASK) == transparentKey)
                line[x] = 0;
        }
    }
    return frame;
}

// 1 where the frame is opaque, in the colours QBitmap reads as opaque (black) and clear (white).
QImage opaquePixels(const QImage &frame)
{
    QImage shape(frame.size(), QImage::Format_MonoLSB);
    shape.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < frame.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
        for (int x = 0; x < frame.width(); ++x)
            shape.setPixel(x, y, qAlpha(line[x]) != 0 ? 1 : 0);
    }
    return shape;
}

} // namespace

ShapedButton::ShapedButton(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void ShapedButton::setStrip(const QPixmap &strip)
{
    const QImage image = strip.toImage().convertToFormat(QImage::Format_ARGB32);
    // Integer division drops leftover columns: a strip 254 wide gives frames of 63 and two unused
    // columns. A null strip, or one under four pixels wide, gives 0 and so null frames, which
    // clear the mask.
    const int frameWidth = image.width() / FrameCount;
    for (int i = 0; i < FrameCount; ++i)
        m_frames[i] = frameWidth > 0 ? keyedFrame(image, i, frameWidth) : QImage();
    m_shape = m_frames[Normal].isNull() ? QImage() : opaquePixels(m_frames[Normal]);
    updateMask();
    updateGeometry();
    update();
}

void ShapedButton::setCaption(const std::string &gbk)
{
    if (gbk == m_caption)
        return;
    m_caption = gbk;
    m_text = gbk::decode(gbk);
    update();
}

void ShapedButton::setTextColor(const QColor &color)
{
    if (color == m_textColor)
        return;
    m_textColor = color;
    update();
}

ShapedButton::Frame ShapedButton::currentFrame() const
{
    if (!isEnabled())
        return Disabled;
    if (isDown())
        return Pressed;
    if (underMouse())
        return Hover;
    return Normal;
}

QSize ShapedButton::sizeHint() const
{
    return m_frames[Normal].isNull() ? QSize(63, 22) : m_frames[Normal].size();
}

void ShapedButton::updateMask()
{
    if (m_shape.isNull()) {
        clearMask();
        return;
    }
    // Scaling starts from the stored shape each time, so repeated resizing does not add up
    // rounding errors.
    const QImage shape = size() == m_shape.size() ? m_shape : m_shape.scaled(size());
    setMask(QBitmap::fromImage(shape));
}

void ShapedButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QImage &frame = m_frames[currentFrame()];
    if (!frame.isNull())
        painter.drawImage(rect(), frame);
    if (m_text.isEmpty())
        return;
    painter.setPen(m_textColor);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}

bool ShapedButton::hitButton(const QPoint &pos) const
{
    // A press dragged onto a cut corner and released there is not a click.
    const QRegion shape = mask();
    // Without a strip there is no mask, so the whole rectangle takes clicks.
    return shape.isEmpty() ? rect().contains(pos) : shape.contains(pos);
}

void ShapedButton::resizeEvent(QResizeEvent *event)
{
    updateMask();
    QAbstractButton::resizeEvent(event);
}

void ShapedButton::enterEvent(QEnterEvent *event)
{
    if (isEnabled())
        update();
    QAbstractButton::enterEvent(event);
}

void ShapedButton::leaveEvent(QEvent *event)
{
    if (isEnabled())
        update();
    QAbstractButton::leaveEvent(event);
}

} // namespace raffle
