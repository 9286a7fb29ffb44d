#pragma once

#include <QPlainTextEdit>

#include <string>

namespace raffle {

// The multi-line member box: GBK text of any length whose lines end in CR LF. Enter starts a
// new line and long lines wrap at the box's width. Characters GBK cannot encode are refused
// as they are typed, pasted, dropped or committed by an input method; the rest is kept.
class MemoBox : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit MemoBox(QWidget *parent = nullptr);

    // The content as GBK bytes, every line break written as CR LF.
    std::string gbkText() const;
    // Replaces the content. CR LF, a lone LF and a lone CR each become a line break (a lone CR
    // therefore comes back as CR LF from gbkText).
    void setGbkText(const std::string &gbk);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
};

} // namespace raffle
