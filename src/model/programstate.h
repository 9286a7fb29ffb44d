#pragma once

#include "core/filepath.h"
#include "model/memberlist.h"
#include "model/odds.h"
#include "model/powerbar.h"
#include "model/prizeplan.h"
#include "model/prizetable.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

namespace raffle {

// The program-wide variables, one set for the whole run, all zero or empty at start and
// touched only from the GUI thread. Texts are GBK bytes. Each value has its one owner
// here; the windows show them and the settings panel's boxes are the operator's form for
// the prize table, taken over when the settings are applied.
struct ProgramState {
    // The prize table as applied: slot 1..4 at index 0..3. The stock is read from the
    // quantity texts when the settings are applied, and follows the ledger's awards.
    PrizeTable prizes;
    // The prize plan as applied, which the ledger decides each award by, and the plan
    // dialog's edits, which the next apply of the settings takes over.
    PrizePlan plan;
    PrizePlan planForm;
    // The slots the plan holds back now, as the public screen shows them ("谢谢参与").
    std::array<bool, 4> heldBack{};
    // The wheel's odds, computed on a thread of its own from the start on (model/odds.h).
    std::shared_future<WheelOdds> wheelOdds;
    MemberList memberList;
    // The member list of the text the settings panel's opening read, indexed while the panel
    // opens: a click on 会员 or an apply that finds the same text takes it over instead of
    // indexing a million cards again. Dropped when the panel closes.
    MemberList preparedMemberList;
    std::string todayRecord;
    // What the operator is told about the files in the settings panel, GBK; empty when all
    // is well. The member file's notice is shown first.
    std::string memberFileNotice;
    std::string dailyFileNotice;
    // A turn released while the ledger cannot take an award (a shared ledger's server away,
    // a file that refuses records) waits here and goes to the start button once the ledger
    // is back. The ledger itself tells whether it can (Ledger::reachable()).
    bool turnWaits = false;
    // The member file's bytes that a save may replace without keeping them in a backup:
    // what the settings panel's opening read when the member box showed those bytes
    // whole, or what a save or a backup has since taken care of. Unset until an opening.
    struct MemberFileSeen {
        std::string bytes;
        bool shownWhole = true;
    };
    std::optional<MemberFileSeen> memberFileSeen;
    std::string bannerSuffix;
    // From the start until the main window's first frame is out. The banner's label lies
    // beyond the strip's right edge in that frame: it neither measures its text with the
    // font nor scrolls before it, so the frame does not wait for the banner's face and
    // glyphs. bannerWidthPending: a width to measure once the frame is out.
    bool firstFramePending = false;
    bool bannerWidthPending = false;
    std::int32_t pointerId = 0;
    PowerBar powerBar;
    std::string wonPrizeName;
    // The member card that released the turn now pending or running; empty in everyone
    // mode. The landing records it with the award.
    std::string turnCard;
    std::int32_t winnerCount = 0;
    QByteArray photoImage; // the last snapshot, a 24-bit bitmap file

    // The executable's folder, where the sample tune and jingle ship. A path, not a text:
    // a folder whose name GBK cannot spell is still the folder it is (see core/filepath.h).
    std::filesystem::path programDirectory; // absolute
    // The data folder (core/datafolder.h), where every file the kiosk keeps is looked for,
    // whatever the working directory is: the member and daily files, the ledger, the
    // photos, raffle.ini, and the operator's own tunes. The program folder of a portable
    // copy, the user's data folder for an installed program.
    std::filesystem::path dataDirectory; // absolute
};

} // namespace raffle
