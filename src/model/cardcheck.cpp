/*
 * Tests a card against the member list, today's file and an optional shared record, in that order,
 * stopping at the first refusal.
 */
#include "model/cardcheck.h"

#include "core/gbk.h"
#include "model/memberfiles.h"
#include "model/programstate.h"

namespace raffle {

CardVerdict checkCard(ProgramState &state, OpenFiles &files, const std::string &card, const SharedCardRecord &shared)
{
    if (card.empty())
        return CardVerdict::Empty;
    if (!isMember(state, card))
        return CardVerdict::NotMember;
    // Read again for each listed card, so records other programs have added meanwhile count.
    readTodayRecord(state, files);
    CardVerdict verdict = CardVerdict::PlayedToday;
    if (!hasTakenPartToday(state, card)) {
        // An empty function counts as acceptance, leaving the daily file alone to decide.
        const SharedCardAnswer answer = shared ? shared(card) : SharedCardAnswer::Accepted;
        if (answer == SharedCardAnswer::AlreadyPlayed) {
            verdict = CardVerdict::PlayedToday;
        } else if (answer == SharedCardAnswer::Unavailable) {
            verdict = CardVerdict::NotShared;
        } else if (const std::error_code error = recordParticipation(state, files, card)) {
            state.dailyFileNotice = "当天会员记录没有写入:"_gbk + fileErrorText(error);
            verdict = CardVerdict::NotRecorded;
        } else {
            state.dailyFileNotice.clear();
            state.turnCard = card;
            verdict = CardVerdict::Admitted;
        }
    }
    // Empties the whole table, so handles the caller still holds from it go stale too.
    closeAllFiles(files);
    return verdict;
}

} // namespace raffle
