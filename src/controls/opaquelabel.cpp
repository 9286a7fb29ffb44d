#include "controls/opaquelabel.h"

#include "controls/colours.h"
#include "core/gbk.h"

#include <QPaintEvent>
#include <QPainter>

namespace raffle {
namespace {

QString displayText(const std::string &gbk)
{
    QString text = gbk::decode(gbk);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

OpaqueLabel::OpaqueLabel(QWidget *parent) : QWidget(parent), m_backgroundColor(colours::face)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void OpaqueLabel::setCaption(const std::string &gbk)
{
    if (gbk == m_caption)
        return;
    m_caption = gbk;
    m_text = displayText(gbk);
    update();
}

void OpaqueLabel::setBackgroundColor(const QColor &color)
{
    if (color == m_backgroundColor)
        return;
    m_backgroundColor = color;
    update();
}

void OpaqueLabel::setBackgroundPicture(const QPixmap &picture)
{
    m_backgroundPicture = picture;
    update();
}

void OpaqueLabel::setTextColor(const QColor &color)
{
    if (color == m_textColor)
        return;
    m_textColor = color;
    update();
}

void OpaqueLabel::setAlignment(Qt::Alignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    update();
}

void OpaqueLabel::setWordWrap(bool on)
{
    if (on == m_wordWrap)
        return;
    m_wordWrap = on;
    update();
}

void OpaqueLabel::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setClipRect(event->rect());
    // The colour also shows through any transparent parts of the picture.
    painter.fillRect(rect(), m_backgroundColor);
    if (!m_backgroundPicture.isNull())
        painter.drawTiledPixmap(rect(), m_backgroundPicture, QPoint(0, 0));
    if (m_text.isEmpty())
        return;
    painter.setPen(m_textColor);
    painter.setFont(font());
    const int flags = int(m_alignment) | (m_wordWrap ? int(Qt::TextWordWrap) : 0);
    painter.drawText(rect(), flags, m_text);
}

} // namespace raffle
