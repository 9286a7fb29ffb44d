// The member list's index against the rule it stands for: the member text cut by splitText
// at CR LF, and a card a member when it equals a non-empty element byte for byte.
#include "model/memberlist.h"

#include "core/gbk.h"
#include "model/filetext.h"
#include "support/files.h"
#include "support/texts.h"

#include <QtTest>

#include <algorithm>
#include <array>
#include <random>

using namespace raffle;
using raffle::testing::raw;
using raffle::testing::toList;

namespace {

const std::string crlf = "\r\n";

// The rule as the program first applied it: a scan of the cut text for an equal element.
bool listedByScan(const std::string &text, const std::string &card)
{
    // The cut elements are searched one after the other. The empty card is ruled out first, since
    // blank lines do give elements equal to it.
    const std::vector<std::string> elements = splitText(text, crlf);
    return !card.empty() && std::find(elements.begin(), elements.end(), card) != elements.end();
}

QByteArray gbkBytes(const char *utf8)
{
    return QByteArray::fromStdString(gbk::encodeOrEmpty(QString::fromUtf8(utf8)));
}

} // namespace

class TestMemberList : public QObject {
    Q_OBJECT
private slots:
    void agreesWithTheScan_data();
    void agreesWithTheScan();
    void agreesWithTheScanOnRandomTexts();
    void manyCardsAreEachFoundAndNothingElse();
    void aLargeListRepeatedIsFoundWhole();
    void elementsGivenOneByOne();
};

void TestMemberList::agreesWithTheScan_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<QByteArray>>("elements");
    QTest::addColumn<QList<QByteArray>>("members");
    QTest::addColumn<QList<QByteArray>>("strangers");

    // clang-format off
    QTest::newRow("plain cards, no final line end")
        << raw("1001\r\n1002") << QList<QByteArray>{"1001", "1002"}
        << QList<QByteArray>{"1001", "1002"} << QList<QByteArray>{"1003", "", "1001\r\n1002"};
    // The list keeps repeats and their order, four elements here, though the lookup has just two
    // different cards to answer for.
    QTest::newRow("duplicates are each a member")
        << raw("7\r\n8\r\n7\r\n7\r\n") << QList<QByteArray>{"7", "8", "7", "7"}
        << QList<QByteArray>{"7", "8"} << QList<QByteArray>{"77", "9"};
    QTest::newRow("empty lines are elements that match no card")
        << raw("\r\n1001\r\n\r\n\r\n1002\r\n") << QList<QByteArray>{"", "1001", "", "", "1002"}
        << QList<QByteArray>{"1001", "1002"} << QList<QByteArray>{"", "\r\n"};
    // In 1001, CR, CR, LF the first CR is not followed by an LF, so it stays with the card and
    // only the last two bytes cut.
    QTest::newRow("a trailing CR belongs to the card")
        << raw("1001\r\r\n1002\r") << QList<QByteArray>{"1001\r", "1002\r"}
        << QList<QByteArray>{"1001\r", "1002\r"} << QList<QByteArray>{"1001", "1002"};
    QTest::newRow("a bare LF belongs to the card")
        << raw("1001\n1002\r\n") << QList<QByteArray>{"1001\n1002"}
        << QList<QByteArray>{"1001\n1002"} << QList<QByteArray>{"1001", "1002"};
    QTest::newRow("a card that is a prefix of another")
        << raw("100\r\n1001\r\n10011") << QList<QByteArray>{"100", "1001", "10011"}
        << QList<QByteArray>{"100", "1001", "10011"} << QList<QByteArray>{"10", "1", "100111"};
    QTest::newRow("blanks and case are kept")
        << raw(" 1001\r\n1002 \r\nab") << QList<QByteArray>{" 1001", "1002 ", "ab"}
        << QList<QByteArray>{" 1001", "1002 ", "ab"} << QList<QByteArray>{"1001", "1002", "AB"};
    // The literal is split after \0 because \001 would be read as one octal escape; the card is
    // the five bytes 1, 0, NUL, 0, 1.
    QTest::newRow("NUL and 0x1A bytes are bytes like others")
        << raw("10\0" "01\r\n\x1A\r\n") << QList<QByteArray>{raw("10\0" "01"), raw("\x1A")}
        << QList<QByteArray>{raw("10\0" "01"), raw("\x1A")} << QList<QByteArray>{"10", "01"};
    QTest::newRow("GBK names")
        << gbkBytes("张三\r\n李四\r\n") << QList<QByteArray>{gbkBytes("张三"), gbkBytes("李四")}
        << QList<QByteArray>{gbkBytes("张三"), gbkBytes("李四")} << QList<QByteArray>{gbkBytes("张"), gbkBytes("张三李四")};
    // After a lead byte 0x81..0xFE the CR is the second byte of a character: no line end.
    QTest::newRow("a CR LF inside a character does not cut")
        << raw("1\x81\r\n1001\r\n2") << QList<QByteArray>{raw("1\x81\r\n1001"), "2"}
        << QList<QByteArray>{raw("1\x81\r\n1001"), "2"} << QList<QByteArray>{"1001", raw("1\x81")};
    // 81 81 is taken as one pair, so the CR after it stands free and cuts together with its LF.
    QTest::newRow("two lead bytes are one character, then the CR LF cuts")
        << raw("\x81\x81\r\n1001") << QList<QByteArray>{raw("\x81\x81"), "1001"}
        << QList<QByteArray>{raw("\x81\x81"), "1001"} << QList<QByteArray>{raw("\x81")};
    // The pairs are 81 FE and 81 CR. The LF left over cuts nothing, so the first cut is the CR LF
    // after 1001.
    QTest::newRow("three lead bytes: the third takes the CR")
        << raw("\x81\xFE\x81\r\n1001\r\n9") << QList<QByteArray>{raw("\x81\xFE\x81\r\n1001"), "9"}
        << QList<QByteArray>{"9"} << QList<QByteArray>{"1001", raw("\x81\xFE\x81")};
    // Read from the left: A, the pair 81 81, B, the pair 81 CR, then LF and 1. The byte before a
    // CR does not settle the matter alone, since it may itself be a second byte.
    QTest::newRow("a character's second byte may look like a lead byte")
        << raw("A\x81\x81" "B\x81\r\n1") << QList<QByteArray>{raw("A\x81\x81" "B\x81\r\n1")}
        << QList<QByteArray>{raw("A\x81\x81" "B\x81\r\n1")} << QList<QByteArray>{"1", raw("A\x81\x81" "B\x81")};
    // Both lie just outside the range of lead bytes, so they take no second byte and the CR LF
    // after them cuts.
    QTest::newRow("0x80 and 0xFF are no lead bytes")
        << raw("\x80\r\n\xFF\r\n1") << QList<QByteArray>{raw("\x80"), raw("\xFF"), "1"}
        << QList<QByteArray>{raw("\x80"), raw("\xFF"), "1"} << QList<QByteArray>{};
    // No byte follows that could complete the pair; the cut must not step past the end of the
    // text.
    QTest::newRow("a lead byte at the very end stands alone")
        << raw("1\r\n\x81") << QList<QByteArray>{"1", raw("\x81")}
        << QList<QByteArray>{"1", raw("\x81")} << QList<QByteArray>{};
    QTest::newRow("the empty text has no element") << QByteArray() << QList<QByteArray>{}
        << QList<QByteArray>{} << QList<QByteArray>{"", "1"};
    QTest::newRow("a line end alone is one empty element") << raw("\r\n") << QList<QByteArray>{""}
        << QList<QByteArray>{} << QList<QByteArray>{"", "\r\n"};
    // clang-format on
}

void TestMemberList::agreesWithTheScan()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<QByteArray>, elements);
    QFETCH(QList<QByteArray>, members);
    QFETCH(QList<QByteArray>, strangers);

    const MemberList list = MemberList::fromText(text.toStdString());

    QCOMPARE(toList(list), elements);
    QCOMPARE(toList(list), toList(splitText(text.toStdString(), crlf)));
    for (const QByteArray &card : members) {
        QVERIFY2(list.contains(card.toStdString()), card.toHex().constData());
        QVERIFY(listedByScan(text.toStdString(), card.toStdString()));
    }
    for (const QByteArray &card : strangers) {
        QVERIFY2(!list.contains(card.toStdString()), card.toHex().constData());
        QVERIFY(!listedByScan(text.toStdString(), card.toStdString()));
    }
}

// Texts drawn from the bytes that decide where an element ends, with many repeats: the
// elements are splitText's, and every element, every piece of the text and a few other
// cards get the scan's answer. Some texts hold no byte above 0x7F, some a few, some many,
// so that runs of sixteen plain bytes and runs broken by lead bytes both occur.
void TestMemberList::agreesWithTheScanOnRandomTexts()
{
    // CR and LF are six of the twelve bytes, so line ends are frequent. The length is given
    // because a string built from the pointer alone would stop at the NUL.
    const std::string plain("\r\n\r\n\r\n"
                            "0120A\0",
                            12); // NUL included
    const std::string high = "\x81\xFE\x80\xFF";
    // The fixed seed, and % instead of a library distribution, give the same texts in each run, so
    // a failing text comes up again.
    std::mt19937 random(20240517);
    for (int round = 0; round < 3000; ++round) {
        const unsigned highPercent = std::array<unsigned, 3>{0, 4, 30}[round % 3];
        std::string text(random() % 120, '\0');
        for (char &byte : text)
            byte = random() % 100 < highPercent ? high[random() % high.size()] : plain[random() % plain.size()];
        const MemberList list = MemberList::fromText(text);
        const std::vector<std::string> elements = splitText(text, crlf);
        QVERIFY2(list == elements, QByteArray::fromStdString(text).toHex().constData());

        std::vector<std::string> cards = elements;
        // A text may have length 0, and the second condition then keeps the % text.size() below
        // from dividing by zero.
        for (int piece = 0; piece < 8 && !text.empty(); ++piece) {
            // The start lies within the text and the length runs from 0 to all that is left: size
            // 10 and start 7 allow lengths 0 to 3.
            const std::size_t start = random() % text.size();
            cards.push_back(text.substr(start, random() % (text.size() - start + 1)));
        }
        cards.insert(cards.end(), {"", "0", "1", "\r", "\x81"});
        for (const std::string &card : cards) {
            if (list.contains(card) != listedByScan(text, card))
                QFAIL(qPrintable(QStringLiteral("text %1, card %2")
                                     .arg(QString::fromLatin1(QByteArray::fromStdString(text).toHex()),
                                          QString::fromLatin1(QByteArray::fromStdString(card).toHex()))));
        }
    }
}

void TestMemberList::manyCardsAreEachFoundAndNothingElse()
{
    std::string text;
    for (int card = 0; card < 200000; ++card)
        text += std::to_string(100000000 + 7 * card) + crlf;
    text += "100000000\r\n"; // the first card again
    const MemberList list = MemberList::fromText(text);

    QCOMPARE(list.size(), std::size_t(200001));
    // The cards are 7 apart, so number + 1 is not one of them: after 100000000 comes 100000007.
    // The largest, 101399993, still fits an int.
    for (int card = 0; card < 200000; ++card) {
        const int number = 100000000 + 7 * card;
        if (!list.contains(std::to_string(number)) || list.contains(std::to_string(number + 1)) ||
            list.contains(std::to_string(number) + "\r"))
            QFAIL(qPrintable(QStringLiteral("card %1").arg(number)));
    }
}

// A large list is indexed by several threads at once, each over its own part of the
// elements: the same cards in every part race for the same slots.
void TestMemberList::aLargeListRepeatedIsFoundWhole()
{
    constexpr int cards = 60000;
    std::string text;
    for (int round = 0; round < 5; ++round) {
        for (int card = 0; card < cards; ++card)
            text += std::to_string(500000000 + 3 * card) + crlf;
    }
    MemberList list = MemberList::fromText(text);
    QCOMPARE(list.size(), std::size_t(5 * cards));
    for (int card = 0; card < cards; ++card) {
        const int number = 500000000 + 3 * card;
        if (!list.contains(std::to_string(number)) || list.contains(std::to_string(number + 1)))
            QFAIL(qPrintable(QStringLiteral("card %1").arg(number)));
    }
    // Cards added one by one after the threads are found too.
    list.push_back("4242");
    QVERIFY(list.contains("4242"));
    QVERIFY(list.contains("500000000"));
}

// The elements as given, and one more at a time, as the tests of other parts fill the list.
void TestMemberList::elementsGivenOneByOne()
{
    // Elements given directly are not cut: the third keeps its CR LF and is found only as a whole.
    MemberList list{"1001", "", "a\r\nb"};
    QVERIFY(list.contains("1001"));
    QVERIFY(list.contains("a\r\nb"));
    QVERIFY(!list.contains("a"));
    QVERIFY(!list.contains(""));
    // The list has already answered lookups by now; cards added afterwards must be found as well.
    for (int card = 0; card < 100; ++card)
        list.push_back(std::to_string(card));
    QCOMPARE(list.size(), std::size_t(103));
    for (int card = 0; card < 100; ++card)
        QVERIFY(list.contains(std::to_string(card)));
    QVERIFY(list.contains("1001"));
    QVERIFY(!list.contains("100"));

    // Taking a member text replaces what was given.
    list.assign("1001\r\n2002");
    QCOMPARE(toList(list), (QList<QByteArray>{"1001", "2002"}));
    // 7 was found before the new text was taken, so the lookup must drop the old elements along
    // with the list.
    QVERIFY(!list.contains("7"));
    list.assign("1001\r\n2002");
    QVERIFY(list.contains("2002"));
}

QTEST_GUILESS_MAIN(TestMemberList)
#include "tst_memberlist.moc"
