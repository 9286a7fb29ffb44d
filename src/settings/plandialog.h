#pragma once

// The prize plan's dialog's handlers: opening it on the plan the next apply will take, with
// the odds, stock, the day's awards and the forecast; its 确定, which keeps the edits for
// that apply once they read as a plan, and its 取消.

namespace raffle {

class Clock;
class Ledger;
class MainWindow;
struct ProgramState;

// "奖品计划" clicked: the dialog shows per prize the panel's name and quantity, the odds of
// its slot (once computed), the plan the next apply takes (state.planForm), what the ledger
// counts awarded today and the forecast at the last hour's pace; centred over the window.
void openPrizePlan(MainWindow &window, ProgramState &state, const Clock &clock, Ledger &ledger);

// 确定: the dialog's texts become the plan the next apply of the settings takes, and the
// dialog closes; a text that is no limit, no hours, no known time zone or no date keeps it
// open with the reason.
void confirmPrizePlan(MainWindow &window, ProgramState &state);

// 取消: the dialog closes, its edits dropped.
void cancelPrizePlan(MainWindow &window);

} // namespace raffle
