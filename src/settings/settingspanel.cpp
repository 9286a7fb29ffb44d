#include "settings/settingspanel.h"

#include "controls/editbox.h"
#include "controls/filedialog.h"
#include "controls/memobox.h"
#include "controls/messageboxes.h"
#include "controls/picturebox.h"
#include "controls/transparentlabel.h"
#include "core/clock.h"
#include "core/filepath.h"
#include "core/gbk.h"
#include "core/regularfile.h"
#include "draw/prizetableview.h"
#include "ledger/export.h"
#include "ledger/ledger.h"
#include "ledger/ledgerfiles.h"
#include "model/memberfiles.h"
#include "participation/filenotice.h"
#include "participation/modes.h"
#include "presentation/banner.h"
#include "windows/mainwindow.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <utility>

namespace raffle {

namespace {

constexpr std::chrono::milliseconds clearedCaptionTime{1000};

// A prize picture file is read whole and its bytes kept for the whole run; anything larger
// is no picture for a box of 50 pixels.
constexpr qint64 pictureFileLimit = 32 * 1024 * 1024;

// The settings as the window and the prize table hold them, for the ledger.
LedgerSettings currentSettings(const MainWindow &window, const ProgramState &state)
{
    LedgerSettings settings;
    settings.prizes = state.prizes;
    settings.slogan = window.sloganBox->gbkText();
    settings.membersMode = window.membersRadio->isChecked();
    settings.music = window.musicCheckBox->isChecked();
    settings.plan = state.plan;
    return settings;
}

// The name the export proposes in the data folder: "中奖名单-YYYYMMDD.xlsx", else with
// "-2", "-3", ... before the ending, the first that no file holds yet (a dangling link
// counts as held) and that is none of the ledger's files. A name the operator only
// confirms then never replaces anything.
std::filesystem::path freeExportName(const std::filesystem::path &folder, const std::string &day)
{
    const std::string stem = "中奖名单-"_gbk + day;
    for (int copy = 1;; ++copy) {
        const std::string suffix = copy == 1 ? std::string() : "-" + std::to_string(copy);
        const std::filesystem::path candidate = folder / pathFromGbk(stem + suffix + ".xlsx");
        std::error_code error;
        const bool held = std::filesystem::exists(std::filesystem::symlink_status(candidate, error));
        // A folder that cannot be looked into has no free name to find: the dialog and the
        // export say what is wrong with it.
        if (error || (!held && !landsOnLedger(candidate, ledgerFileIn(folder))))
            return candidate;
    }
}

} // namespace

void toggleSettingsPanel(MainWindow &window, ProgramState &state, OpenFiles &files, Ledger &ledger)
{
    // Where kiosks share an event, the form opens on the event as the server holds it: an
    // apply at another kiosk is the event's settings.
    if (window.settingsPanel->isHidden() && ledger.shared()) {
        if (const std::optional<LedgerEvent> event = ledger.currentEvent())
            showResumedEvent(window, state, files, *event);
    }
    const bool anyPicture = std::any_of(window.settingsPictures.begin(), window.settingsPictures.end(),
                                        [](const PictureBox *box) { return box->hasPicture(); });
    window.pictureHint->setVisible(!anyPicture);

    if (!window.settingsPanel->isHidden()) {
        window.settingsPanel->hide();
        state.preparedMemberList = MemberList();
        return;
    }
    window.settingsPanel->show();
    MemberFileText member = readMemberText(state, files);
    window.memberBox->setGbkText(member.text);
    // The box gives back what it shows: when that is not the file's bytes, an apply of the
    // unedited box would drop bytes the operator never saw, and the save keeps them.
    const bool shownWhole = window.memberBox->gbkText() == member.bytes;
    state.memberFileSeen = ProgramState::MemberFileSeen{std::move(member.bytes), shownWhole};
    // A click on 会员 while the panel is open reads the file again: with the same text it
    // takes this list instead of indexing the cards then.
    prepareMemberList(state, std::move(member.text));
    const std::string cannotShow = "会员资料有显示不出的内容,确定设置时原文件将备份"_gbk;
    if (!shownWhole)
        state.memberFileNotice = cannotShow;
    else if (state.memberFileNotice == cannotShow)
        state.memberFileNotice.clear();
    showFileNotice(window, state, ledger);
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
    clock.waitDispatching(clearedCaptionTime);
    window.clearRecordButton->setText(gbk::decode("清空中奖记录"_gbk));
}

void applySettings(MainWindow &window, ProgramState &state, OpenFiles &files, const Clock &clock, Ledger &ledger)
{
    if (window.settingsPanel->isHidden())
        return;
    window.settingsPanel->hide();
    updateBannerText(window, state, true);
    applyPrizeForm(window, state);
    state.plan = state.planForm;
    ledger.recordApply(clock.localDateTime(), currentSettings(window, state));
    showHeldBackPrizes(window, state, ledger);
    // A shared ledger never keeps an apply for later (written later it would put back stock
    // that other kiosks have awarded since): it refuses it, and then has a problem to tell.
    const bool applyRefused = ledger.shared() && !ledger.problem().empty();
    const MemberSave save = saveMemberText(state, files, window.memberBox->gbkText(), clock.localDateTime());
    state.preparedMemberList = MemberList();
    if (save.error)
        state.memberFileNotice = "会员资料没有保存:"_gbk + fileErrorText(save.error);
    else if (!save.backupName.empty())
        state.memberFileNotice = "原文件已备份为 "_gbk + save.backupName;
    else
        state.memberFileNotice.clear();
    showFileNotice(window, state, ledger);
    refreshLegendPictures(window);
    // A ledger that cannot record now takes no landing either: the turn this apply grants
    // waits until it can.
    applyParticipationMode(window, state, ledger);
    // A member list that could not be saved, or settings the shared server refused, keep the
    // panel open with the edits, and the red line says why: closing it as if saved would
    // lose them at the next start, or leave the other kiosks on the old settings unseen.
    if (save.error || applyRefused)
        window.settingsPanel->show();
}

void showResumedEvent(MainWindow &window, ProgramState &state, OpenFiles &files, const LedgerEvent &event)
{
    const LedgerSettings &settings = event.settings;
    if (window.hasPanels()) {
        window.sloganBox->setGbkText(settings.slogan);
        window.membersRadio->setChecked(settings.membersMode);
        window.everyoneRadio->setChecked(!settings.membersMode);
        window.musicCheckBox->setChecked(settings.music);
        followChosenMode(window, state, files);
    } else {
        window.form.slogan = settings.slogan;
        window.form.membersMode = settings.membersMode;
        window.form.music = settings.music;
    }
    showEventPrizes(window, state, event);
}

void startNewEvent(MainWindow &window, ProgramState &state, const Clock &clock, Ledger &ledger, MessageBoxes &messages)
{
    if (!messages.ask(&window, "新活动"_gbk,
                      "确定结束当前活动并开始新活动吗?\n当前活动的中奖记录会保留,新活动的中奖人数从0开始。"_gbk))
        return;
    applyPrizeForm(window, state);
    refreshLegendPictures(window);
    state.winnerCount = 0;
    state.bannerSuffix = bannerStartText();
    updateBannerText(window, state, true);
    state.plan = state.planForm;
    ledger.startNewEvent(clock.localDateTime(), currentSettings(window, state));
    showHeldBackPrizes(window, state, ledger);
}

void exportWinnersList(MainWindow &window, const ProgramState &state, const Clock &clock, Ledger &ledger,
                       SaveDialog &dialog, MessageBoxes &messages)
{
    const std::string day = clock.localDateTime().toString(QStringLiteral("yyyyMMdd")).toStdString();
    const std::optional<std::filesystem::path> file = dialog.ask(&window, freeExportName(state.dataDirectory, day));
    if (!file)
        return;
    const ExportResult result = exportWinners(ledger, *file, false, ledgerFileIn(state.dataDirectory));
    messages.show(&window, "导出中奖名单"_gbk, result.message,
                  result.ok ? MessageBoxes::Icon::Information : MessageBoxes::Icon::Critical);
}

} // namespace raffle
