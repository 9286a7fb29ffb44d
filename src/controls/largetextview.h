#pragma once

#include <QAbstractSlider>
#include <QWidget>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class QScrollBar;
class QTextLayout;

namespace raffle {

class MemoBox;

// A line longer than this many bytes is long: the box wraps it anywhere, since a document
// wraps a word longer than a row in a time growing with the square of the word (a card list
// separated by commas is one word), and the view of the bytes wraps it a row at a time.
constexpr std::size_t longLineBytes = 4096;

// The numbers of the long lines of `text`, whose lines begin at `starts` and end in CR LF
// but the last.
std::vector<int> longLines(std::string_view text, const std::vector<std::size_t> &starts);
// Whether the view can wrap the lines `lines` of `text`: no control character, whose width
// depends on its place in the row, is in them.
bool canWrapLongLines(std::string_view text, const std::vector<std::size_t> &starts, const std::vector<int> &lines);

// The view of a large text from its bytes: it lays out and paints only the rows on screen,
// as the box's document would (the same font, text option and margins), beside a scroll bar
// that moves by rows as the document's does: a row for each line, each row of a long line.
// It covers the box's contents; the box keeps the keyboard focus and builds its document at
// the first edit.
class LargeTextView : public QWidget {
public:
    explicit LargeTextView(MemoBox *box);

    // `starts`: where each line begins; every line but the last ends in CR LF.
    void setText(std::string bytes, std::vector<std::size_t> starts);
    const std::string &bytes() const { return m_bytes; }
    std::string takeBytes() { return std::move(m_bytes); }
    // The row at the top of the view, counted as the document's scroll bar counts it.
    int topRow() const;
    int caretLine() const { return m_caretLine; }
    // The caret's character in its line; 0 before a click placed it.
    int caretColumn() const { return m_caretColumn; }
    void scroll(QAbstractSlider::SliderAction action);

protected:
    void resizeEvent(QResizeEvent *) override { placeBar(); }
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override { mousePressEvent(event); }

private:
    // Where a row of a long line begins: its byte in the text, its character in the line.
    struct Row {
        std::size_t byte;
        int column;
    };
    struct LongLine {
        int line;
        int firstRow; // the view's row of the line's first row
        std::vector<Row> rows;
    };
    // A row of the view: a whole line, or one row of a long line.
    struct Place {
        int line;
        int row;
        const LongLine *longLine;
    };

    int lineCount() const { return static_cast<int>(m_starts.size()); }
    int rowCount() const;
    std::size_t lineEnd(int line) const;
    Place placeOf(int row) const;
    QString text(const Place &place) const;
    QRect textArea() const;
    qreal margin() const;
    qreal firstRowTop() const;
    qreal layOut(QTextLayout &layout, int width, const Place &place) const;
    // Where the rows of each long line begin at the text width `width`, breaking before the
    // character that does not fit, as the document wraps anywhere.
    void wrapLongLines(int width);
    void placeBar();
    void placeCaret(QPointF point);

    MemoBox *m_box;
    QScrollBar *m_bar;
    std::string m_bytes;
    std::vector<std::size_t> m_starts;
    std::vector<LongLine> m_long; // by line number
    int m_wrapWidth = -1;
    // The width of each character, and what its ink reaches past it, measured once: by its
    // byte, or by its two bytes.
    std::vector<qreal> m_advances;
    std::vector<qreal> m_overhangs;
    int m_caretLine = -1;
    int m_caretColumn = 0;
};

} // namespace raffle
