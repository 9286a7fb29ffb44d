#include "participation/filenotice.h"

#include "controls/opaquelabel.h"
#include "ledger/ledger.h"
#include "model/programstate.h"
#include "windows/mainwindow.h"

namespace raffle {

void showFileNotice(MainWindow &window, const ProgramState &state, const Ledger &ledger)
{
    // What the operator's own last step met comes first: a member list not saved, a card
    // not recorded. The ledger's notice shows otherwise; its records wait in memory and are
    // retried, so it stays until they are written.
    const std::string notice = !state.memberFileNotice.empty()  ? state.memberFileNotice
                               : !state.dailyFileNotice.empty() ? state.dailyFileNotice
                                                                : ledger.redLine();
    // The panel not built yet shows the notice when it is (the program calls this again).
    if (!window.fileNotice)
        return;
    window.fileNotice->setCaption(notice);
    window.fileNotice->setVisible(!notice.empty());
}

} // namespace raffle
