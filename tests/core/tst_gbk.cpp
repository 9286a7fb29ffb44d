/*
 * Checks the conversion between QString and GBK bytes in both directions, and the helpers that
 * measure, filter and cut text by its GBK size. Encoding is strict and refuses a text with a
 * character GBK lacks, while decoding goes on past bad bytes and marks them. Lengths and offsets
 * count bytes, not characters.
 */
#include "core/gbk.h"

#include <QtTest>

using namespace raffle;

class TestGbk : public QObject {
    Q_OBJECT
private slots:
    void encodesToGbkBytes_data();
    void encodesToGbkBytes();
    void refusesCharactersWithoutGbkCode_data();
    void refusesCharactersWithoutGbkCode();
    void decodeShowsInvalidBytesWithoutLosingTheRest();
    void encodableOnlyDropsJustTheRefusedCharacters();
    void truncatesAtCharacterBoundary_data();
    void truncatesAtCharacterBoundary();
    void characterLengthSteps();
};

void TestGbk::encodesToGbkBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii") << u"1001"_qs << QByteArray("1001");
    // 确 is C8 B7 and 定 is B6 A8, so byteLength gives 4 for a QString of size 2.
    QTest::newRow("chinese is two bytes each") << QStringLiteral(u"确定") << QByteArray("\xC8\xB7\xB6\xA8");
    QTest::newRow("full-width digit") << QStringLiteral(u"１") << QByteArray("\xA3\xB1");
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("CR LF kept") << u"a\r\nb"_qs << QByteArray("a\r\nb");
}

void TestGbk::encodesToGbkBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    const auto encoded = gbk::encode(text);
    // A failed QVERIFY returns here, before the empty optional would be dereferenced below.
    QVERIFY(encoded.has_value());
    QCOMPARE(QByteArray::fromStdString(*encoded), bytes);
    QCOMPARE(gbk::byteLength(text), bytes.size());
    QCOMPARE(gbk::decode(*encoded), text);
}

void TestGbk::refusesCharactersWithoutGbkCode_data()
{
    QTest::addColumn<QString>("text");
    // The plain "a" in front does not save the text: one character without a code refuses all of
    // it.
    QTest::newRow("emoji") << QString::fromUcs4(U"a\U0001F600");
    QTest::newRow("CJK extension B") << QString::fromUcs4(U"\U00020000");
    // Half of a UTF-16 pair is no character by itself, so there is nothing to encode.
    QTest::newRow("lone surrogate") << QString(QChar(0xD800));
    QTest::newRow("korean") << QStringLiteral(u"한");
}

void TestGbk::refusesCharactersWithoutGbkCode()
{
    QFETCH(QString, text);
    QVERIFY(!gbk::encode(text).has_value());
    QVERIFY(!gbk::canEncode(text));
    // -1 tells a refusal from the empty text, whose length is 0.
    QCOMPARE(gbk::byteLength(text), -1);
}

// The first literal is split after \xFF because "b" is a hexadecimal digit and would otherwise
// become part of the escape.
void TestGbk::decodeShowsInvalidBytesWithoutLosingTheRest()
{
    // 0xFF is no GBK byte at all; a lone lead byte at the end is incomplete.
    // clang-format off
    QCOMPARE(gbk::decode(std::string("a\xFF" "b")), QStringLiteral(u"a\uFFFDb"));
    // clang-format on
    QCOMPARE(gbk::decode(std::string("\xC8\xB7\xB6")), QStringLiteral(u"确\uFFFD"));
}

void TestGbk::encodableOnlyDropsJustTheRefusedCharacters()
{
    // U+94BB and U+77F3 are 钻 and 石. The two refused characters take two UTF-16 units each, and
    // both units have to go, or a lone surrogate would remain.
    const QString mixed = QString::fromUcs4(U"\u94bb\U0001F600\u77f3\U00020000x");
    QCOMPARE(gbk::encodableOnly(mixed), QStringLiteral(u"钻石x"));
    QCOMPARE(gbk::encodableOnly(u"plain"_qs), u"plain"_qs);
}

void TestGbk::truncatesAtCharacterBoundary_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("fits") << QStringLiteral(u"钻石会员") << 12 << QStringLiteral(u"钻石会员");
    // Two characters take 4 bytes; the fifth byte would be half of 会, so the result is one byte
    // shorter than the limit.
    QTest::newRow("odd limit drops the split character") << QStringLiteral(u"钻石会员") << 5 << QStringLiteral(u"钻石");
    // 上网费 takes 6 bytes and "3" the seventh, so "0" no longer fits.
    QTest::newRow("mixed") << QStringLiteral(u"上网费30元") << 7 << QStringLiteral(u"上网费3");
    QTest::newRow("zero") << u"abc"_qs << 0 << QString();
}

void TestGbk::truncatesAtCharacterBoundary()
{
    QFETCH(QString, text);
    QFETCH(int, maxBytes);
    QFETCH(QString, expected);
    QCOMPARE(gbk::truncateToBytes(text, maxBytes), expected);
}

void TestGbk::characterLengthSteps()
{
    // The bytes are "a" at 0, 钻 at 1 and 2, and the lone B6 at 3. The steps 1, 2 and 1 add up to
    // the size 4, so a walk over the text ends exactly at its end and not beyond it.
    const std::string text = "a" + "钻"_gbk + "\xB6";
    QCOMPARE(gbk::characterLength(text, 0), 1);
    QCOMPARE(gbk::characterLength(text, 1), 2);
    QCOMPARE(gbk::characterLength(text, 3), 1); // lead byte with nothing after it
}

QTEST_APPLESS_MAIN(TestGbk)
#include "tst_gbk.moc"
