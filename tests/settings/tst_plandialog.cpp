// The prize plan's dialog in the running program: its texts read as the plan the next apply
// takes, or are refused with the reason; an applied plan holds prizes back in the legend and
// lets them back by the clock alone, in virtual time.
#include "support/programtestcase.h"

#include "controls/editbox.h"
#include "controls/transparentlabel.h"
#include "core/gbk.h"
#include "ledger/ledger.h"
#include "model/prizetable.h"
#include "settings/plandialog.h"
#include "windows/plandialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace raffle;
using namespace raffle::testing;
using namespace std::chrono_literals;

namespace {

// Slots count from 1 here, as in the dialog's messages, while the array counts from 0: slot 1
// reads legendNames[0]. Passing 0 would wrap to a huge index in the cast. The caption is GBK
// bytes, decoded so that it compares with QString.
QString legendName(MainWindow &window, int slot)
{
    return gbk::decode(window.legendNames[static_cast<std::size_t>(slot - 1)]->caption());
}

} // namespace

// The cases need a program whose plan is still empty: refused rows expect an empty planForm
// although rows before them had a plan taken, so no row may inherit the state of another.
class TestPlanDialog : public ProgramTestCase {
    Q_OBJECT
private slots:
    void textsBecomeThePlanOrAreRefused_data();
    void textsBecomeThePlanOrAreRefused();
    void cancelKeepsThePlan();
    void anAppliedPlanHoldsBackAndLetsBackByTheClock();
};

// In each row exactly one of the last two columns is filled: a refusal has a problem and no plan,
// a taken form has a plan and no problem.
void TestPlanDialog::textsBecomeThePlanOrAreRefused_data()
{
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("hours");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("lastDay");
    QTest::addColumn<QString>("problem"); // empty: taken
    QTest::addColumn<QString>("plan");    // slot 1's plan as taken

    QTest::newRow("nothing: no plan") << ""
                                      << ""
                                      << ""
                                      << ""
                                      << ""
                                      << "limit none hours none";
    // Spaces around the limit are dropped and the hour gains its leading zero: " 3 " gives 3 and
    // "9:30" comes back as 09:30.
    QTest::newRow("a limit and hours") << " 3 "
                                       << "9:30-18:00"
                                       << "Asia/Shanghai"
                                       << "2027-01-31"
                                       << ""
                                       << "limit 3 hours 09:30-18:00 zone Asia/Shanghai last 2027-01-31";
    // A start later than the end is valid and runs over midnight, so the two bounds must not be
    // put in order.
    QTest::newRow("hours past midnight, with spaces") << ""
                                                      << "20:00 - 02:00"
                                                      << ""
                                                      << ""
                                                      << ""
                                                      << "limit none hours 20:00-02:00";
    // 0 is a limit of its own, distinct from an empty text, which sets no limit at all.
    QTest::newRow("a limit of 0") << "0"
                                  << ""
                                  << ""
                                  << ""
                                  << ""
                                  << "limit 0 hours none";
    QTest::newRow("a negative limit") << "-1"
                                      << ""
                                      << ""
                                      << ""
                                      << "奖品1 的每日上限应为不小于0的整数"
                                      << "";
    // Reading this as 0 would silently turn a typing error into a valid limit that holds the prize
    // back.
    QTest::newRow("a limit that is no number") << "三"
                                               << ""
                                               << ""
                                               << ""
                                               << "奖品1 的每日上限应为不小于0的整数"
                                               << "";
    QTest::newRow("one bound") << ""
                               << "10:00"
                               << ""
                               << ""
                               << "奖品1 的开放时间应写成 10:00-18:00"
                               << "";
    // The shape is right but the hour is out of range; the message is the same as for a missing
    // bound.
    QTest::newRow("no time") << ""
                             << "10:00-25:00"
                             << ""
                             << ""
                             << "奖品1 的开放时间应写成 10:00-18:00"
                             << "";
    QTest::newRow("equal bounds") << ""
                                  << "10:00-10:00"
                                  << ""
                                  << ""
                                  << "奖品1 的开放时间应写成 10:00-18:00"
                                  << "";
    // The zone belongs to the whole plan, so the message quotes the text and names no prize.
    QTest::newRow("an unknown zone") << ""
                                     << ""
                                     << "Mars/Olympus"
                                     << ""
                                     << "未知的时区: Mars/Olympus"
                                     << "";
    QTest::newRow("no date") << ""
                             << ""
                             << ""
                             << "31.1.2027"
                             << "最后一天应写成 2027-01-31"
                             << "";
}

void TestPlanDialog::textsBecomeThePlanOrAreRefused()
{
    QFETCH(QString, limit);
    QFETCH(QString, hours);
    QFETCH(QString, zone);
    QFETCH(QString, lastDay);
    QFETCH(QString, problem);
    QFETCH(QString, plan);

    MainWindow &main = window();
    PlanDialog &dialog = *main.planDialog;
    main.planButton->click();
    // The click must return with the dialog still open; a call that blocked until it closed would
    // never let the test fill in the texts.
    QVERIFY(dialog.isVisible());
    dialog.limits[0]->setText(limit);
    dialog.hours[0]->setText(hours);
    dialog.timeZone->setText(zone);
    dialog.lastDay->setText(lastDay);
    // Another slot's plan comes along unchanged.
    dialog.limits[3]->setText(QStringLiteral("7"));
    dialog.okButton->click();

    QCOMPARE(dialog.problem->text(), problem);
    // A refusal leaves the dialog open with its reason; a taken plan closes it.
    QCOMPARE(dialog.isVisible(), !problem.isEmpty());
    if (!problem.isEmpty()) {
        // Refusal is all or nothing: slot 4's valid limit of 7 is not taken either when slot 1 or
        // the common texts are wrong.
        QVERIFY(state().planForm.empty());
        return;
    }
    const PrizePlan &taken = state().planForm;
    const SlotPlan &slot = taken.perSlot[0];
    // The limit is optional, so the test is for presence and not for value: a limit of 0 prints
    // "0", and only a missing one prints "none".
    QString described =
        QStringLiteral("limit %1 hours %2")
            .arg(slot.dailyLimit ? QString::number(*slot.dailyLimit) : QStringLiteral("none"))
            .arg(slot.hours ? QString::fromStdString(minuteText(slot.hours->from) + "-" + minuteText(slot.hours->to))
                            : QStringLiteral("none"));
    if (!taken.timeZone.empty())
        described += QStringLiteral(" zone ") + QString::fromStdString(taken.timeZone);
    // An invalid QDate stands for no last day, and then the description ends without that part.
    if (taken.lastDay.isValid())
        described += QStringLiteral(" last ") + taken.lastDay.toString(Qt::ISODate);
    QCOMPARE(described, plan);
    QCOMPARE(taken.perSlot[3].dailyLimit, std::optional<std::int32_t>(7));
    // Taken for the next apply only: the raffle still runs without it.
    QVERIFY(state().plan.empty());
    // Opened again, the dialog shows what it took.
    main.planButton->click();
    QCOMPARE(dialog.limits[3]->text(), QStringLiteral("7"));
}

void TestPlanDialog::cancelKeepsThePlan()
{
    PlanDialog &dialog = *window().planDialog;
    window().planButton->click();
    dialog.limits[1]->setText(QStringLiteral("5"));
    dialog.cancelButton->click();
    QVERIFY(!dialog.isVisible());
    QVERIFY(state().planForm.empty());
    window().planButton->click();
    // The reopened dialog is filled from the plan last taken, here an empty one, so the typed 5 is
    // gone.
    QCOMPARE(dialog.limits[1]->text(), QString());
}

void TestPlanDialog::anAppliedPlanHoldsBackAndLetsBackByTheClock()
{
    // The virtual clock's wall clock starts at 09:30: prize 1 opens at 09:31, prize 2 has a
    // limit of none a day, prize 3 is open, prize 4 has no plan.
    MainWindow &main = window();
    PlanDialog &dialog = *main.planDialog;
    main.planButton->click();
    dialog.hours[0]->setText(QStringLiteral("09:31-12:00"));
    dialog.limits[1]->setText(QStringLiteral("0"));
    dialog.hours[2]->setText(QStringLiteral("09:00-10:00"));
    dialog.okButton->click();
    QVERIFY(!dialog.isVisible());
    // The expected names come from the settings boxes because the legend shows a substitute text
    // for a prize held back.
    const std::array<std::string, 4> names{main.prizeNameBoxes[0]->gbkText(), main.prizeNameBoxes[1]->gbkText(),
                                           main.prizeNameBoxes[2]->gbkText(), main.prizeNameBoxes[3]->gbkText()};
    main.settingsPanel->show();
    main.applyButton->click();

    // At 09:30 slot 1 is a minute early and slot 2 may give nothing all day, so both show the
    // no-prize text. Slot 3 lies within 09:00-10:00 and slot 4 is unrestricted, so both keep their
    // names.
    const QString held = gbk::decode(noPrizeText());
    QCOMPARE(legendName(main, 1), held);
    QCOMPARE(legendName(main, 2), held);
    QCOMPARE(legendName(main, 3), gbk::decode(names[2]));
    QCOMPARE(legendName(main, 4), gbk::decode(names[3]));
    // A prize held back still has its stock, so it must not count as used up and end the raffle.
    QVERIFY(!raffleIsOver(state()));
    // The ledger's current event has to carry the same plan the raffle runs by.
    QCOMPARE(m_test->program.ledger().currentEvent()->settings.plan, state().plan);

    // Prize 1's hours open; the kiosk looks again every five seconds.
    m_test->clock.advance(60s);
    // Nothing is clicked between the two looks at the legend: advancing the clock to 09:31 is
    // enough to bring the name back.
    QCOMPARE(legendName(main, 1), gbk::decode(names[0]));
    // A limit of 0 does not depend on the time of day, so slot 2 stays held.
    QCOMPARE(legendName(main, 2), held);
    // Prize 3's close at 10:00.
    m_test->clock.advance(30min);
    // 09:31 plus 30 minutes is 10:01, past slot 3's end, while slot 1 stays open until 12:00.
    QCOMPARE(legendName(main, 3), held);
    QCOMPARE(legendName(main, 1), gbk::decode(names[0]));
}

// The macro supplies main() with the QApplication the widgets need. The moc include has to follow
// the class, which is declared in this source file and not in a header.
QTEST_MAIN(TestPlanDialog)
#include "tst_plandialog.moc"
