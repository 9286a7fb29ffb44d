#pragma once

#include <QPlainTextEdit>

#include <cstddef>
#include <string>
#include <string_view>

namespace raffle {

class LargeTextView;

// The multi-line member box: GBK text of any length whose lines end in CR LF. Enter starts a
// new line and long lines wrap at the box's width. Characters GBK cannot encode are refused
// as they are typed, pasted, dropped or committed by an input method; the rest is kept.
//
// A member list may hold a million lines, and a document of a million blocks takes seconds
// and hundreds of megabytes to build. A large text that the box gives back byte for byte is
// therefore shown from its bytes, a screenful at a time, and becomes a document only when
// the operator edits it (types, deletes, pastes, commits from an input method). Until then
// the document stays empty: the box's text is read with gbkText, never with toPlainText.
// A text with a line of more than 4,096 bytes (a card list on one line) is shown from its
// bytes whatever its size, and the box then wraps anywhere: a document would take a time
// growing with the square of the line to wrap a word longer than a row.
class MemoBox : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit MemoBox(QWidget *parent = nullptr);
    ~MemoBox() override;

    // The content as GBK bytes, every line break written as CR LF.
    std::string gbkText() const;
    // Replaces the content. CR LF, a lone LF and a lone CR each become a line break (a lone CR
    // therefore comes back as CR LF from gbkText).
    void setGbkText(const std::string &gbk);

    // Whether gbkText gives back exactly `gbk` after setGbkText(gbk): every byte is GBK that
    // the box can show and encode again, and every line ends in CR LF.
    static bool givesBackWhole(std::string_view gbk);

    // Texts of at least this many bytes (256 KiB unless set) are shown from their bytes when
    // the box gives them back whole.
    void setLargeTextSize(std::size_t bytes) { m_largeTextSize = bytes; }
    // Whether the box shows its text from the bytes, its document not built yet.
    bool showsBytes() const { return m_large != nullptr; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    friend class LargeTextView;
    // Builds the document from the bytes shown, with the caret where the operator placed it
    // and the same line at the top.
    void buildDocument();
    void dropLargeText();
    // Wraps long lines anywhere, or at word boundaries where a word fits in a row.
    void wrapAnywhere(bool anywhere);
    // Whether a line of `text` is longer than longLineBytes in GBK.
    static bool holdsALongLine(const QString &text);

    LargeTextView *m_large = nullptr;
    std::size_t m_largeTextSize = 256 * 1024;
};

} // namespace raffle
