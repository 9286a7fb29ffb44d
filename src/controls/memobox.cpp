#include "controls/memobox.h"

#include "core/gbk.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>

namespace raffle {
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
    return gbk::encodeEncodable(text);
}

void MemoBox::setGbkText(const std::string &gbk)
{
    setPlainText(gbk::decodeLines(gbk));
}

void MemoBox::keyPressEvent(QKeyEvent *event)
{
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
    QMimeData plain;
    plain.setText(gbk::encodableOnly(source->text()));
    QPlainTextEdit::insertFromMimeData(&plain);
}

} // namespace raffle
