#include "controls/memobox.h"

#include "core/gbk.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace raffle {

namespace {

// A line this long wraps into many rows; the view of the bytes scrolls by whole lines, so
// such a text is shown as a document.
constexpr std::size_t longestLargeTextLine = 4096;

// The characters a document does not give back as they were set: a CR and these become
// line breaks, a no-break space becomes a space. U+FFFD stands for bytes that are no GBK.
bool documentChangesCharacter(QChar character)
{
    switch (character.unicode()) {
    case 0x00A0:
    case 0x2028:
    case 0x2029:
    case 0xFDD0:
    case 0xFDD1:
    case 0xFFFD:
        return true;
    default:
        return false;
    }
}

// A piece of the text that ends after a CR LF, or at the text's end. A CR LF is never inside
// a GBK character (second bytes are 0x40 and above), so each piece decodes as it would in
// the whole text.
bool pieceGivesBackWhole(std::string_view piece)
{
    bool plain = true;
    for (std::size_t pos = 0; pos < piece.size(); ++pos) {
        const char byte = piece[pos];
        if (static_cast<unsigned char>(byte) >= 0x80) {
            plain = false;
        } else if (byte == '\r') {
            if (pos + 1 >= piece.size() || piece[pos + 1] != '\n')
                return false;
        } else if (byte == '\n') {
            if (pos == 0 || piece[pos - 1] != '\r')
                return false;
        }
    }
    // ASCII bytes other than lone CR and LF are characters of their own both ways.
    if (plain)
        return true;
    QString text = gbk::decodeLines(piece);
    if (std::any_of(text.cbegin(), text.cend(), documentChangesCharacter))
        return false;
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const std::optional<std::string> again = gbk::encode(text);
    return again && *again == piece;
}

// Where each line of a text that gives itself back whole begins: its line breaks are all
// CR LF. Nothing when a line is too long to be shown from the bytes.
std::optional<std::vector<std::size_t>> lineStarts(std::string_view text)
{
    std::vector<std::size_t> starts{0};
    for (const char *found = text.data();
         (found = static_cast<const char *>(
              std::memchr(found, '\n', text.size() - std::size_t(found - text.data())))) != nullptr;
         ++found) {
        const std::size_t next = std::size_t(found - text.data()) + 1;
        if (next - starts.back() > longestLargeTextLine + 2)
            return std::nullopt;
        starts.push_back(next);
    }
    if (text.size() - starts.back() > longestLargeTextLine)
        return std::nullopt;
    return starts;
}

} // namespace

// The view of a large text from its bytes: it lays out and paints only the lines on screen,
// as the box's document would (the same font, text option and margins), beside a scroll bar
// that moves by lines. It covers the box's contents; the box keeps the keyboard focus and
// builds its document at the first edit.
class LargeTextView : public QWidget {
public:
    explicit LargeTextView(MemoBox *box) : QWidget(box), m_box(box), m_bar(new QScrollBar(Qt::Vertical, this))
    {
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Base);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::IBeamCursor);
        m_bar->setFocusPolicy(Qt::NoFocus);
        m_bar->setCursor(Qt::ArrowCursor);
        QObject::connect(m_bar, &QScrollBar::valueChanged, this, [this] { update(); });
    }

    void setText(std::string bytes, std::vector<std::size_t> starts)
    {
        m_bytes = std::move(bytes);
        m_starts = std::move(starts);
        m_caretLine = -1;
        m_caretColumn = 0;
        m_bar->setValue(0);
        placeBar();
        update();
    }

    const std::string &bytes() const { return m_bytes; }
    std::string takeBytes() { return std::move(m_bytes); }
    int topLine() const { return m_bar->value(); }
    int caretLine() const { return m_caretLine; }
    int caretColumn() const { return m_caretColumn; }
    void scroll(QAbstractSlider::SliderAction action) { m_bar->triggerAction(action); }

protected:
    void resizeEvent(QResizeEvent *) override { placeBar(); }

    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setClipRect(event->rect() & textArea());
        painter.setPen(palette().color(QPalette::Text));
        const int width = textArea().width();
        qreal top = firstLineTop();
        for (int line = topLine(); line < lineCount() && top < height(); ++line) {
            QTextLayout layout(lineText(line), font());
            const qreal lineHeight = layOut(layout, width);
            if (top + lineHeight >= event->rect().top())
                layout.draw(&painter, QPointF(0, top));
            if (line == m_caretLine && m_box->hasFocus())
                layout.drawCursor(&painter, QPointF(0, top), m_caretColumn, m_box->cursorWidth());
            top += lineHeight;
        }
    }

    void wheelEvent(QWheelEvent *event) override { QCoreApplication::sendEvent(m_bar, event); }

    void mousePressEvent(QMouseEvent *event) override
    {
        m_box->setFocus(Qt::MouseFocusReason);
        placeCaret(event->position());
        event->accept();
    }

    void mouseDoubleClickEvent(QMouseEvent *event) override { mousePressEvent(event); }

private:
    int lineCount() const { return static_cast<int>(m_starts.size()); }

    QString lineText(int line) const
    {
        const std::size_t start = m_starts[std::size_t(line)];
        const std::size_t end =
            std::size_t(line) + 1 < m_starts.size() ? m_starts[std::size_t(line) + 1] - 2 : m_bytes.size();
        return gbk::decode(std::string_view(m_bytes).substr(start, end - start));
    }

    QRect textArea() const
    {
        QRect area = rect();
        if (!m_bar->isHidden())
            area.setRight(m_bar->x() - 1);
        return area;
    }

    qreal margin() const { return m_box->document()->documentMargin(); }

    // The document leaves its margin above the first line only.
    qreal firstLineTop() const { return topLine() == 0 ? margin() : 0; }

    // Lays out one line as the plain-text document lays out a block; returns its height.
    qreal layOut(QTextLayout &layout, int width) const
    {
        layout.setTextOption(m_box->document()->defaultTextOption());
        const qreal lineWidth = width - 2 * margin();
        qreal height = 0;
        layout.beginLayout();
        for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
            row.setLeadingIncluded(true);
            row.setLineWidth(lineWidth);
            row.setPosition(QPointF(margin(), height));
            height += row.height();
            if (row.leading() < 0)
                height += std::ceil(row.leading());
        }
        layout.endLayout();
        return height;
    }

    // The bar moves the top line; it reaches the last line when the lines below the top fill
    // the view, and it shows only when the lines do not all fit.
    void placeBar()
    {
        const int extent = m_bar->sizeHint().width();
        m_bar->setGeometry(width() - extent, 0, extent, height());
        const int width = this->width() - extent;
        const qreal visible = height() - margin() - 1;
        qreal filled = margin();
        int fitting = 0;
        for (int line = lineCount() - 1; line >= 0; --line) {
            QTextLayout layout(lineText(line), font());
            filled += layOut(layout, width);
            if (filled > visible)
                break;
            ++fitting;
        }
        const int last = std::max(0, lineCount() - std::max(fitting, 1));
        m_bar->setRange(0, fitting == lineCount() ? 0 : last);
        m_bar->setPageStep(std::max(fitting, 1));
        m_bar->setSingleStep(1);
        m_bar->setVisible(m_bar->maximum() > 0);
    }

    void placeCaret(QPointF point)
    {
        const int width = textArea().width();
        qreal top = firstLineTop();
        for (int line = topLine(); line < lineCount() && top < height(); ++line) {
            QTextLayout layout(lineText(line), font());
            const qreal lineHeight = layOut(layout, width);
            if (point.y() < top + lineHeight || line + 1 == lineCount()) {
                m_caretLine = line;
                m_caretColumn = 0;
                for (int row = 0; row < layout.lineCount(); ++row) {
                    const QTextLine textRow = layout.lineAt(row);
                    if (point.y() < top + textRow.y() + textRow.height() || row + 1 == layout.lineCount()) {
                        m_caretColumn = textRow.xToCursor(point.x());
                        break;
                    }
                }
                break;
            }
            top += lineHeight;
        }
        update();
    }

    MemoBox *m_box;
    QScrollBar *m_bar;
    std::string m_bytes;
    std::vector<std::size_t> m_starts; // where each line begins; every line but the last ends in CR LF
    int m_caretLine = -1;
    int m_caretColumn = 0;
};

namespace {

// Keys that move through the text without changing it; the view of the bytes scrolls.
std::optional<QAbstractSlider::SliderAction> scrollAction(const QKeyEvent *event)
{
    const bool control = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Up:
        return QAbstractSlider::SliderSingleStepSub;
    case Qt::Key_Down:
        return QAbstractSlider::SliderSingleStepAdd;
    case Qt::Key_PageUp:
        return QAbstractSlider::SliderPageStepSub;
    case Qt::Key_PageDown:
        return QAbstractSlider::SliderPageStepAdd;
    case Qt::Key_Home:
        return control ? std::optional(QAbstractSlider::SliderToMinimum) : std::nullopt;
    case Qt::Key_End:
        return control ? std::optional(QAbstractSlider::SliderToMaximum) : std::nullopt;
    default:
        return std::nullopt;
    }
}

// Keys that change the text, or select and copy it: they need the document.
bool editsText(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        return true;
    default:
        break;
    }
    for (const QKeySequence::StandardKey key :
         {QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Copy, QKeySequence::SelectAll, QKeySequence::Undo,
          QKeySequence::Redo, QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
          QKeySequence::DeleteEndOfLine, QKeySequence::DeleteCompleteLine}) {
        if (event->matches(key))
            return true;
    }
    const QString text = event->text();
    return std::any_of(text.cbegin(), text.cend(), [](QChar character) { return character.isPrint(); });
}

} // namespace

MemoBox::MemoBox(QWidget *parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

MemoBox::~MemoBox() = default;

std::string MemoBox::gbkText() const
{
    if (m_large)
        return m_large->bytes();
    // The document separates its lines by '\n'; a text the program wrote with bytes that are
    // not valid GBK shows U+FFFD for them, which cannot be written back and is left out.
    QString text = toPlainText();
    text.replace(u'\n', QStringLiteral("\r\n"));
    return gbk::encodeEncodable(text);
}

void MemoBox::setGbkText(const std::string &gbk)
{
    if (gbk.size() >= m_largeTextSize && givesBackWhole(gbk)) {
        if (std::optional<std::vector<std::size_t>> starts = lineStarts(gbk)) {
            setPlainText(QString());
            if (!m_large)
                m_large = new LargeTextView(this);
            m_large->setGeometry(contentsRect());
            m_large->setText(gbk, std::move(*starts));
            m_large->show();
            return;
        }
    }
    dropLargeText();
    setPlainText(gbk::decodeLines(gbk));
}

bool MemoBox::givesBackWhole(std::string_view gbk)
{
    // In pieces of about 64 KiB, each ending after a CR LF: what is not plain ASCII is decoded
    // and encoded again a piece at a time.
    constexpr std::size_t pieceSize = 64 * 1024;
    std::size_t start = 0;
    while (start < gbk.size()) {
        std::size_t end = gbk.size();
        if (gbk.size() - start > pieceSize) {
            const std::size_t lineEnd = gbk.find("\r\n", start + pieceSize);
            end = lineEnd == std::string_view::npos ? gbk.size() : lineEnd + 2;
        }
        if (!pieceGivesBackWhole(gbk.substr(start, end - start)))
            return false;
        start = end;
    }
    return true;
}

void MemoBox::buildDocument()
{
    LargeTextView *large = std::exchange(m_large, nullptr);
    if (!large)
        return;
    const int top = large->topLine();
    const int caretLine = large->caretLine();
    const int caretColumn = large->caretColumn();
    // The view may be handling the event that asks for the document.
    large->hide();
    large->deleteLater();
    setPlainText(gbk::decodeLines(large->takeBytes()));
    const QTextBlock block = document()->findBlockByNumber(std::max(caretLine, 0));
    QTextCursor cursor(block);
    if (caretLine >= 0)
        cursor.setPosition(block.position() + std::min(caretColumn, block.length() - 1));
    setTextCursor(cursor);
    verticalScrollBar()->setValue(top);
}

void MemoBox::dropLargeText()
{
    delete std::exchange(m_large, nullptr);
}

void MemoBox::keyPressEvent(QKeyEvent *event)
{
    if (m_large) {
        if (const std::optional<QAbstractSlider::SliderAction> action = scrollAction(event)) {
            m_large->scroll(*action);
            event->accept();
            return;
        }
        if (!isReadOnly() && editsText(event))
            buildDocument();
    }
    const QString text = event->text();
    if (text.isEmpty() || gbk::canEncode(text)) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    const QString kept = gbk::encodableOnly(text);
    if (kept.isEmpty()) {
        event->accept();
        return;
    }
    QKeyEvent filtered(event->type(), event->key(), event->modifiers(), kept, event->isAutoRepeat(),
                       static_cast<quint16>(event->count()));
    QPlainTextEdit::keyPressEvent(&filtered);
    event->setAccepted(filtered.isAccepted());
}

void MemoBox::inputMethodEvent(QInputMethodEvent *event)
{
    if (m_large && !isReadOnly() && !(event->commitString().isEmpty() && event->preeditString().isEmpty()))
        buildDocument();
    const QString commit = event->commitString();
    if (gbk::canEncode(commit)) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    filtered.setCommitString(gbk::encodableOnly(commit), event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&filtered);
    event->setAccepted(filtered.isAccepted());
}

bool MemoBox::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText();
}

void MemoBox::insertFromMimeData(const QMimeData *source)
{
    // Only the plain text is taken; what GBK cannot encode is dropped from it.
    if (!source->hasText())
        return;
    buildDocument();
    QMimeData plain;
    plain.setText(gbk::encodableOnly(source->text()));
    QPlainTextEdit::insertFromMimeData(&plain);
}

void MemoBox::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    if (m_large)
        m_large->setGeometry(contentsRect());
}

void MemoBox::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    if (m_large)
        m_large->update();
}

void MemoBox::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (m_large)
        m_large->update();
}

} // namespace raffle
