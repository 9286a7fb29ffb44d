#include "settings/settingspanel.h"

#include "controls/filedialog.h"
#include "controls/memobox.h"
#include "controls/picturebox.h"
#include "controls/transparentlabel.h"
#include "core/clock.h"
#include "core/filepath.h"
#include "core/gbk.h"
#include "core/regularfile.h"
#include "draw/prizetable.h"
#include "participation/memberfiles.h"
#include "participation/modes.h"
#include "presentation/banner.h"
#include "shell/mainwindow.h"

#include <QFile>
#include <QGroupBox>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace raffle {

namespace {

constexpr std::chrono::milliseconds clearedCaptionTime{1000};

// A prize picture file is read whole and its bytes kept for the whole run; anything larger
// is no picture for a box of 50 pixels.
constexpr qint64 pictureFileLimit = 32 * 1024 * 1024;

} // namespace

void toggleSettingsPanel(MainWindow &window, ProgramState &state, OpenFiles &files)
{
    const bool anyPicture = std::any_of(window.settingsPictures.begin(), window.settingsPictures.end(),
                                        [](const PictureBox *box) { return box->hasPicture(); });
    window.pictureHint->setVisible(!anyPicture);

    if (!window.settingsPanel->isHidden()) {
        window.settingsPanel->hide();
        return;
    }
    window.settingsPanel->show();
    window.memberBox->setGbkText(readMemberText(state, files));
}

void choosePrizePicture(MainWindow &window, int slot)
{
    if (slot < 1 || slot > 4)
        return;
    FileDialog &chooser = window.pictureChooser;
    chooser.open(&window);
    // Anything but a regular file up to the limit counts as unreadable, like a missing one.
    const QByteArray bytes = readRegularFile(chooser.fileName(), pictureFileLimit).value_or(QByteArray());
    window.settingsPictures[slot - 1]->setPicture(bytes);
    window.legendPictures[slot - 1]->setPicture(bytes);
    chooser.setFileName({});
}

void clearWinningRecord(MainWindow &window, ProgramState &state, Clock &clock)
{
    clearTodayRecord(state);
    window.clearRecordButton->setText(gbk::decode("已清空"_gbk));
    clock.waitDispatching(int(clearedCaptionTime.count()));
    window.clearRecordButton->setText(gbk::decode("清空中奖记录"_gbk));
}

void applySettings(MainWindow &window, ProgramState &state, OpenFiles &files)
{
    if (window.settingsPanel->isHidden())
        return;
    window.settingsPanel->hide();
    updateBannerText(window, state, true);
    loadPrizeTable(window, state);
    saveMemberText(state, files, window.memberBox->gbkText());
    refreshLegendPictures(window);
    applyParticipationMode(window);
}

} // namespace raffle
