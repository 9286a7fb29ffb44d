/*
 * Checks how GBK text becomes numbers: full-width forms turn into ASCII, a decimal is read from
 * the front of the text, and a double is cut to a 32-bit int. Bad text gives no error: reading
 * stops at the first character that does not fit, and 0 stands for no number. Values too large for
 * an int wrap to their low 32 bits, whereas decimals run to infinity or zero.
 */
#include "core/gbk.h"
#include "core/numbers.h"

#include <QtTest>

#include <limits>

using namespace raffle;

class TestNumbers : public QObject {
    Q_OBJECT
private slots:
    void readsTextAsNumber_data();
    void readsTextAsNumber();
    void decimalsOutOfRangeOverflowOrUnderflow_data();
    void decimalsOutOfRangeOverflowOrUnderflow();
    void fullWidthFormsBecomeAscii_data();
    void fullWidthFormsBecomeAscii();
    void truncationKeepsLow32Bits_data();
    void truncationKeepsLow32Bits();
};

void TestNumbers::readsTextAsNumber_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("decimal") << QByteArray("1.9") << 1;
    QTest::newRow("negative truncates toward zero") << QByteArray("-2.5") << -2;
    QTest::newRow("letters only") << QByteArray("abc") << 0;
    QTest::newRow("empty") << QByteArray() << 0;
    // A3 B1 and A3 B0 are the full-width digits 1 and 0.
    QTest::newRow("full-width one zero") << QByteArray("\xA3\xB1\xA3\xB0") << 10;
    // clang-format off
    QTest::newRow("full-width space and minus") << QByteArray("\xA1\xA1\xA3\xAD" "7") << -7;
    // clang-format on
    QTest::newRow("leading blanks") << QByteArray(" \t 42") << 42;
    QTest::newRow("stops at first misfit") << QByteArray("12abc") << 12;
    QTest::newRow("plus sign") << QByteArray("+8") << 8;
    QTest::newRow("lone minus") << QByteArray("-") << 0;
    QTest::newRow("exponent") << QByteArray("1.5e3") << 1500;
    // An "e" counts only with digits after it, so the number ends at 3 and the rest is a misfit.
    QTest::newRow("exponent without digits is not read") << QByteArray("3e") << 3;
    QTest::newRow("point only") << QByteArray(".") << 0;
    QTest::newRow("leading point") << QByteArray(".9") << 0;
    // Reading stops at "x", which leaves the 0 in front of it.
    QTest::newRow("no hexadecimal") << QByteArray("0x10") << 0;
    QTest::newRow("no infinity word") << QByteArray("inf") << 0;
    // 99999999999 is 23 * 2^32 + 1215752191, and the remainder is what stays.
    QTest::newRow("eleven nines wrap to low 32 bits") << QByteArray("99999999999") << 1215752191;
    // 2^31 has only the top bit of the 32 set, which reads as -2^31. The expected value is written
    // as a difference because 2147483648 itself does not fit an int.
    QTest::newRow("2^31 wraps negative") << QByteArray("2147483648") << int(-2147483647 - 1);
    // The value is beyond the range of double, and infinity has no low 32 bits to keep, so 0 is
    // expected.
    QTest::newRow("overflowing exponent") << QByteArray("1e999") << 0;
    QTest::newRow("underflowing exponent") << QByteArray("1e-999") << 0;
    // clang-format off
    QTest::newRow("chinese in front") << QByteArray("\xB8\xF6" "5") << 0;
    // clang-format on
}

void TestNumbers::readsTextAsNumber()
{
    QFETCH(QByteArray, text);
    QFETCH(int, expected);
    QCOMPARE(readNumber(text.toStdString()), expected);
}

void TestNumbers::decimalsOutOfRangeOverflowOrUnderflow_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("expected");

    // A double ends near 1.8e308 and its smallest positive value is near 4.9e-324, so 400 digits
    // on either side of the point go past both limits.
    const QByteArray zeros(400, '0');
    const double infinity = std::numeric_limits<double>::infinity();
    QTest::newRow("too many digits overflow") << QByteArray(400, '9') << infinity;
    // The digits and the exponent count together: 0.001e999 is 1e996, still far too large.
    QTest::newRow("a huge exponent overflows") << QByteArray("0.001e999") << infinity;
    QTest::newRow("a fraction too small underflows to zero") << "0." + zeros + "1" << 0.0;
    QTest::newRow("a negative exponent too small underflows") << QByteArray("1000e-999") << 0.0;
    // Leading zeros add nothing to the size and must not hide the 1 behind them: the value is
    // 1e999.
    QTest::newRow("leading zeros before a huge exponent") << zeros + "1e999" << infinity;
}

void TestNumbers::decimalsOutOfRangeOverflowOrUnderflow()
{
    QFETCH(QByteArray, text);
    QFETCH(double, expected);
    QCOMPARE(readDecimal(text.toStdString()), expected);
    // Each row runs again with a minus sign. Overflow then gives minus infinity, and the zero rows
    // expect -0.0, which compares equal to 0.0.
    QCOMPARE(readDecimal(("-" + text).toStdString()), -expected);
}

void TestNumbers::fullWidthFormsBecomeAscii_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    // In the A3 row the second byte is the ASCII code plus 0x80: A1 gives 21, which is "!", and FE
    // in the next row gives 7E, which is "~".
    QTest::newRow("first full-width form") << QByteArray("\xA3\xA1") << QByteArray("!");
    QTest::newRow("last full-width form") << QByteArray("\xA3\xFE") << QByteArray("~");
    QTest::newRow("ideographic space") << QByteArray("\xA1\xA1") << QByteArray(" ");
    QTest::newRow("wave dash") << QByteArray("\xA1\xAB") << QByteArray("~");
    // Two different characters both become "*", so the conversion cannot be undone.
    QTest::newRow("asterisks") << QByteArray("\xA1\xEE\xA1\xEF") << QByteArray("**");
    QTest::newRow("other characters pass") << QByteArray("\xC8\xB7x") << QByteArray("\xC8\xB7x");
    // A trail byte that looks like a full-width lead must not start a character.
    QTest::newRow("character boundaries") << QByteArray("\xB0\xA3\xB1") << QByteArray("\xB0\xA3\xB1");
}

void TestNumbers::fullWidthFormsBecomeAscii()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(QByteArray::fromStdString(fullWidthToAscii(text.toStdString())), expected);
}

void TestNumbers::truncationKeepsLow32Bits_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("positive fraction") << 200.9 << 200;
    QTest::newRow("negative fraction") << -0.5 << 0;
    // 4294967301 is 2^32 + 5, so dropping the multiple of 2^32 leaves 5.
    QTest::newRow("2^32 + 5") << 4294967301.0 << 5;
    QTest::newRow("-(2^32) - 1") << -4294967297.0 << -1;
    // Casting NaN to an int is undefined in C++, so it needs a result of its own, 0.
    QTest::newRow("nan") << std::nan("") << 0;
}

void TestNumbers::truncationKeepsLow32Bits()
{
    QFETCH(double, value);
    QFETCH(int, expected);
    QCOMPARE(truncateToInt32(value), expected);
}

QTEST_APPLESS_MAIN(TestNumbers)
#include "tst_numbers.moc"
