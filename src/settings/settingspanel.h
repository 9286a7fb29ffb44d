#pragma once

// The operator's hidden settings panel 分组框1: opening and closing it, the prize pictures,
// clearing the daily record and applying the settings to the running raffle. Everything
// but the member list stays in the panel's controls for the run.

#include <filesystem>

namespace raffle {

class Clock;
class Ledger;
class MainWindow;
class MessageBoxes;
class OpenFiles;
class SaveDialog;
struct LedgerEvent;
struct ProgramState;

// 透明标签1 (settings spot) double-clicked. The picture hint follows the four panel
// pictures on every toggle; an opening refills the member box from the member file, so
// member edits that were never applied are dropped there, and says in the panel's red line
// when the box cannot show the file as it is. Where kiosks share an event, an opening first
// shows the event as the server holds it, another kiosk's apply included. Closing applies
// nothing.
void toggleSettingsPanel(MainWindow &window, ProgramState &state, OpenFiles &files, Ledger &ledger);

// 图片框2 .. 图片框5 double-clicked, slot 1 .. 4: the chooser's file, read whole, becomes
// the picture of the panel box and of the slot's legend box. Whether the chooser was
// confirmed is not looked at: a cancel (no name) or an unreadable file clears both. The
// chooser's name is emptied afterwards, so the next chooser starts without one.
void choosePrizePicture(MainWindow &window, int slot);

// 按钮14 clicked: the daily file is deleted, the caption reads "已清空" for a second while
// events go on (a second click runs the whole sequence inside the first) and ends as
// "清空中奖记录".
void clearWinningRecord(MainWindow &window, ProgramState &state, Clock &clock);

// 按钮1 "确定设置" clicked: hide the panel, then the banner, the prize table, the member
// file, the legend pictures and the participation mode, in that order, and the applied
// settings (pictures included) written to the ledger. A member file the
// box did not show whole is first kept in a backup stamped with the clock's local time,
// and the panel's red line names it. A member list that cannot be saved leaves the file as
// it was and the panel open, its red line saying why; the rest is applied all the same. So
// do settings that a shared ledger refuses, its server away or failing. The button keeps
// the focus while the panel is hidden (the power bar hands it over), so a key press on the
// public screen would reach it: while the panel is hidden the click does nothing, and a
// stray Space can never overwrite the member file with an unopened, empty member box.
void applySettings(MainWindow &window, ProgramState &state, OpenFiles &files, const Clock &clock, Ledger &ledger);

// At start, the event the ledger holds as the window shows it: the prize boxes, pictures,
// slogan, mode and music switch of the panel, the legend's names and pictures, the prize
// table with its stock and the banner's winner count, as the last apply or award left
// them; a prize an award used up reads "谢谢参与" at once, as it would from the next release.
// The start button stays as it is: grey until the operator applies. Once the panels are
// built, the mode takes effect as a click on its radio would (followChosenMode): a members
// mode shows the card entry with the member file's list.
void showResumedEvent(MainWindow &window, ProgramState &state, OpenFiles &files, const LedgerEvent &event);

// "新活动" clicked: once the operator confirms, the ledger closes the current event (it is
// kept) and opens a new one with the panel's boxes as they stand: the prize table is
// loaded from them as by an apply, and the winner count starts again at 0.
void startNewEvent(MainWindow &window, ProgramState &state, const Clock &clock, Ledger &ledger, MessageBoxes &messages);

// "导出中奖名单" clicked: the save dialog, opening on "中奖名单-YYYYMMDD.xlsx" in the data
// folder ("中奖名单-YYYYMMDD-2.xlsx" and so on when that file exists), then the current
// event's winners written there; a message says what was written or why nothing was. The
// ledger's own files are refused.
void exportWinnersList(MainWindow &window, const ProgramState &state, const Clock &clock, Ledger &ledger,
                       SaveDialog &dialog, MessageBoxes &messages);

} // namespace raffle
