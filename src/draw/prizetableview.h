#pragma once

#include "model/prizetable.h"

namespace raffle {

class Ledger;
class MainWindow;
struct LedgerEvent;
struct ProgramState;

// The four prize slots as the settings panel edits them and the legend beside the wheel
// shows them. The prize table itself is the program state's (model/prizetable.h); the
// panel's boxes are the operator's form for it. Slot i is index i - 1 of every per-slot
// array of the window.

// Apply: the name and quantity boxes become the prize table (the model's loadPrizeTable),
// and each legend label shows its slot's name, unchanged.
void applyPrizeForm(MainWindow &window, ProgramState &state);

// Shows each legend picture exactly when the slot's settings picture holds picture data.
void refreshLegendPictures(MainWindow &window);

// Names every slot whose quantity is exactly "0" with the no-prize text (the model's
// markExhaustedPrizes), and shows the new name in the legend and in the name box.
void showExhaustedPrizes(MainWindow &window, ProgramState &state);

// The slot's quantity box shows its quantity text, as an award left it.
void showPrizeQuantity(MainWindow &window, const ProgramState &state, int slot);

// The event's prize table and winner count as the ledger holds them become the program's
// and show in the legend, the panel's prize boxes and the banner: at a start that resumes
// an event, and where kiosks share an event, whenever another kiosk may have changed it.
// A picture is decoded again only when its bytes changed.
void showEventPrizes(MainWindow &window, ProgramState &state, const LedgerEvent &event);

// The slots the prize plan holds back now, at the ledger's time with the day's awards it
// counts, read "谢谢参与" in the legend, as used-up ones do; the others show their names. A
// ledger that cannot tell now leaves the legend as it is.
void showHeldBackPrizes(MainWindow &window, ProgramState &state, Ledger &ledger);

} // namespace raffle
