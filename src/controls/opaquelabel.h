#pragma once

#include "controls/captionlabel.h"

#include <QPixmap>

namespace raffle {

// An opaque text field: its background colour, or a background picture tiled from the
// top-left corner and never scaled (a shorter label shows less of the picture), then the
// caption clipped to the label.
class OpaqueLabel : public CaptionLabel {
    Q_OBJECT

public:
    explicit OpaqueLabel(QWidget *parent = nullptr);

    void setBackgroundColor(const QColor &color);
    QColor backgroundColor() const { return m_backgroundColor; }

    // A null pixmap shows the background colour again.
    void setBackgroundPicture(const QPixmap &picture);
    QPixmap backgroundPicture() const { return m_backgroundPicture; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void captionLookChanged() override;

private:
    void paintBackground(QPainter &painter, const QRect &area) const;

    QColor m_backgroundColor;
    QPixmap m_backgroundPicture;
    // The label as last drawn. The banner moves a pixel every 10 ms; laying its text out
    // anew for each move would cost a few per cent of a core.
    QPixmap m_rendered;
};

} // namespace raffle
