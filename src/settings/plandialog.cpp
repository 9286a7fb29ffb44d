/*
 * Fills the prize plan dialog from the plan held in the program state, together with the wheel's
 * odds, today's figures from the ledger and a forecast for each slot. Confirming parses the texts
 * back into a plan, which replaces the held one only if every field is good; cancelling just hides
 * the dialog. Nothing here writes the plan to the ledger.
 */
#include "settings/plandialog.h"

#include "controls/editbox.h"
#include "core/clock.h"
#include "core/gbk.h"
#include "core/numbers.h"
#include "ledger/ledger.h"
#include "model/forecast.h"
#include "model/programstate.h"
#include "windows/mainwindow.h"
#include "windows/plandialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimeZone>

#include <chrono>

namespace raffle {

namespace {

// Takes a fraction of one: 0.125 becomes "12.5%".
QString percent(double share)
{
    return QString::number(100 * share, 'f', 1) + u'%';
}

// Empty for a slot without hours, which planOf reads back as no hours; otherwise the two times
// joined by the hyphen that planOf splits at.
QString hoursText(const SlotPlan &plan)
{
    if (!plan.hours)
        return {};
    return QString::fromStdString(minuteText(plan.hours->from) + "-" + minuteText(plan.hours->to));
}

// The dialog's texts as a plan; nullopt with the reason, GBK, when one is none.
std::optional<PrizePlan> planOf(const PlanDialog &dialog, std::string &reason)
{
    // Filled field by field; a blank field keeps the plan's default, and the first bad one ends
    // the parse with its reason.
    PrizePlan plan;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string slot = std::to_string(i + 1);
        const QString limit = dialog.limits[i]->text().trimmed();
        // Blank means no limit, which is not the same as 0: a typed 0 is stored as a limit.
        if (!limit.isEmpty()) {
            bool number = false;
            const int value = limit.toInt(&number);
            // The flag is needed because toInt returns 0 on failure, so "abc", "3.5" or a number
            // too large for an int would otherwise pass as 0.
            if (!number || value < 0) {
                reason = "奖品"_gbk + slot + " 的每日上限应为不小于0的整数"_gbk;
                return std::nullopt;
            }
            plan.perSlot[i].dailyLimit = value;
        }
        const QString hours = dialog.hours[i]->text().trimmed();
        if (!hours.isEmpty()) {
            // Spaces around the separator are dropped, so "10:00 ~ 18:00" gives two bounds. A
            // single time or three parts give another count and are refused below.
            const QStringList bounds = hours.split(QRegularExpression(QStringLiteral("\\s*[-~]\\s*")));
            const std::optional<int> from = bounds.size() == 2 ? minuteOf(bounds[0].toStdString()) : std::nullopt;
            const std::optional<int> to = bounds.size() == 2 ? minuteOf(bounds[1].toStdString()) : std::nullopt;
            // Equal bounds are refused, but an end earlier than the start, such as 22:00-02:00, is
            // accepted.
            if (!from || !to || *from == *to) {
                reason = "奖品"_gbk + slot + " 的开放时间应写成 10:00-18:00"_gbk;
                return std::nullopt;
            }
            plan.perSlot[i].hours = OpeningHours{*from, *to};
        }
    }
    const QString zone = dialog.timeZone->text().trimmed();
    if (!zone.isEmpty()) {
        // The Latin-1 and UTF-8 bytes agree only for plain ASCII, so a name with any other
        // character is refused even if its Latin-1 form happened to name a zone.
        if (!QTimeZone(zone.toLatin1()).isValid() || zone.toLatin1() != zone.toUtf8()) {
            reason = "未知的时区: "_gbk + gbk::encodeOrEmpty(zone);
            return std::nullopt;
        }
        plan.timeZone = zone.toStdString();
    }
    const QString last = dialog.lastDay->text().trimmed();
    if (!last.isEmpty()) {
        // A day that does not exist, such as 2027-02-30, gives an invalid date and is refused; a
        // blank field leaves lastDay at its default.
        plan.lastDay = QDate::fromString(last, Qt::ISODate);
        if (!plan.lastDay.isValid()) {
            reason = "最后一天应写成 2027-01-31"_gbk;
            return std::nullopt;
        }
    }
    return plan;
}

} // namespace

void openPrizePlan(MainWindow &window, ProgramState &state, const Clock &clock, Ledger &ledger)
{
    PlanDialog &dialog = *window.planDialog;
    const PrizePlan &plan = state.planForm;

    std::optional<WheelOdds> odds;
    // Waiting zero seconds only polls, so opening the dialog never blocks on odds still being
    // computed. valid() comes first because a future without a state must not be waited on.
    if (state.wheelOdds.valid() && state.wheelOdds.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        odds = state.wheelOdds.get();
    const std::optional<PlanToday> today = ledger.planToday();

    ForecastInput input;
    input.plan = plan;
    // Without an answer from the ledger the forecast falls back to no spins per hour, no awards
    // today and the local clock moved into the plan's time zone.
    input.spinsPerHour = today ? today->landingsLastHour : 0;
    input.now = today ? today->time : inPlanZone(clock.localDateTime(), plan.timeZone);
    input.awardedToday = today ? today->awarded : DailyAwards{};
    input.lastDay = plan.lastDay;
    for (std::size_t i = 0; i < 4; ++i) {
        // The stock as the panel's boxes hold it: what the next apply puts into the slot.
        input.stock[i] = readNumber(window.prizeQuantityBoxes[i]->gbkText());
        if (odds)
            input.odds[i] = odds->slot[i];
    }
    // Computed even while the odds are missing, but the loop below then leaves the forecast texts
    // blank.
    const std::array<PrizeForecast, 4> forecasts = forecastPrizes(input);

    for (std::size_t i = 0; i < 4; ++i) {
        dialog.names[i]->setText(gbk::decode(window.prizeNameBoxes[i]->gbkText()));
        dialog.odds[i]->setText(odds ? percent(odds->slot[i]) : gbk::decode("计算中"_gbk));
        dialog.stock[i]->setText(gbk::decode(window.prizeQuantityBoxes[i]->gbkText()));
        dialog.limits[i]->setText(plan.perSlot[i].dailyLimit ? QString::number(*plan.perSlot[i].dailyLimit)
                                                             : QString());
        dialog.hours[i]->setText(hoursText(plan.perSlot[i]));
        // A dash says the ledger gave no figures, as distinct from a 0 it counted.
        dialog.today[i]->setText(today ? QString::number(today->awarded[i]) : QStringLiteral("-"));
        dialog.forecast[i]->setText(odds ? gbk::decode(forecastText(forecasts[i], input.now)) : QString());
    }
    dialog.timeZone->setText(QString::fromStdString(plan.timeZone));
    dialog.lastDay->setText(plan.lastDay.isValid() ? plan.lastDay.toString(Qt::ISODate) : QString());
    dialog.pace->setText(gbk::decode("最近一小时 "_gbk) + QString::number(input.spinsPerHour) +
                         gbk::decode(" 次抽奖"_gbk));
    // Removes the reason left by an earlier refused confirmation.
    dialog.problem->clear();
    // Sized after the texts are set and before the move, which centres by the final size: a 400 by
    // 300 dialog starts 200 left of and 150 above the window's centre.
    dialog.adjustSize();
    const QPoint centre = window.mapToGlobal(window.rect().center());
    dialog.move(centre - QPoint(dialog.width() / 2, dialog.height() / 2));
    // Returns at once; the buttons' handlers finish the work. If the dialog was already open, its
    // typed texts have just been overwritten from the held plan.
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
}

void confirmPrizePlan(MainWindow &window, ProgramState &state)
{
    std::string reason;
    const std::optional<PrizePlan> plan = planOf(*window.planDialog, reason);
    // On a refusal the dialog stays open with the operator's texts untouched, and the held plan is
    // unchanged.
    if (!plan) {
        window.planDialog->problem->setText(gbk::decode(reason));
        return;
    }
    state.planForm = *plan;
    window.planDialog->hide();
}

// The typed texts stay in the hidden dialog, but have no effect: the next opening refills the
// fields from state.planForm.
void cancelPrizePlan(MainWindow &window)
{
    window.planDialog->hide();
}

} // namespace raffle
