#pragma once

#include "controls/captionlabel.h"

namespace raffle {

// A text field without background: only the caption is drawn, over whatever lies behind.
// With an empty caption it draws nothing yet still takes the mouse inside its rectangle.
class TransparentLabel : public CaptionLabel {
    Q_OBJECT

public:
    explicit TransparentLabel(QWidget *parent = nullptr);

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

} // namespace raffle
