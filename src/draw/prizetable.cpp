/*
 * Takes the prize texts from the settings panel's edit boxes into the program state, and writes
 * the state's names and quantities back to the legend and the boxes.
 */
#include "draw/prizetable.h"

#include "controls/editbox.h"
#include "controls/picturebox.h"
#include "controls/transparentlabel.h"
#include "model/programstate.h"
#include "windows/mainwindow.h"

namespace raffle {

void loadPrizeTable(MainWindow &window, ProgramState &state)
{
    std::array<PrizeSlot, 4> table;
    for (std::size_t slot = 0; slot < 4; ++slot)
        table[slot] = {window.prizeNameBoxes[slot]->gbkText(), window.prizeQuantityBoxes[slot]->gbkText()};
    // This overload fills state.prizes from the table; the captions below are then read from the
    // state, not from the boxes.
    loadPrizeTable(state, table);
    for (std::size_t slot = 0; slot < 4; ++slot)
        window.legendNames[slot]->setCaption(state.prizes[slot].name);
}

void refreshLegendPictures(MainWindow &window)
{
    for (std::size_t slot = 0; slot < 4; ++slot)
        window.legendPictures[slot]->setVisible(window.settingsPictures[slot]->hasPicture());
}

void markExhaustedPrizes(MainWindow &window, ProgramState &state)
{
    const std::array<bool, 4> named = markExhaustedPrizes(state);
    for (std::size_t slot = 0; slot < 4; ++slot) {
        if (!named[slot])
            continue;
        window.legendNames[slot]->setCaption(state.prizes[slot].name);
        window.prizeNameBoxes[slot]->setGbkText(state.prizes[slot].name);
    }
}

void showPrizeQuantity(MainWindow &window, const ProgramState &state, int slot)
{
    // Slots count from 1, so slot 4 is index 3. A landing's slot 0 has no index and must not be
    // passed.
    const std::size_t index = static_cast<std::size_t>(slot - 1);
    window.prizeQuantityBoxes[index]->setGbkText(state.prizes[index].quantity);
}

} // namespace raffle
