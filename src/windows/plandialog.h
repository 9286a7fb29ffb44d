#pragma once

// The prize plan's dialog ("奖品计划"), opened from the settings panel: per prize the odds
// of its slot, the stock, the daily limit, the opening hours, what it awarded today and the
// forecast; below them the event's time zone and last day. A window of its own over the
// main window; it computes nothing (settings/plandialog.* fills and reads it).

#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

namespace raffle {

class PlanDialog : public QWidget {
    Q_OBJECT
public:
    PlanDialog();

    // Slot i at index i - 1; each control's objectName ends in its slot's number.
    std::array<QLabel *, 4> names{};     // planName1 ..
    std::array<QLabel *, 4> odds{};      // planOdds1 ..
    std::array<QLabel *, 4> stock{};     // planStock1 ..
    std::array<QLineEdit *, 4> limits{}; // planLimit1 .., empty: no limit
    std::array<QLineEdit *, 4> hours{};  // planHours1 .., "10:00-18:00", empty: all day
    std::array<QLabel *, 4> today{};     // planToday1 ..
    std::array<QLabel *, 4> forecast{};  // planForecast1 ..
    QLineEdit *timeZone = nullptr;       // planTimeZone, empty: the kiosk's
    QLineEdit *lastDay = nullptr;        // planLastDay, "2027-01-31", empty: today
    QLabel *pace = nullptr;              // planPace: the last hour's spins
    QLabel *problem = nullptr;           // planProblem: what the operator typed wrong
    QPushButton *okButton = nullptr;     // planOk
    QPushButton *cancelButton = nullptr; // planCancel
};

} // namespace raffle
