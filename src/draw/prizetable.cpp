#include "draw/prizetable.h"

#include "controls/editbox.h"
#include "controls/picturebox.h"
#include "controls/transparentlabel.h"
#include "core/gbk.h"
#include "core/numbers.h"
#include "shell/mainwindow.h"
#include "shell/programstate.h"

namespace raffle {

void loadPrizeTable(MainWindow &window, ProgramState &state)
{
    // All names first, then all counts.
    for (std::size_t slot = 0; slot < 4; ++slot)
        window.legendNames[slot]->setCaption(window.prizeNameBoxes[slot]->gbkText());
    for (std::size_t slot = 0; slot < 4; ++slot)
        state.prizeStock[slot] = readNumber(window.prizeQuantityBoxes[slot]->gbkText());
}

void refreshLegendPictures(MainWindow &window)
{
    for (std::size_t slot = 0; slot < 4; ++slot)
        window.legendPictures[slot]->setVisible(window.settingsPictures[slot]->hasPicture());
}

const std::string &noPrizeText()
{
    static const std::string text = "谢谢参与"_gbk;
    return text;
}

void markExhaustedPrizes(MainWindow &window)
{
    const std::string &noPrize = noPrizeText();
    // Slots 1, 4, 3, 2. Only the exact text an award writes on reaching zero counts: an
    // operator's 0 becomes an empty box, and a negative count never gets here.
    for (const std::size_t slot : {0u, 3u, 2u, 1u}) {
        if (window.prizeQuantityBoxes[slot]->gbkText() != "0")
            continue;
        window.legendNames[slot]->setCaption(noPrize);
        window.prizeNameBoxes[slot]->setGbkText(noPrize);
    }
}

} // namespace raffle
