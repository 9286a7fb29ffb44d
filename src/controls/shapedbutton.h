#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QImage>

#include <array>
#include <string>

namespace raffle {

// A capsule button drawn from a strip of four equal frames side by side (normal, hover,
// pressed, disabled) in which magenta (255, 0, 255) marks transparent pixels. The widget is
// cut to the normal frame's other pixels, so clicks on the corners go to what lies behind.
// The frame is stretched to the widget and the caption centred over it.
class ShapedButton : public QAbstractButton {
    Q_OBJECT

public:
    enum Frame { Normal, Hover, Pressed, Disabled, FrameCount };

    explicit ShapedButton(QWidget *parent = nullptr);

    void setStrip(const QPixmap &strip);

    // GBK bytes, kept unchanged.
    void setCaption(const std::string &gbk);
    std::string caption() const { return m_caption; }

    void setTextColor(const QColor &color);
    QColor textColor() const { return m_textColor; }

    // The frame the button shows now: disabled, else pressed, else hover, else normal.
    Frame currentFrame() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void updateMask();

    std::array<QImage, FrameCount> m_frames;
    // The normal frame's pixels that are not magenta, at the frame's own size.
    QImage m_shape;
    std::string m_caption;
    // Kept apart from QAbstractButton::text so an '&' never makes a shortcut.
    QString m_text;
    QColor m_textColor{0, 0, 0};
};

} // namespace raffle
