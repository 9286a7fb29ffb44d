#include "controls/editbox.h"

#include "core/gbk.h"
#include "core/numbers.h"

#include <QFocusEvent>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace raffle {
namespace {

bool isIntegerCharacter(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u'-';
}

} // namespace

// QLineEdit asks its validator about every change before it announces the new text, takes
// over a text the validator rewrote and undoes an edit it calls invalid: the one place where
// typing, pasting, dropping and input-method commits all pass, so that textChanged never
// shows a refused text.
class EditBox::InputFilter : public QValidator {
public:
    explicit InputFilter(EditBox *box) : QValidator(box), m_box(box) {}

    State validate(QString &input, int &pos) const override { return m_box->admit(input, pos); }

private:
    const EditBox *m_box;
};

EditBox::EditBox(QWidget *parent) : QLineEdit(parent)
{
    // The byte limit replaces QLineEdit's character limit, which stays at its maximum.
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) { m_accepted = text; });
    setValidator(new InputFilter(this));
}

void EditBox::setMaxBytes(int bytes)
{
    m_maxBytes = std::max(bytes, 0);
}

void EditBox::setIntegerMode(bool on)
{
    m_integerMode = on;
}

std::string EditBox::gbkText() const
{
    // Only a text the program wrote with bytes that are not valid GBK shows characters GBK
    // cannot take back (U+FFFD); those bytes are lost, the rest is kept.
    return gbk::encodeEncodable(text());
}

void EditBox::setGbkText(const std::string &gbk)
{
    setText(gbk::decode(gbk));
}

void EditBox::appendText(const std::string &gbk)
{
    end(false);
    insert(gbk::decode(gbk));
}

void EditBox::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // A context menu takes the focus only while it is open; the box never really lost it.
    if (event->reason() != Qt::PopupFocusReason)
        emit focusGained(event->reason());
}

void EditBox::focusOutEvent(QFocusEvent *event)
{
    // Rewritten before QLineEdit announces editingFinished, so that its receivers read the
    // value the box shows.
    if (m_integerMode && event->reason() != Qt::PopupFocusReason)
        rewriteAsInteger();
    QLineEdit::focusOutEvent(event);
}

QValidator::State EditBox::admit(QString &text, int &cursor) const
{
    // Every edit the user makes is recorded for undo before it is judged, while writing a text
    // (setText, and so setGbkText) clears the undo history first: an edit that cannot be undone
    // is the program's own and stays as written.
    if (text == m_accepted || !isUndoAvailable())
        return QValidator::Acceptable;
    const QString &old = m_accepted;
    const qsizetype newLength = text.size();
    const qsizetype oldLength = old.size();

    // The edit replaced old[prefix, oldLength - suffix) by text[prefix, newLength - suffix). The
    // caret stands right after what was inserted, so the kept tail never reaches before it; this
    // decides where a repeated character ("a" typed into "aa") went.
    const qsizetype caret = std::clamp<qsizetype>(cursor, 0, newLength);
    const qsizetype maxSuffix = std::min(oldLength, newLength - caret);
    qsizetype suffix = 0;
    while (suffix < maxSuffix && text.at(newLength - 1 - suffix) == old.at(oldLength - 1 - suffix))
        ++suffix;
    const qsizetype maxPrefix = std::min(oldLength, newLength) - suffix;
    qsizetype prefix = 0;
    while (prefix < maxPrefix && text.at(prefix) == old.at(prefix))
        ++prefix;
    if (prefix > 0 && text.at(prefix - 1).isHighSurrogate())
        --prefix;
    if (suffix > 0 && text.at(newLength - suffix).isLowSurrogate())
        --suffix;

    const QString inserted = text.mid(prefix, newLength - prefix - suffix);
    if (inserted.isEmpty())
        return QValidator::Acceptable;

    QString kept = gbk::encodableOnly(inserted);
    if (m_integerMode)
        kept.removeIf([](QChar c) { return !isIntegerCharacter(c); });
    if (m_maxBytes > 0) {
        const QString rest = text.left(prefix) + text.right(suffix);
        const int used = static_cast<int>(gbk::encodeEncodable(rest).size());
        kept = gbk::truncateToBytes(kept, m_maxBytes - used);
    }
    if (kept == inserted)
        return QValidator::Acceptable;
    // A refused keystroke changes nothing, not even the selection it would have replaced.
    if (kept.isEmpty())
        return QValidator::Invalid;
    text = text.left(prefix) + kept + text.right(suffix);
    cursor = static_cast<int>(prefix + kept.size());
    return QValidator::Acceptable;
}

void EditBox::rewriteAsInteger()
{
    // Truncated toward zero and held to the 32-bit range (a value past it stops at the end
    // instead of wrapping around).
    const double value = std::trunc(readDecimal(gbkText()));
    std::int64_t number = 0;
    if (!std::isnan(value)) {
        const double low = std::numeric_limits<std::int32_t>::min();
        const double high = std::numeric_limits<std::int32_t>::max();
        number = static_cast<std::int64_t>(std::clamp(value, low, high));
    }
    const QString rewritten = number == 0 ? QString() : QString::number(number);
    if (rewritten != text())
        setText(rewritten);
}

} // namespace raffle
