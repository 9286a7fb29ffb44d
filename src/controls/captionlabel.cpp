/*
 * Holds a caption both as the bytes it was given and as decoded text, and draws the text with a
 * painter handed in by the caller. A setter given the current value does nothing; otherwise it
 * stores the value and then calls captionLookChanged, as a font change does too, so a subclass can
 * override that one hook.
 */
#include "controls/captionlabel.h"

#include "core/gbk.h"

#include <QEvent>
#include <QPainter>

namespace raffle {

CaptionLabel::CaptionLabel(QWidget *parent) : QWidget(parent) {}

void CaptionLabel::setCaption(const std::string &gbk)
{
    if (gbk == m_caption)
        return;
    m_caption = gbk;
    m_text = gbk::decodeLines(gbk);
    // With eliding off the tool tip is left alone; setElideOverflow fills it from m_text when
    // switched on.
    if (m_elideOverflow)
        setToolTip(m_text);
    captionLookChanged();
}

void CaptionLabel::setTextColor(const QColor &color)
{
    if (color == m_textColor)
        return;
    m_textColor = color;
    captionLookChanged();
}

void CaptionLabel::setAlignment(Qt::Alignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    captionLookChanged();
}

void CaptionLabel::setWordWrap(bool on)
{
    if (on == m_wordWrap)
        return;
    m_wordWrap = on;
    captionLookChanged();
}

void CaptionLabel::setElideOverflow(bool on)
{
    if (on == m_elideOverflow)
        return;
    m_elideOverflow = on;
    setToolTip(on ? m_text : QString());
    captionLookChanged();
}

void CaptionLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        captionLookChanged();
    QWidget::changeEvent(event);
}

void CaptionLabel::paintCaption(QPainter &painter) const
{
    if (m_text.isEmpty())
        return;
    painter.setPen(m_textColor);
    painter.setFont(font());
    const int flags = int(m_alignment) | (m_wordWrap ? int(Qt::TextWordWrap) : 0);
    if (m_elideOverflow && !m_wordWrap) {
        const QFontMetrics metrics(font());
        if (metrics.horizontalAdvance(m_text) > width()) {
            // Only the horizontal bits are swapped, so a vertically centred caption stays centred
            // when it is cut.
            const int left = int((m_alignment & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft);
            painter.drawText(rect(), left, metrics.elidedText(m_text, Qt::ElideRight, width()));
            return;
        }
    }
    painter.drawText(rect(), flags, m_text);
}

} // namespace raffle
