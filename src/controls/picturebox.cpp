#include "controls/picturebox.h"

#include "controls/colours.h"
#include "core/clock.h"

#include <QBuffer>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;

namespace raffle {
namespace {

// Classic 3D edge colours for the picture frame.
const QColor highlight{255, 255, 255};
const QColor shadow{128, 128, 128};
const QColor darkShadow{0, 0, 0};
const QColor singleLine{0, 0, 0};

// Draws a 1-px rectangle outline: top and left in `topLeft`, bottom and right in `bottomRight`.
void drawEdge(QPainter &painter, const QRect &r, const QColor &topLeft, const QColor &bottomRight)
{
    painter.setPen(topLeft);
    painter.drawLine(r.left(), r.top(), r.right() - 1, r.top());
    painter.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
    painter.setPen(bottomRight);
    painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

int borderWidth(PictureBox::Border border)
{
    switch (border) {
    case PictureBox::Border::None:
        return 0;
    case PictureBox::Border::Single:
        return 1;
    case PictureBox::Border::PictureFrame:
        return 4;
    }
    return 0;
}

// 25 frames a second at most: a box of 50 pixels shows nothing more at a higher rate, and
// a file's 10 or 20 ms frames would keep a core busy decoding for the whole run.
constexpr std::chrono::milliseconds shortestFrame{40};

// A frame's time as the file gives it (in ms), held to the shortest frame.
std::chrono::milliseconds frameDelay(int fileDelay)
{
    return std::max(std::chrono::milliseconds{fileDelay}, shortestFrame);
}

// The most memory one decoded picture may take. Counted at 4 bytes a pixel whatever the
// file's own format: a picture is painted from that, and a 4000 x 4000 frame is 64 MB.
constexpr qint64 decodedByteLimit = 32 * 1024 * 1024;

bool fitsDecoded(QSize size)
{
    return size.isValid() && qint64(size.width()) * size.height() * 4 <= decodedByteLimit;
}

// The size a picture decodes to. The GIF reader reports its first frame's size, but it
// decodes every frame onto the whole logical screen that the file's header gives.
QSize decodedSize(const QImageReader &reader, const QByteArray &bytes)
{
    const QSize size = reader.size();
    if (reader.format() != "gif" || bytes.size() < 10)
        return size;
    auto le16 = [&bytes](int at) { return int(quint8(bytes[at])) | int(quint8(bytes[at + 1])) << 8; };
    return size.expandedTo(QSize(le16(6), le16(8)));
}

} // namespace

PictureBox::PictureBox(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    setBackgroundColor(colours::face);
}

PictureBox::~PictureBox() = default;

void PictureBox::setClock(Clock &clock)
{
    if (&clock == m_clock)
        return;
    stopAnimation();
    m_frameTimer.reset();
    m_clock = &clock;
    m_image = QImage();
    m_decoded = m_bytes.isEmpty();
    update(pictureRect());
}

Clock &PictureBox::clock() const
{
    static SystemClock systemClock;
    return m_clock ? *m_clock : systemClock;
}

void PictureBox::setBorder(Border border)
{
    if (border == m_border)
        return;
    m_border = border;
    update();
}

void PictureBox::setBackgroundColor(const QColor &color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
}

QColor PictureBox::backgroundColor() const
{
    return palette().color(QPalette::Window);
}

QRect PictureBox::pictureRect() const
{
    const int b = borderWidth(m_border);
    return rect().adjusted(b, b, -b, -b);
}

void PictureBox::stopAnimation()
{
    // The timer object stays: this may run inside its own tick.
    if (m_frameTimer)
        m_frameTimer->setPeriod(0ms);
    // The reader reads from the buffer, so it goes first.
    m_frames.reset();
    m_frameSource.reset();
}

void PictureBox::setPicture(const QByteArray &bytes)
{
    stopAnimation();
    m_bytes = bytes;
    m_image = QImage();
    // Decoded when first painted: a picture stored in a hidden panel costs nothing until
    // the panel opens, which keeps the program's start quick.
    m_decoded = m_bytes.isEmpty();
    update(pictureRect());
}

void PictureBox::decodePicture()
{
    m_decoded = true;
    if (m_bytes.isEmpty())
        return;
    m_frameSource = std::make_unique<QBuffer>();
    m_frameSource->setData(m_bytes);
    m_frameSource->open(QIODevice::ReadOnly);
    // The reader keeps its default allocation limit: it bounds what a hostile file can
    // make us allocate.
    m_frames = std::make_unique<QImageReader>(m_frameSource.get());
    if (!fitsDecoded(decodedSize(*m_frames, m_bytes))) {
        // Only the JPEG reader decodes straight to a smaller size; the others decode the
        // whole picture before any scaling, so such a picture is left out. So is one
        // whose size cannot be told before decoding.
        const QSize boxSize = pictureRect().size();
        if (m_frames->format() != "jpeg" || boxSize.isEmpty() || !fitsDecoded(boxSize)) {
            stopAnimation();
            return;
        }
        m_frames->setScaledSize(boxSize);
    }
    const bool animated = m_frames->supportsAnimation() && m_frames->imageCount() > 1;
    // A damaged file gives whatever part could be read, or nothing.
    m_image = m_frames->read();
    if (!animated || m_image.isNull()) {
        stopAnimation();
        return;
    }
    m_loopsLeft = m_frames->loopCount();
    if (!m_frameTimer)
        m_frameTimer = clock().createTimer([this] { showNextFrame(); });
    m_frameDelay = frameDelay(m_frames->nextImageDelay());
    m_frameTimer->setPeriod(m_frameDelay);
}

void PictureBox::showNextFrame()
{
    if (!m_frames)
        return;
    QImage frame = m_frames->read();
    // Past the last frame, or a frame that cannot be read: the next play starts over.
    if (frame.isNull() && rewindFrames())
        frame = m_frames->read();
    if (frame.isNull()) {
        // The last frame stays.
        stopAnimation();
        return;
    }
    m_image = std::move(frame);
    update(pictureRect());
    m_frameDelay = frameDelay(m_frames->nextImageDelay());
    m_frameTimer->setPeriod(m_frameDelay);
}

bool PictureBox::rewindFrames()
{
    if (m_loopsLeft == 0)
        return false;
    if (m_loopsLeft > 0)
        --m_loopsLeft;
    // The GIF reader cannot jump back; a fresh reader on the same bytes starts at frame 0.
    m_frameSource->seek(0);
    m_frames->setDevice(m_frameSource.get());
    return true;
}

void PictureBox::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The frame held while hidden gets its whole time again.
    if (m_frames && m_frameTimer)
        m_frameTimer->setPeriod(m_frameDelay);
}

void PictureBox::hideEvent(QHideEvent *event)
{
    // Also when a panel the box sits in is hidden: no frame is decoded for nobody to see.
    if (m_frameTimer)
        m_frameTimer->setPeriod(0ms);
    QWidget::hideEvent(event);
}

void PictureBox::paintEvent(QPaintEvent *)
{
    if (!m_decoded)
        decodePicture();
    QPainter painter(this);
    paintBorder(painter);
    if (!m_image.isNull())
        painter.drawImage(pictureRect(), m_image);
}

void PictureBox::paintBorder(QPainter &painter) const
{
    const QRect r = rect();
    switch (m_border) {
    case Border::None:
        break;
    case Border::Single:
        painter.setPen(singleLine);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        break;
    case Border::PictureFrame:
        // A raised outer frame around a sunken inner edge, two pixels each.
        drawEdge(painter, r, colours::face, darkShadow);
        drawEdge(painter, r.adjusted(1, 1, -1, -1), highlight, shadow);
        drawEdge(painter, r.adjusted(2, 2, -2, -2), shadow, highlight);
        drawEdge(painter, r.adjusted(3, 3, -3, -3), darkShadow, colours::face);
        break;
    }
}

void PictureBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit leftPressed();
    QWidget::mousePressEvent(event);
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt delivers the second press of a double-click only as this event; the button still
    // went down, so it counts as a press first (QWidget's own handler does that).
    QWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

} // namespace raffle
