#include "controls/memobox.h"

#include "core/gbk.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>

namespace raffle {
namespace {

// The text without the characters GBK has no code for.
QString encodableOnly(const QString &text)
{
    if (gbk::canEncode(text))
        return text;
    QString kept;
    for (qsizetype i = 0; i < text.size();) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const QString character = text.mid(i, pair ? 2 : 1);
        if (gbk::canEncode(character))
            kept += character;
        i += character.size();
    }
    return kept;
}

} // namespace

MemoBox::MemoBox(QWidget *parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

std::string MemoBox::gbkText() const
{
    // The document separates its lines by '\n'; a text the program wrote with bytes that are
    // not valid GBK shows U+FFFD for them, which cannot be written back and is left out.
    QString text = toPlainText();
    text.replace(u'\n', QStringLiteral("\r\n"));
    if (auto bytes = gbk::encode(text))
        return *bytes;
    return gbk::encodeOrEmpty(encodableOnly(text));
}

void MemoBox::setGbkText(const std::string &gbk)
{
    QString text = gbk::decode(gbk);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    setPlainText(text);
}

void MemoBox::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty() || gbk::canEncode(text)) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    const QString kept = encodableOnly(text);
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
    const QString commit = event->commitString();
    if (gbk::canEncode(commit)) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    filtered.setCommitString(encodableOnly(commit), event->replacementStart(), event->replacementLength());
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
    QMimeData plain;
    plain.setText(encodableOnly(source->text()));
    QPlainTextEdit::insertFromMimeData(&plain);
}

} // namespace raffle
