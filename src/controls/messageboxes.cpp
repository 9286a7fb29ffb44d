/*
 * Shows GBK text in modal Qt boxes, or records it for a test. Either way the caller waits: in
 * exec's own event loop, or in whileShown if one is set.
 */
#include "controls/messageboxes.h"

#include "core/gbk.h"

#include <QMessageBox>

namespace raffle {

MessageBoxes::~MessageBoxes() = default;

void QtMessageBoxes::show(QWidget *parent, const std::string &gbkTitle, const std::string &gbkText, Icon icon)
{
    QMessageBox box(parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowTitle(gbk::decode(gbkTitle.empty() ? "信息："_gbk : gbkTitle));
    QString text = gbk::decode(gbkText);
    // Only the pair changes: "a\r\nb" becomes "a\nb", and a lone CR stays.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // The default AutoText would render text that looks like HTML as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    switch (icon) {
    case Icon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}

bool QtMessageBoxes::ask(QWidget *parent, const std::string &gbkTitle, const std::string &gbkText)
{
    QMessageBox box(parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowTitle(gbk::decode(gbkTitle.empty() ? "信息："_gbk : gbkTitle));
    box.setTextFormat(Qt::PlainText);
    box.setText(gbk::decode(gbkText));
    box.setIcon(QMessageBox::Question);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    // Closing the window counts as the escape button, so anything but Yes gives false.
    return box.exec() == QMessageBox::Yes;
}

void FakeMessageBoxes::show(QWidget *parent, const std::string &gbkTitle, const std::string &gbkText, Icon icon)
{
    // Recorded before the callback runs, so it can already read this entry; an empty title stays
    // empty.
    shown.push_back({gbkTitle, gbkText, icon, parent != nullptr});
    if (whileShown)
        whileShown();
}

bool FakeMessageBoxes::ask(QWidget *parent, const std::string &gbkTitle, const std::string &gbkText)
{
    shown.push_back({gbkTitle, gbkText, Icon::None, parent != nullptr});
    if (whileShown)
        whileShown();
    // Read after whileShown, so the callback can still choose the answer to this question.
    return answer;
}

} // namespace raffle
