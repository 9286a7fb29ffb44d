/*
 * Builds the prize plan's window once, in the constructor, and leaves it hidden. One grid holds
 * everything: row 0 the headings, rows 1 to 4 the prize slots, row 5 the time zone, last day and
 * pace, row 6 the message and the buttons. The controls are children of the window, which deletes
 * them; the public members only point at them, so that other code can fill and read them. No
 * signal is connected here, so reacting to the buttons is left to the dialog's user.
 */
#include "windows/plandialog.h"

#include "controls/colours.h"
#include "windows/controlfactory.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace raffle {

using namespace build;

namespace {

template <typename Widget> Widget *named(QWidget *parent, const QString &name)
{
    auto *widget = new Widget(parent);
    widget->setObjectName(name);
    return widget;
}

} // namespace

PlanDialog::PlanDialog() : QWidget(nullptr, Qt::Dialog)
{
    setObjectName(QStringLiteral("planDialog"));
    setWindowTitle(ui("奖品计划"));
    // Modality takes effect when a window is shown, so it is set while this one is still hidden.
    setWindowModality(Qt::ApplicationModal);
    setFont(build::font(Face::SongTi, 14));
    setAutoFillBackground(true);

    auto *grid = new QGridLayout(this);
    // The order must match cells[] below, which fills the same seven columns.
    const char *headers[] = {"奖品", "中奖概率", "库存", "每日上限", "开放时间", "今日已发", "预计"};
    for (int column = 0; column < 7; ++column) {
        auto *header = new QLabel(ui(headers[column]), this);
        header->setAlignment(Qt::AlignCenter);
        grid->addWidget(header, 0, column);
    }
    for (std::size_t i = 0; i < 4; ++i) {
        const QString slot = QString::number(i + 1);
        // Row 0 holds the headings: index 0 gets the name suffix 1 and row 1, index 3 the suffix 4
        // and row 4. The fixed rows 5 and 6 below rely on there being four slots.
        const int row = static_cast<int>(i) + 1;
        names[i] = named<QLabel>(this, QStringLiteral("planName") + slot);
        odds[i] = named<QLabel>(this, QStringLiteral("planOdds") + slot);
        stock[i] = named<QLabel>(this, QStringLiteral("planStock") + slot);
        limits[i] = named<QLineEdit>(this, QStringLiteral("planLimit") + slot);
        hours[i] = named<QLineEdit>(this, QStringLiteral("planHours") + slot);
        today[i] = named<QLabel>(this, QStringLiteral("planToday") + slot);
        forecast[i] = named<QLabel>(this, QStringLiteral("planForecast") + slot);
        // A placeholder shows only while the field is empty and is not part of text(), which stays
        // empty.
        limits[i]->setPlaceholderText(ui("不限"));
        limits[i]->setFixedWidth(70);
        hours[i]->setPlaceholderText(ui("全天"));
        hours[i]->setFixedWidth(110);
        for (QLabel *label : {odds[i], stock[i], today[i]})
            label->setAlignment(Qt::AlignCenter);
        forecast[i]->setMinimumWidth(190);
        QWidget *cells[] = {names[i], odds[i], stock[i], limits[i], hours[i], today[i], forecast[i]};
        for (int column = 0; column < 7; ++column)
            grid->addWidget(cells[column], row, column);
    }

    grid->addWidget(new QLabel(ui("时区"), this), 5, 0);
    timeZone = named<QLineEdit>(this, QStringLiteral("planTimeZone"));
    timeZone->setPlaceholderText(ui("本机时区"));
    grid->addWidget(timeZone, 5, 1, 1, 2);
    grid->addWidget(new QLabel(ui("最后一天"), this), 5, 3);
    lastDay = named<QLineEdit>(this, QStringLiteral("planLastDay"));
    lastDay->setPlaceholderText(ui("今天"));
    grid->addWidget(lastDay, 5, 4);
    pace = named<QLabel>(this, QStringLiteral("planPace"));
    grid->addWidget(pace, 5, 5, 1, 2);

    problem = named<QLabel>(this, QStringLiteral("planProblem"));
    // palette() gives a read-only reference, so a copy is changed and set back.
    QPalette red = problem->palette();
    red.setColor(QPalette::WindowText, colours::red);
    problem->setPalette(red);
    grid->addWidget(problem, 6, 0, 1, 5);
    okButton = named<QPushButton>(this, QStringLiteral("planOk"));
    okButton->setText(ui("确定"));
    cancelButton = named<QPushButton>(this, QStringLiteral("planCancel"));
    cancelButton->setText(ui("取消"));
    grid->addWidget(okButton, 6, 5);
    grid->addWidget(cancelButton, 6, 6);
    hide();
}

} // namespace raffle
