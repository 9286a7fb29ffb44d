#include "controls/videocaptureview.h"

#include <QPainter>

namespace raffle {

VideoCaptureView::VideoCaptureView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoCaptureView::showFrame(const QImage &frame)
{
    m_frame = frame;
    update();
}

void VideoCaptureView::clear()
{
    if (m_frame.isNull())
        return;
    m_frame = QImage();
    update();
}

QImage VideoCaptureView::currentFrame() const
{
    if (m_frame.isNull() || size().isEmpty())
        return QImage();
    // A camera source hands over frames already stretched to the view: shared, not copied.
    if (m_frame.size() == size() && m_frame.format() == QImage::Format_RGB32)
        return m_frame;
    // The same stretch the painting does, so the snapshot is what the user saw.
    QImage shown(size(), QImage::Format_RGB32);
    shown.fill(Qt::black);
    QPainter painter(&shown);
    painter.drawImage(shown.rect(), m_frame);
    return shown;
}

void VideoCaptureView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_frame.isNull() || m_frame.hasAlphaChannel())
        painter.fillRect(rect(), Qt::black);
    if (!m_frame.isNull())
        painter.drawImage(rect(), m_frame);
}

} // namespace raffle
