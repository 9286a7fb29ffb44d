#include "controls/picturebox.h"

#include "controls/colours.h"

#include <QBuffer>
#include <QImageReader>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>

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

} // namespace

PictureBox::PictureBox(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    setBackgroundColor(colours::face);
}

PictureBox::~PictureBox()
{
    stopMovie();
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

void PictureBox::stopMovie()
{
    // The movie reads from the buffer, so it goes first.
    m_movie.reset();
    m_movieBuffer.reset();
}

void PictureBox::setPicture(const QByteArray &bytes)
{
    stopMovie();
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
    if (!m_bytes.isEmpty()) {
        QBuffer buffer;
        buffer.setData(m_bytes);
        buffer.open(QIODevice::ReadOnly);
        // The reader keeps its default allocation limit: it bounds what a hostile file can
        // make us allocate.
        QImageReader reader(&buffer);
        const bool animated = reader.supportsAnimation() && reader.imageCount() > 1;
        if (animated) {
            m_movieBuffer = std::make_unique<QBuffer>();
            m_movieBuffer->setData(m_bytes);
            m_movieBuffer->open(QIODevice::ReadOnly);
            m_movie = std::make_unique<QMovie>(m_movieBuffer.get());
            m_movie->setCacheMode(QMovie::CacheNone);
            connect(m_movie.get(), &QMovie::frameChanged, this, [this] {
                m_image = m_movie->currentImage();
                update(pictureRect());
            });
            m_movie->start();
        } else {
            // A damaged file gives whatever part could be read, or nothing.
            m_image = reader.read();
        }
    }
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
