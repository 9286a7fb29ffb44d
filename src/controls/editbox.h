#pragma once

#include <QLineEdit>
#include <QValidator>

#include <string>

namespace raffle {

// The single-line edit box. Its content is GBK text: whatever the user types, pastes, drops
// or commits through an input method is filtered as it arrives. A character GBK cannot encode
// is dropped, and with a byte limit set an insertion keeps only the characters that fit (a
// Chinese character counts two bytes). Text written by the program (setGbkText, and
// QLineEdit::setText too) is kept as written. The filter is the box's own validator: do not
// replace it with setValidator.
//
// In integer mode (the quantity boxes) only digits and the minus sign can be typed, and on
// leaving the box its text becomes its value as a 32-bit integer; zero leaves it empty.
class EditBox : public QLineEdit {
    Q_OBJECT

public:
    explicit EditBox(QWidget *parent = nullptr);

    // Byte limit for what the user enters, in GBK bytes; 0 means no limit.
    void setMaxBytes(int bytes);
    int maxBytes() const { return m_maxBytes; }

    void setIntegerMode(bool on);
    bool integerMode() const { return m_integerMode; }

    // The content as GBK bytes.
    std::string gbkText() const;
    // Replaces the whole content; neither the byte limit nor the integer mode applies.
    void setGbkText(const std::string &gbk);
    // Puts the caret at the end and inserts the text there as typing would: characters the
    // box refuses are dropped and the byte limit cuts the text at a character boundary.
    void appendText(const std::string &gbk);

signals:
    // The box received the keyboard focus (not emitted when a context menu gives it back);
    // `reason` tells a touch or a click from the program handing the keyboard over.
    void focusGained(Qt::FocusReason reason);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    class InputFilter;

    // Judges a change from the accepted text to `text`: Acceptable as it is or after rewriting
    // `text` and `cursor` to keep only what the box admits, Invalid when nothing of what the
    // user entered is admitted (the edit is then undone as a whole).
    QValidator::State admit(QString &text, int &cursor) const;
    void rewriteAsInteger();

    QString m_accepted;
    int m_maxBytes = 0;
    bool m_integerMode = false;
};

} // namespace raffle
