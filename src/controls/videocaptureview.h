#pragma once

#include <QImage>
#include <QWidget>

namespace raffle {

// The camera view: the latest frame stretched to the widget, or black when there is none.
class VideoCaptureView : public QWidget {
    Q_OBJECT

public:
    explicit VideoCaptureView(QWidget *parent = nullptr);

    // Painted stretched to the view. A frame already of the view's size in Format_RGB32
    // is shown and handed out as it is.
    void showFrame(const QImage &frame);
    // No picture: the view paints black.
    void clear();

    // The frame as shown: scaled to the widget's size, Format_RGB32; null when none.
    QImage currentFrame() const;
    bool hasFrame() const { return !m_frame.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_frame;
};

} // namespace raffle
