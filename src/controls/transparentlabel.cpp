#include "controls/transparentlabel.h"

#include <QMouseEvent>
#include <QPainter>

namespace raffle {

TransparentLabel::TransparentLabel(QWidget *parent) : CaptionLabel(parent)
{
    // Nothing of our own behind the caption: the parent's painting shows through.
    setAutoFillBackground(false);
}

void TransparentLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintCaption(painter);
}

void TransparentLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

} // namespace raffle
