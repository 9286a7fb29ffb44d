#include "participation/cardentry.h"

#include "controls/editbox.h"
#include "controls/messageboxes.h"
#include "controls/shapebox.h"
#include "controls/statepicturebutton.h"
#include "core/gbk.h"
#include "draw/prizetable.h"
#include "participation/memberfiles.h"
#include "shell/mainwindow.h"

#include <string>

namespace raffle {

void showKeypad(MainWindow &window)
{
    window.keypad->show();
}

void appendCardDigit(MainWindow &window, int digit)
{
    if (digit < 0 || digit > 9)
        return;
    // appendText moves the caret to the end first (dropping any selection) and the box's
    // byte limit refuses a nineteenth character.
    window.cardBox->appendText(std::string(1, char('0' + digit)));
}

void clearCard(MainWindow &window)
{
    window.cardBox->setGbkText({});
}

void checkCard(MainWindow &window, ProgramState &state, OpenFiles &files, MessageBoxes &messages)
{
    markExhaustedPrizes(window);

    const std::string card = window.cardBox->gbkText();
    if (card.empty())
        return;

    window.keypad->hide();

    // Both boxes have no owner window: they are modal for every window of the program.
    const std::string title = "友情提示"_gbk;
    if (!isMember(state, card)) {
        // The daily file is not opened for a card that is not listed.
        messages.show(nullptr, title, "对不起,您不是会员,现在可以办理会员参加抽奖哟:),快来吧!"_gbk,
                      MessageBoxes::Icon::Information);
    } else {
        readTodayRecord(state, files);
        if (!hasTakenPartToday(state, card)) {
            window.startButton->setEnabled(true);
            // Recorded now, not at the launch: a member let through who never spins has
            // still used the day's turn.
            recordParticipation(state, files, card);
        } else {
            messages.show(nullptr, title, "尊敬的会员,感谢您勇跃参加我们的活动,明天再来吧:)"_gbk,
                          MessageBoxes::Icon::Information);
        }
        closeAllFiles(files);
    }

    window.cardBox->setGbkText({});
}

} // namespace raffle
