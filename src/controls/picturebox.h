#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QWidget>

#include <memory>

class QBuffer;
class QMovie;

namespace raffle {

// Shows a picture given as the bytes of a JPEG, PNG, GIF, BMP or ICO file, stretched to
// fill the area inside the border. The bytes are kept exactly as given, even when they
// cannot be decoded (the box then stays blank in its background colour). An animated GIF
// plays in a loop as its own timing says.
class PictureBox : public QWidget {
    Q_OBJECT

public:
    enum class Border { None, Single, PictureFrame };

    explicit PictureBox(QWidget *parent = nullptr);
    ~PictureBox() override;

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

private:
    void decodePicture();
    void stopMovie();
    void paintBorder(QPainter &painter) const;

    Border m_border = Border::None;
    QByteArray m_bytes;
    QImage m_image;
    bool m_decoded = true;
    // Set only for an animated GIF; the buffer owns its own copy of the bytes so the movie
    // keeps reading even when the stored bytes are replaced.
    std::unique_ptr<QBuffer> m_movieBuffer;
    std::unique_ptr<QMovie> m_movie;
};

} // namespace raffle
