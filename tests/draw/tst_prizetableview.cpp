// The prize table: loading the legend and the stock from the settings panel, the legend
// pictures and the exhaustion rule.
#include "support/programtestcase.h"
#include "support/texts.h"

#include "controls/editbox.h"
#include "controls/picturebox.h"
#include "controls/transparentlabel.h"
#include "core/gbk.h"
#include "draw/prizetableview.h"

#include <QtTest>

#include <memory>

using namespace raffle;
using raffle::testing::bytes;

namespace {

} // namespace

// The cases work on the program's real window: they fill the settings boxes, call the table's
// functions directly, and read the legend and the stock back.
class TestPrizeTableView : public testing::ProgramTestCase {
    Q_OBJECT
private slots:
    void loadCopiesEachSlotToItsOwnPlace();
    void loadReadsQuantityTexts_data();
    void loadReadsQuantityTexts();
    void markTurnsOnlyTheExactZero_data();
    void markTurnsOnlyTheExactZero();
    void markWorksOnTextsNotOnStock();
    void legendPicturesFollowSettingsPictures_data();
    void legendPicturesFollowSettingsPictures();
};

void TestPrizeTableView::loadCopiesEachSlotToItsOwnPlace()
{
    // Names are copied byte for byte: blanks kept, an empty name gives an empty label.
    const std::string names[4] = {"  钻石会员 "_gbk, ""_gbk, "上网费5元"_gbk, "谢谢参与"_gbk};
    // One text for each kind of count: positive, negative, empty and the highest 32-bit value. All
    // four differ, so a mix-up of slots shows.
    const std::string quantities[4] = {"7", "-3", "", "2147483647"};
    for (int slot = 0; slot < 4; ++slot) {
        window().prizeNameBoxes[slot]->setGbkText(names[slot]);
        window().prizeQuantityBoxes[slot]->setGbkText(quantities[slot]);
        // A caption that must disappear: without it, slot 2's empty label could not be told from
        // one that was never written.
        window().legendNames[slot]->setCaption("old"_gbk);
    }

    applyPrizeForm(window(), m_test->state());

    for (int slot = 0; slot < 4; ++slot)
        QCOMPARE(bytes(window().legendNames[slot]->caption()), bytes(names[slot]));
    QCOMPARE(stockOf(m_test->state().prizes), (std::array<std::int32_t, 4>{7, -3, 0, 2147483647}));
    // The legend labels by their control names, slot 1 to 4.
    QCOMPARE(window().findChild<TransparentLabel *>(QStringLiteral("透明标签4"))->caption(), ""_gbk);
    // The control numbers do not follow the slots: slot 2 is number 4 and slot 4 is number 6, so a
    // wrong order in legendNames is caught here.
    QCOMPARE(bytes(window().findChild<TransparentLabel *>(QStringLiteral("透明标签6"))->caption()),
             bytes("谢谢参与"_gbk));
}

void TestPrizeTableView::loadReadsQuantityTexts_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("stock");
    QTest::newRow("fraction truncated toward zero") << QByteArray("1.9") << 1;
    QTest::newRow("negative fraction truncated toward zero") << QByteArray("-2.5") << -2;
    QTest::newRow("letters read as zero") << QByteArray("abc") << 0;
    QTest::newRow("empty text reads as zero") << QByteArray("") << 0;
    QTest::newRow("full-width digits read as ascii") << bytes("１０"_gbk) << 10;
    QTest::newRow("leading blanks and trailing junk") << QByteArray("  12abc") << 12;
    QTest::newRow("exponent") << QByteArray("2e3") << 2000;
    // 99999999999 less 23 times 2^32 leaves 1215752191, which is below 2^31 and so stays positive.
    QTest::newRow("beyond 32 bits keeps the low 32 bits") << QByteArray("99999999999") << 1215752191;
    // Written as a subtraction because 2147483648 does not fit an int, so the lowest value cannot
    // be written as one negated int literal.
    QTest::newRow("2^31 wraps to the lowest value") << QByteArray("2147483648") << -2147483647 - 1;
}

void TestPrizeTableView::loadReadsQuantityTexts()
{
    QFETCH(QByteArray, text);
    QFETCH(int, stock);
    // The text in slot 3 only; the others hold known counts that must stay in their slots.
    for (int slot = 0; slot < 4; ++slot)
        window().prizeQuantityBoxes[slot]->setGbkText(std::to_string(slot + 1));
    // The bytes go in unchanged, so the full-width row arrives as the GBK text it was built from.
    // This replaces the "3" set by the loop.
    window().prizeQuantityBoxes[2]->setGbkText(text.toStdString());

    applyPrizeForm(window(), m_test->state());

    QCOMPARE(stockOf(m_test->state().prizes), (std::array<std::int32_t, 4>{1, 2, stock, 4}));
}

void TestPrizeTableView::markTurnsOnlyTheExactZero_data()
{
    // Counted from 1, as the operator sees the slots; the test subtracts 1 to index the boxes.
    QTest::addColumn<int>("slot");
    QTest::addColumn<QByteArray>("quantity");
    QTest::addColumn<bool>("exhausted");
    QTest::newRow("the one-character zero an award writes") << 1 << QByteArray("0") << true;
    QTest::newRow("zero in the last slot") << 4 << QByteArray("0") << true;
    // As a number this is zero too, as are " 0", "0.0", the full-width zero and the empty text
    // below. The rule compares the text, so none of them marks the slot.
    QTest::newRow("two zeros") << 2 << QByteArray("00") << false;
    QTest::newRow("blank before zero") << 3 << QByteArray(" 0") << false;
    QTest::newRow("zero with decimals") << 4 << QByteArray("0.0") << false;
    QTest::newRow("full-width zero") << 1 << bytes("０"_gbk) << false;
    QTest::newRow("empty box") << 2 << QByteArray("") << false;
    QTest::newRow("negative count") << 3 << QByteArray("-3") << false;
}

void TestPrizeTableView::markTurnsOnlyTheExactZero()
{
    QFETCH(int, slot);
    QFETCH(QByteArray, quantity);
    QFETCH(bool, exhausted);
    const std::string names[4] = {"钻石会员"_gbk, "上网费30元"_gbk, "上网费5元"_gbk, "香浓咖啡"_gbk};
    for (int i = 0; i < 4; ++i) {
        window().prizeNameBoxes[i]->setGbkText(names[i]);
        window().legendNames[i]->setCaption(names[i]);
        // Every slot gets a text that is not "0", so only the slot under test can be marked.
        window().prizeQuantityBoxes[i]->setGbkText("1");
    }
    const int index = slot - 1;
    window().prizeQuantityBoxes[index]->setGbkText(quantity.toStdString());

    // The load runs first and copies the names to the legend; the rule then replaces the name and
    // the legend label of an exhausted slot.
    applyPrizeForm(window(), m_test->state());
    showExhaustedPrizes(window(), m_test->state());

    for (int i = 0; i < 4; ++i) {
        // The three other slots must keep their own names, which shows that the change reaches no
        // neighbour.
        const std::string expected = (i == index && exhausted) ? "谢谢参与"_gbk : names[i];
        QCOMPARE(bytes(window().prizeNameBoxes[i]->gbkText()), bytes(expected));
        QCOMPARE(bytes(window().legendNames[i]->caption()), bytes(expected));
        // The quantity itself is left as it is.
        QCOMPARE(bytes(window().prizeQuantityBoxes[i]->gbkText()), i == index ? quantity : QByteArray("1"));
    }
}

void TestPrizeTableView::markWorksOnTextsNotOnStock()
{
    // Slots 1 and 3 read "0" while their stock says otherwise; slots 2 and 4 have no stock
    // left but their boxes do not read "0".
    const std::string quantities[4] = {"0", "", "0", "5"};
    for (int slot = 0; slot < 4; ++slot) {
        window().prizeNameBoxes[slot]->setGbkText("prize"_gbk);
        window().prizeQuantityBoxes[slot]->setGbkText(quantities[slot]);
    }
    // Has to come before the stock is set by hand, since loading writes the stock from the texts
    // and would undo the mismatch.
    applyPrizeForm(window(), m_test->state());
    for (const auto &[slot, stock] : {std::pair{0, 3}, {1, 0}, {2, 9}, {3, 0}})
        m_test->state().prizes[static_cast<std::size_t>(slot)].stock = stock;
    // Only the marked slots' legend labels change.
    for (TransparentLabel *legend : window().legendNames)
        legend->setCaption({});

    // Slot 1 must be marked although its stock is 3, and slot 2 must not although its stock is 0.
    showExhaustedPrizes(window(), m_test->state());

    const bool exhausted[4] = {true, false, true, false};
    for (int slot = 0; slot < 4; ++slot) {
        const QByteArray expected = exhausted[slot] ? bytes("谢谢参与"_gbk) : QByteArray("prize");
        QCOMPARE(bytes(window().prizeNameBoxes[slot]->gbkText()), expected);
        // An unmarked slot's label stays as empty as it was cleared, so the rule may not rewrite
        // it even with the same name.
        QCOMPARE(bytes(window().legendNames[slot]->caption()), exhausted[slot] ? expected : QByteArray());
    }
    // The hand-set stock survives: marking changes what is shown and not the counts.
    QCOMPARE(stockOf(m_test->state().prizes), (std::array<std::int32_t, 4>{3, 0, 9, 0}));
}

// The picture boxes are not numbered in slot order: slots 1 to 4 are 6, 9, 7 and 8. The expected
// lists follow the slots.
void TestPrizeTableView::legendPicturesFollowSettingsPictures_data()
{
    QTest::addColumn<QList<bool>>("held");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("no picture hides all four") << QList<bool>{false, false, false, false} << QStringList{};
    QTest::newRow("slot 2 shows only its legend picture")
        << QList<bool>{false, true, false, false} << QStringList{QStringLiteral("图片框9")};
    QTest::newRow("slots 3 and 4") << QList<bool>{false, false, true, true}
                                   << QStringList{QStringLiteral("图片框7"), QStringLiteral("图片框8")};
    QTest::newRow("every slot") << QList<bool>{true, true, true, true}
                                << QStringList{QStringLiteral("图片框6"), QStringLiteral("图片框9"),
                                               QStringLiteral("图片框7"), QStringLiteral("图片框8")};
}

void TestPrizeTableView::legendPicturesFollowSettingsPictures()
{
    QFETCH(QList<bool>, held);
    QFETCH(QStringList, shown);
    for (int slot = 0; slot < 4; ++slot) {
        // Any stored bytes count as a picture, decodable or not.
        window().settingsPictures[slot]->setPicture(held[slot] ? QByteArray("not an image") : QByteArray());
        // The opposite of what is expected, so that every box must be set.
        window().legendPictures[slot]->setVisible(!held[slot]);
    }

    // Must both show and hide: with only slot 2 held, its box starts hidden and has to appear,
    // while the other three start visible and have to go.
    refreshLegendPictures(window());

    QStringList visible;
    for (PictureBox *legend : window().legendPictures) {
        // isHidden() tells the box's own state; isVisible() would also be false whenever a parent
        // is not shown.
        if (!legend->isHidden())
            visible << legend->objectName();
    }
    // Compares names and order together, so a picture shown in another slot's box fails even when
    // the number of visible boxes is right.
    QCOMPARE(visible, shown);
}

// The controls are widgets, so this needs the main function that creates a QApplication.
QTEST_MAIN(TestPrizeTableView)
#include "tst_prizetableview.moc"
