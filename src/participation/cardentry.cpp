#include "participation/cardentry.h"

#include "model/cardcheck.h"

#include "controls/animationbox.h"
#include "controls/editbox.h"
#include "controls/messageboxes.h"
#include "controls/shapebox.h"
#include "controls/statepicturebutton.h"
#include "core/clock.h"
#include "core/gbk.h"
#include "draw/prizetableview.h"
#include "draw/startbutton.h"
#include "ledger/ledger.h"
#include "model/memberfiles.h"
#include "model/programstate.h"
#include "participation/filenotice.h"
#include "windows/mainwindow.h"

#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMouseEvent>

#include <string>

namespace raffle {

namespace {

// Watches the card box: drops the keys it receives while a spin is pending or running,
// and shows the keypad on every touch. The box usually holds the keyboard already (it is
// handed over for card readers), so a touch raises no focus change of its own.
class CardBoxWatch final : public QObject {
public:
    // The card box is the parent and deletes the filter with itself; the window and the state are
    // held by reference and must live as long as the box.
    CardBoxWatch(MainWindow &window, const ProgramState &state)
        : QObject(window.cardBox), m_window(window), m_state(state)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        // The press is not consumed here, so the box still handles it as an ordinary click.
        if (type == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            showKeypad(m_window);
        if ((type == QEvent::KeyPress || type == QEvent::ShortcutOverride || type == QEvent::InputMethod) &&
            spinPendingOrRunning(m_window, m_state)) {
            // Escape still reaches the window: it ends the program as everywhere else.
            if (type == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
                return QObject::eventFilter(watched, event);
            // Accepting a ShortcutOverride stops Qt from firing a shortcut for that key; Qt then
            // delivers it as a KeyPress, which comes through this filter again and is dropped
            // there.
            event->accept();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    MainWindow &m_window;
    const ProgramState &m_state;
};

} // namespace

void showKeypad(MainWindow &window)
{
    window.keypad->show();
}

bool focusShowsKeypad(Qt::FocusReason reason)
{
    switch (reason) {
    case Qt::MouseFocusReason:
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        return true;
    default:
        return false;
    }
}

bool spinPendingOrRunning(const MainWindow &window, const ProgramState &state)
{
    if (window.startButton->isEnabled())
        return true;
    const AnimationObject *pointer = window.wheelBox->scene().object(state.pointerId);
    // A pointer id the scene does not know counts as not turning.
    return pointer && pointer->rotationActive;
}

void awaitCard(MainWindow &window, const ProgramState &state)
{
    if (!window.cardBox->isVisible() || window.settingsPanel->isVisible() || window.cameraPanel->isVisible())
        return;
    if (spinPendingOrRunning(window, state))
        return;
    // This reason is one focusShowsKeypad answers with false, so handing over the keyboard does
    // not count as a touch.
    window.cardBox->setFocus(Qt::OtherFocusReason);
}

void watchCardBox(MainWindow &window, const ProgramState &state)
{
    window.cardBox->installEventFilter(new CardBoxWatch(window, state));
}

void appendCardDigit(MainWindow &window, int digit)
{
    // Outside 0..9 the sum below would give some other character: 10 would append ':'.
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

void confirmCard(MainWindow &window, ProgramState &state, OpenFiles &files, MessageBoxes &messages, Ledger &ledger,
                 const Clock &clock)
{
    showExhaustedPrizes(window, state);

    const std::string card = window.cardBox->gbkText();
    if (card.empty()) {
        awaitCard(window, state);
        return;
    }

    window.keypad->hide();

    // Both boxes have no owner window: they are modal for every window of the program.
    const std::string title = "友情提示"_gbk;
    SharedCardRecord shared;
    if (ledger.shared()) {
        shared = [&ledger, &clock](const std::string &claimed) {
            switch (ledger.claimCard(clock.localDateTime().date(), claimed)) {
            case CardClaim::Accepted:
                return SharedCardAnswer::Accepted;
            case CardClaim::AlreadyPlayed:
                return SharedCardAnswer::AlreadyPlayed;
            case CardClaim::Unavailable:
                break;
            }
            return SharedCardAnswer::Unavailable;
        };
    }
    const CardVerdict verdict = checkCard(state, files, card, shared);
    switch (verdict) {
    case CardVerdict::Empty:
        break;
    case CardVerdict::NotMember:
        messages.show(nullptr, title, "对不起,您不是会员,现在可以办理会员参加抽奖哟:),快来吧!"_gbk,
                      MessageBoxes::Icon::Information);
        break;
    case CardVerdict::Admitted:
        showFileNotice(window, state, ledger);
        grantTurn(window, state, ledger);
        break;
    case CardVerdict::NotRecorded:
    case CardVerdict::NotShared:
        showFileNotice(window, state, ledger);
        messages.show(nullptr, title, "对不起,现在无法登记您的参与,请联系工作人员。"_gbk,
                      MessageBoxes::Icon::Information);
        break;
    case CardVerdict::PlayedToday:
        messages.show(nullptr, title, "尊敬的会员,感谢您勇跃参加我们的活动,明天再来吧:)"_gbk,
                      MessageBoxes::Icon::Information);
        break;
    }

    window.cardBox->setGbkText({});
    awaitCard(window, state);
}

} // namespace raffle
