#include "settings/settingspanel.h"

#include "controls/filedialog.h"
#include "controls/memobox.h"
#include "controls/picturebox.h"
#include "controls/transparentlabel.h"
#include "core/clock.h"
#include "core/filepath.h"
#include "core/gbk.h"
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

// The whole file, or nothing when the name is empty or the file cannot be read.
QByteArray readWholeFile(const std::filesystem::path &path)
{
    if (path.empty())
        return {};
    QFile file(qtPath(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    // A read error part-way through counts as unreadable, not as a shorter picture.
    return file.error() == QFileDevice::NoError ? bytes : QByteArray();
}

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
    const QByteArray bytes = readWholeFile(chooser.fileName());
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
