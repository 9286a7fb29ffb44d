#include "controls/memobox.h"

#include "controls/largetextview.h"
#include "core/gbk.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace raffle {

namespace {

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

// Where each line begins: at the text's start and after each LF.
std::vector<std::size_t> lineStarts(std::string_view text)
{
    std::vector<std::size_t> starts{0};
    for (const char *found = text.data();
         (found = static_cast<const char *>(
              std::memchr(found, '\n', text.size() - std::size_t(found - text.data())))) != nullptr;
         ++found)
        starts.push_back(std::size_t(found - text.data()) + 1);
    return starts;
}

} // namespace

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
    std::vector<std::size_t> starts = lineStarts(gbk);
    const std::vector<int> longOnes = longLines(gbk, starts);
    if ((gbk.size() >= m_largeTextSize || !longOnes.empty()) && canWrapLongLines(gbk, starts, longOnes) &&
        givesBackWhole(gbk)) {
        setPlainText(QString());
        wrapAnywhere(!longOnes.empty());
        if (!m_large)
            m_large = new LargeTextView(this);
        m_large->setGeometry(contentsRect());
        m_large->setText(gbk, std::move(starts));
        m_large->show();
        return;
    }
    dropLargeText();
    if (!longOnes.empty() != (wordWrapMode() == QTextOption::WrapAnywhere))
        setPlainText(QString()); // the old text is not laid out again
    wrapAnywhere(!longOnes.empty());
    setPlainText(gbk::decodeLines(gbk));
}

void MemoBox::wrapAnywhere(bool anywhere)
{
    const QTextOption::WrapMode mode = anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
    if (wordWrapMode() != mode)
        setWordWrapMode(mode);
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
    const int top = large->topRow();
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

bool MemoBox::holdsALongLine(const QString &text)
{
    std::size_t bytes = 0;
    for (const QChar character : text) {
        if (character == u'\n' || character == u'\r')
            bytes = 0;
        else if ((bytes += character.unicode() < 0x80 ? 1 : 2) > longLineBytes)
            return true;
    }
    return false;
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
    if (holdsALongLine(plain.text()))
        wrapAnywhere(true);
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
