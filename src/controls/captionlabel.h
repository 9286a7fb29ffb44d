#pragma once

#include <QColor>
#include <QWidget>

#include <string>

class QPainter;

namespace raffle {

// What both label kinds share: a GBK caption drawn in one colour, aligned, optionally
// word-wrapped. A CR LF (or a lone LF or CR) in the caption starts a new line.
class CaptionLabel : public QWidget {
    Q_OBJECT

public:
    explicit CaptionLabel(QWidget *parent = nullptr);

    // GBK bytes, kept unchanged.
    void setCaption(const std::string &gbk);
    const std::string &caption() const { return m_caption; }

    void setTextColor(const QColor &color);
    QColor textColor() const { return m_textColor; }

    // Default: left and top.
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return m_alignment; }

    // Default false: lines break only at line breaks in the caption.
    void setWordWrap(bool on);
    bool wordWrap() const { return m_wordWrap; }

    // Default false. On: a one-line caption wider than the label shows its beginning, left
    // aligned and cut with an ellipsis, rather than neither end; the whole caption is the
    // label's tool tip.
    void setElideOverflow(bool on);

protected:
    void paintCaption(QPainter &painter) const;
    // Called when anything that changes the drawn caption changes; repaints by default.
    virtual void captionLookChanged() { update(); }
    void changeEvent(QEvent *event) override;

private:
    std::string m_caption;
    QString m_text;
    QColor m_textColor{0, 0, 0};
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignTop;
    bool m_wordWrap = false;
    bool m_elideOverflow = false;
};

} // namespace raffle
