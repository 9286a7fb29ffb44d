#include "controls/transparentlabel.h"

#include "core/gbk.h"

#include <QMouseEvent>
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

TransparentLabel::TransparentLabel(QWidget *parent) : QWidget(parent)
{
    // Nothing of our own behind the caption: the parent's painting shows through.
    setAutoFillBackground(false);
}

void TransparentLabel::setCaption(const std::string &gbk)
{
    if (gbk == m_caption)
        return;
    m_caption = gbk;
    m_text = displayText(gbk);
    // Not opaque: Qt repaints what lies behind before the caption.
    update();
}

void TransparentLabel::setTextColor(const QColor &color)
{
    if (color == m_textColor)
        return;
    m_textColor = color;
    update();
}

void TransparentLabel::setAlignment(Qt::Alignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    update();
}

void TransparentLabel::setWordWrap(bool on)
{
    if (on == m_wordWrap)
        return;
    m_wordWrap = on;
    update();
}

void TransparentLabel::paintEvent(QPaintEvent *)
{
    if (m_text.isEmpty())
        return;
    QPainter painter(this);
    painter.setPen(m_textColor);
    painter.setFont(font());
    const int flags = int(m_alignment) | (m_wordWrap ? int(Qt::TextWordWrap) : 0);
    painter.drawText(rect(), flags, m_text);
}

void TransparentLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

} // namespace raffle
