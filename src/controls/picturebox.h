#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QWidget>

#include <chrono>
#include <memory>

class QBuffer;
class QImageReader;

namespace raffle {

class Clock;
class Timer;

// Shows a picture given as the bytes of a JPEG, PNG, GIF, BMP or ICO file, stretched to
// fill the area inside the border. The bytes are kept exactly as given, even when they
// cannot be decoded (the box then stays blank in its background colour). A picture that
// would take more than 32 MB decoded is decoded at the box's size if it is a JPEG, and
// otherwise left out like an undecodable one. An animated GIF
// plays in a loop as its own timing says, but at no more than 25 frames a second, on the
// clock given to setClock (the system's clock until then), once the box has been painted
// and only while it is visible.
class PictureBox : public QWidget {
    Q_OBJECT

public:
    enum class Border { None, Single, PictureFrame };

    explicit PictureBox(QWidget *parent = nullptr);
    ~PictureBox() override;

    // The clock the frames of an animation are timed by. An animation already playing
    // starts over on the new clock at the next paint.
    void setClock(Clock &clock);

    void setBorder(Border border);
    Border border() const { return m_border; }

    // Empty bytes clear the picture.
    void setPicture(const QByteArray &bytes);
    QByteArray picture() const { return m_bytes; }
    // True whenever bytes are stored, decodable or not.
    bool hasPicture() const { return !m_bytes.isEmpty(); }

    void setBackgroundColor(const QColor &color);
    QColor backgroundColor() const;

    // The area the picture is stretched to: the widget less its border.
    QRect pictureRect() const;

signals:
    // A left double-click inside: leftPressed for each press, then doubleClicked.
    void doubleClicked();
    void leftPressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void decodePicture();
    void showNextFrame();
    bool rewindFrames();
    void stopAnimation();
    Clock &clock() const;
    void paintBorder(QPainter &painter) const;

    Border m_border = Border::None;
    QByteArray m_bytes;
    QImage m_image;
    bool m_decoded = true;
    Clock *m_clock = nullptr;
    // Set only while an animation plays. The buffer shares the stored bytes, so replacing
    // them leaves the reader with what it was reading.
    std::unique_ptr<QBuffer> m_frameSource;
    std::unique_ptr<QImageReader> m_frames;
    std::unique_ptr<Timer> m_frameTimer;
    std::chrono::milliseconds m_frameDelay{0}; // the frame shown stays this long, held while the box is hidden
    int m_loopsLeft = 0;                       // further plays after this one; -1 for ever
};

} // namespace raffle
