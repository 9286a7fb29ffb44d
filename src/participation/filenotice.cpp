#include "participation/filenotice.h"

#include "controls/opaquelabel.h"
#include "model/programstate.h"
#include "windows/mainwindow.h"

namespace raffle {

void showFileNotice(MainWindow &window, const ProgramState &state)
{
    // The ledger's notice first: while it shows, the event's records live only in memory.
    const std::string &notice = !state.ledgerNotice.empty()       ? state.ledgerNotice
                                : !state.memberFileNotice.empty() ? state.memberFileNotice
                                                                  : state.dailyFileNotice;
    window.fileNotice->setCaption(notice);
    window.fileNotice->setVisible(!notice.empty());
}

} // namespace raffle
