#include "participation/filenotice.h"

#include "controls/opaquelabel.h"
#include "model/programstate.h"
#include "windows/mainwindow.h"

namespace raffle {

void showFileNotice(MainWindow &window, const ProgramState &state)
{
    const std::string &notice = state.memberFileNotice.empty() ? state.dailyFileNotice : state.memberFileNotice;
    window.fileNotice->setCaption(notice);
    window.fileNotice->setVisible(!notice.empty());
}

} // namespace raffle
