/*
 * Shows GBK bytes row by row, laying out only rows near the view; the long lines are the
 * exception, their row breaks being computed in advance. setText stores the bytes and line starts,
 * picks out the long lines and calls placeBar, which has wrapLongLines cut them before it counts
 * rows. Painting and clicking both walk down from the top row, which is the scroll bar's value,
 * through placeOf, text and layOut, so a click lands on what was drawn. Margin, text options and
 * focus are read from the memo box.
 */
#include "controls/largetextview.h"

#include "controls/memobox.h"
#include "core/gbk.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace raffle {

namespace {

// Where a line ends: before its LF, and before the CR in front of it.
std::size_t endOfLine(std::string_view text, const std::vector<std::size_t> &starts, std::size_t line)
{
    if (line + 1 == starts.size())
        return text.size();
    // Steps back from the next line's start to the LF, then over a CR if there is one: for
    // "ab\r\ncd" the starts are 0 and 4, so end goes from 3 to 2. The comparison with the line's
    // start keeps an empty line from looking at the byte before it.
    std::size_t end = starts[line + 1] - 1;
    if (end > starts[line] && text[end - 1] == '\r')
        --end;
    return end;
}

} // namespace

// The result ascends by line number; placeOf's binary search and the running row count in
// wrapLongLines both depend on that order.
std::vector<int> longLines(std::string_view text, const std::vector<std::size_t> &starts)
{
    std::vector<int> lines;
    for (std::size_t line = 0; line < starts.size(); ++line) {
        if (endOfLine(text, starts, line) - starts[line] > longLineBytes)
            lines.push_back(static_cast<int>(line));
    }
    return lines;
}

// wrapLongLines adds up one fixed advance per character, which does not hold for a tab, whose
// width depends on where it stands. One control byte in any of the given lines is enough for
// false; setText does not ask this itself.
bool canWrapLongLines(std::string_view text, const std::vector<std::size_t> &starts, const std::vector<int> &lines)
{
    for (const int line : lines) {
        const std::size_t start = starts[std::size_t(line)];
        const std::size_t end = endOfLine(text, starts, std::size_t(line));
        // A control byte is never the second byte of a GBK character (0x40 and above).
        if (std::any_of(text.begin() + std::ptrdiff_t(start), text.begin() + std::ptrdiff_t(end),
                        [](char byte) { return static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F; }))
            return false;
    }
    return true;
}

LargeTextView::LargeTextView(MemoBox *box) : QWidget(box), m_box(box), m_bar(new QScrollBar(Qt::Vertical, this))
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    // Neither the view nor its bar takes the keyboard, so focus stays with the memo box, whose
    // hasFocus() decides whether the caret is drawn.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::IBeamCursor);
    m_bar->setFocusPolicy(Qt::NoFocus);
    m_bar->setCursor(Qt::ArrowCursor);
    QObject::connect(m_bar, &QScrollBar::valueChanged, this, [this] { update(); });
}

void LargeTextView::setText(std::string bytes, std::vector<std::size_t> starts)
{
    m_bytes = std::move(bytes);
    m_starts = std::move(starts);
    m_long.clear();
    for (const int line : longLines(m_bytes, m_starts))
        m_long.push_back(LongLine{line, 0, {}});
    // No real width equals -1, so placeBar wraps the new long lines even if the view's width is
    // unchanged. Until it has run, their rows are empty and must not be indexed.
    m_wrapWidth = -1;
    m_caretLine = -1;
    m_caretColumn = 0;
    m_bar->setValue(0);
    placeBar();
    update();
}

int LargeTextView::topRow() const
{
    return m_bar->value();
}

void LargeTextView::scroll(QAbstractSlider::SliderAction action)
{
    m_bar->triggerAction(action);
}

void LargeTextView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setClipRect(event->rect() & textArea());
    painter.setPen(palette().color(QPalette::Text));
    const int width = textArea().width();
    qreal top = firstRowTop();
    for (int row = topRow(); row < rowCount() && top < height(); ++row) {
        const Place place = placeOf(row);
        QTextLayout layout(text(place), font());
        const qreal rowHeight = layOut(layout, width, place);
        // Rows above the exposed area are still laid out, since their heights place the ones
        // below, but they are not drawn.
        if (top + rowHeight >= event->rect().top())
            layout.draw(&painter, QPointF(0, top));
        if (place.line == m_caretLine && m_box->hasFocus()) {
            int column = m_caretColumn;
            bool here = true;
            if (place.longLine) {
                const std::vector<Row> &rows = place.longLine->rows;
                // The caret column counts from the start of the whole line, so the row's first
                // column is taken off. At a cut the caret belongs to the lower row: with rows
                // starting at columns 0 and 80, column 80 is refused by the first and drawn at 0
                // in the second. The last row also takes the line's end.
                column -= rows[std::size_t(place.row)].column;
                here = column >= 0 && (std::size_t(place.row) + 1 == rows.size() ||
                                       m_caretColumn < rows[std::size_t(place.row) + 1].column);
            }
            if (here)
                layout.drawCursor(&painter, QPointF(0, top), column, m_box->cursorWidth());
        }
        top += rowHeight;
    }
}

void LargeTextView::wheelEvent(QWheelEvent *event)
{
    QCoreApplication::sendEvent(m_bar, event);
}

void LargeTextView::mousePressEvent(QMouseEvent *event)
{
    m_box->setFocus(Qt::MouseFocusReason);
    placeCaret(event->position());
    event->accept();
}

int LargeTextView::rowCount() const
{
    if (m_long.empty())
        return lineCount();
    const LongLine &last = m_long.back();
    return last.firstRow + static_cast<int>(last.rows.size()) + (lineCount() - last.line - 1);
}

std::size_t LargeTextView::lineEnd(int line) const
{
    // Two bytes are taken off for the line break without looking, so every line but the last has
    // to end in CR LF.
    return std::size_t(line) + 1 < m_starts.size() ? m_starts[std::size_t(line) + 1] - 2 : m_bytes.size();
}

LargeTextView::Place LargeTextView::placeOf(int row) const
{
    // The last long line that begins at or above the row.
    const auto after = std::upper_bound(m_long.begin(), m_long.end(), row,
                                        [](int wanted, const LongLine &line) { return wanted < line.firstRow; });
    if (after == m_long.begin())
        return Place{row, 0, nullptr};
    const LongLine &above = *(after - 1);
    const int rows = static_cast<int>(above.rows.size());
    if (row < above.firstRow + rows)
        return Place{above.line, row - above.firstRow, &above};
    return Place{above.line + 1 + (row - above.firstRow - rows), 0, nullptr};
}

QString LargeTextView::text(const Place &place) const
{
    std::size_t start = m_starts[std::size_t(place.line)];
    std::size_t end = lineEnd(place.line);
    if (place.longLine) {
        const std::vector<Row> &rows = place.longLine->rows;
        start = rows[std::size_t(place.row)].byte;
        if (std::size_t(place.row) + 1 < rows.size())
            end = rows[std::size_t(place.row) + 1].byte;
    }
    return gbk::decode(std::string_view(m_bytes).substr(start, end - start));
}

QRect LargeTextView::textArea() const
{
    QRect area = rect();
    // isHidden() reads the bar's own flag; isVisible() would also be false while the view itself
    // is not shown yet.
    if (!m_bar->isHidden())
        area.setRight(m_bar->x() - 1);
    return area;
}

qreal LargeTextView::margin() const
{
    return m_box->document()->documentMargin();
}

// The document leaves its margin above the first line only. Scrolled into a line, it moves
// the line up to where the ink of the row above ends, in whole pixels: rows are a whole
// number of pixels high, their ink a fraction less, so the row starts a pixel down.
qreal LargeTextView::firstRowTop() const
{
    if (topRow() == 0)
        return margin();
    const Place place = placeOf(topRow());
    if (!place.longLine || place.row == 0)
        return 0;
    const Place above{place.line, place.row - 1, place.longLine};
    QTextLayout layout(text(above), font());
    layOut(layout, textArea().width(), above);
    const QTextLine row = layout.lineAt(0);
    return std::ceil(row.height() - row.naturalTextRect().height());
}

// Lays out one line as the plain-text document lays out a block, or one row of a long line
// as the document lays out that row; returns its height.
qreal LargeTextView::layOut(QTextLayout &layout, int width, const Place &place) const
{
    QTextOption option = m_box->document()->defaultTextOption();
    if (place.longLine) // the row was cut where the document wraps
        option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    const qreal lineWidth = width - 2 * margin();
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
        row.setLeadingIncluded(true);
        row.setLineWidth(lineWidth);
        row.setPosition(QPointF(margin(), height));
        height += row.height();
        // Negative leading pulls the next row up by whole pixels only: -1.4 takes off 1, while
        // -0.6 takes off nothing.
        if (row.leading() < 0)
            height += std::ceil(row.leading());
    }
    layout.endLayout();
    return height;
}

void LargeTextView::wrapLongLines(int width)
{
    if (width == m_wrapWidth)
        return;
    m_wrapWidth = width;
    if (m_advances.empty()) {
        // Both tables are indexed by the character's code, one byte or lead byte and trail byte
        // together. An advance of -1 means not measured yet, so each distinct character is
        // measured once however often it occurs.
        m_advances.assign(0x10000, -1);
        m_overhangs.assign(0x10000, 0);
    }
    const QFontMetricsF metrics(font());
    const qreal lineWidth = width - 2 * margin();
    const auto *bytes = reinterpret_cast<const unsigned char *>(m_bytes.data());
    int firstRow = 0;
    int linesAbove = 0; // the end of the long line above, or 0
    for (LongLine &line : m_long) {
        firstRow += line.line - linesAbove;
        line.firstRow = firstRow;
        line.rows.assign(1, Row{m_starts[std::size_t(line.line)], 0});
        const std::size_t end = lineEnd(line.line);
        qreal filled = 0;
        int column = 0;
        for (std::size_t pos = line.rows.front().byte; pos < end; ++column) {
            // A lead byte with nothing after it in the line counts as a single byte, so the scan
            // never reads into the line break.
            const bool pair = bytes[pos] >= 0x81 && bytes[pos] <= 0xFE && pos + 1 < end;
            const std::size_t code = pair ? std::size_t(bytes[pos]) << 8 | bytes[pos + 1] : bytes[pos];
            if (m_advances[code] < 0) {
                const QString character = gbk::decode(std::string_view(m_bytes).substr(pos, pair ? 2 : 1));
                // A space the document lets hang past the row's end; it never starts a row.
                m_advances[code] = metrics.horizontalAdvance(character);
                m_overhangs[code] =
                    character.at(0).isSpace() ? -1 : std::max<qreal>(0, -metrics.rightBearing(character.at(0)));
            }
            const qreal advance = m_advances[code];
            // Ink reaching past the advance must fit as well. With 100 pixels, 96 filled and an
            // advance of 8, the character opens a new row. Requiring filled > 0 avoids an empty
            // row when one character alone is wider than the line.
            if (m_overhangs[code] >= 0 && filled > 0 && filled + advance + m_overhangs[code] > lineWidth) {
                line.rows.push_back(Row{pos, column});
                filled = 0;
            }
            filled += advance;
            pos += pair ? 2 : 1;
        }
        firstRow += static_cast<int>(line.rows.size());
        linesAbove = line.line + 1;
    }
}

// The bar moves the top row; it reaches the last row when the rows below the top fill the
// view, and it shows only when the rows do not all fit.
void LargeTextView::placeBar()
{
    const int extent = m_bar->sizeHint().width();
    m_bar->setGeometry(width() - extent, 0, extent, height());
    // The long lines are wrapped as if the bar were showing, because whether it is needed is known
    // only once the rows have been counted.
    const int width = this->width() - extent;
    wrapLongLines(width);
    const qreal visible = height() - margin() - 1;
    qreal filled = margin();
    int fitting = 0;
    // Counts upwards from the last row and stops at the first that does not fit, so the cost
    // follows the view's height and not the length of the text.
    for (int row = rowCount() - 1; row >= 0; --row) {
        const Place place = placeOf(row);
        QTextLayout layout(text(place), font());
        filled += layOut(layout, width, place);
        if (filled > visible)
            break;
        ++fitting;
    }
    const int rows = rowCount();
    // With 100 rows of which the last 20 fit, the top row can go up to 80. Counting at least one
    // keeps the last row reachable in a view too low for it.
    const int last = std::max(0, rows - std::max(fitting, 1));
    m_bar->setRange(0, fitting == rows ? 0 : last);
    m_bar->setPageStep(std::max(fitting, 1));
    m_bar->setSingleStep(1);
    m_bar->setVisible(m_bar->maximum() > 0);
}

void LargeTextView::placeCaret(QPointF point)
{
    const int width = textArea().width();
    qreal top = firstRowTop();
    for (int row = topRow(); row < rowCount() && top < height(); ++row) {
        const Place place = placeOf(row);
        QTextLayout layout(text(place), font());
        const qreal rowHeight = layOut(layout, width, place);
        // A click below the text falls to the last row.
        if (point.y() < top + rowHeight || row + 1 == rowCount()) {
            m_caretLine = place.line;
            m_caretColumn = place.longLine ? place.longLine->rows[std::size_t(place.row)].column : 0;
            for (int textRow = 0; textRow < layout.lineCount(); ++textRow) {
                const QTextLine shown = layout.lineAt(textRow);
                if (point.y() < top + shown.y() + shown.height() || textRow + 1 == layout.lineCount()) {
                    // xToCursor counts from the start of the laid-out text, not of the wrapped
                    // row, so only a long line's row needs the column offset set above.
                    m_caretColumn += shown.xToCursor(point.x());
                    break;
                }
            }
            break;
        }
        top += rowHeight;
    }
    update();
}

} // namespace raffle
