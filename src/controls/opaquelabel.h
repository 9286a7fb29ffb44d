#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <string>

namespace raffle {

// An opaque text field: its background colour, or a background picture tiled from the
// top-left corner and never scaled (a shorter label shows less of the picture), then the
// caption clipped to the label. A CR LF (or a lone LF or CR) in the caption starts a new line.
class OpaqueLabel : public QWidget {
    Q_OBJECT

public:
    explicit OpaqueLabel(QWidget *parent = nullptr);

    // GBK bytes, kept unchanged.
    void setCaption(const std::string &gbk);
    std::string caption() const { return m_caption; }

    void setBackgroundColor(const QColor &color);
    QColor backgroundColor() const { return m_backgroundColor; }

    // A null pixmap shows the background colour again.
    void setBackgroundPicture(const QPixmap &picture);
    QPixmap backgroundPicture() const { return m_backgroundPicture; }

    void setTextColor(const QColor &color);
    QColor textColor() const { return m_textColor; }

    // Default: left and top.
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return m_alignment; }

    // Default false: one line per line break, running past the right edge and clipped.
    void setWordWrap(bool on);
    bool wordWrap() const { return m_wordWrap; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::string m_caption;
    QString m_text;
    QColor m_backgroundColor;
    QPixmap m_backgroundPicture;
    QColor m_textColor{0, 0, 0};
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignTop;
    bool m_wordWrap = false;
};

} // namespace raffle
