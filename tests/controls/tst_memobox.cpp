#include "controls/memobox.h"
#include "core/gbk.h"
#include "support/typing.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QTest>

using raffle::MemoBox;
using raffle::testing::typeKeys;

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

const QString emoji = QString::fromUcs4(U"\U0001F600");
const QString rareCjk = QString::fromUcs4(U"\U00020000");

} // namespace

class TestMemoBox : public QObject {
    Q_OBJECT

private slots:
    void lineBreaksComeBackAsCrLf_data();
    void lineBreaksComeBackAsCrLf();
    void enterStartsANewLine();
    void unencodableCharactersAreRefused_data();
    void unencodableCharactersAreRefused();
};

void TestMemoBox::lineBreaksComeBackAsCrLf_data()
{
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QByteArray>("read");

    QTest::newRow("crlf_kept") << QByteArray("1001\r\n1002") << QByteArray("1001\r\n1002");
    QTest::newRow("trailing_crlf_kept") << QByteArray("1001\r\n") << QByteArray("1001\r\n");
    QTest::newRow("empty_lines_kept") << QByteArray("\r\n\r\na") << QByteArray("\r\n\r\na");
    QTest::newRow("lone_lf_becomes_crlf") << QByteArray("a\nb") << QByteArray("a\r\nb");
    QTest::newRow("lone_cr_becomes_crlf") << QByteArray("a\rb") << QByteArray("a\r\nb");
    QTest::newRow("chinese_bytes_exact") << QByteArray("\xb2\xe2\r\n\xca\xd4") << QByteArray("\xb2\xe2\r\n\xca\xd4");
}

void TestMemoBox::lineBreaksComeBackAsCrLf()
{
    QFETCH(QByteArray, written);
    QFETCH(QByteArray, read);
    MemoBox box;

    box.setGbkText(written.toStdString());

    QCOMPARE(QByteArray::fromStdString(box.gbkText()), read);
}

void TestMemoBox::enterStartsANewLine()
{
    MemoBox box;
    typeKeys(&box, u("张三"));
    QTest::keyClick(&box, Qt::Key_Return);
    typeKeys(&box, "b");

    QCOMPARE(box.gbkText(), std::string("\xd5\xc5\xc8\xfd\r\nb"));
}

void TestMemoBox::unencodableCharactersAreRefused_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("expected");

    QTest::newRow("typed_emoji_refused") << "typed" << emoji << "";
    QTest::newRow("typed_rare_cjk_refused") << "typed" << rareCjk << "";
    // clang-format off
    QTest::newRow("paste_keeps_the_rest") << "pasted" << "a" + emoji + u("b\n测") + rareCjk << u("ab\n测");
    // clang-format on
    QTest::newRow("paste_is_not_limited") << "pasted" << QString(5000, u'x') << QString(5000, u'x');
    QTest::newRow("input_method_keeps_the_rest") << "input_method" << u("测") + emoji + u("试") << u("测试");
}

void TestMemoBox::unencodableCharactersAreRefused()
{
    QFETCH(QString, way);
    QFETCH(QString, entered);
    QFETCH(QString, expected);
    MemoBox box;

    if (way == "typed") {
        typeKeys(&box, entered);
    } else if (way == "pasted") {
        QApplication::clipboard()->setText(entered);
        box.paste();
    } else {
        QInputMethodEvent event;
        event.setCommitString(entered);
        QApplication::sendEvent(&box, &event);
    }

    QCOMPARE(box.toPlainText(), expected);
}

QTEST_MAIN(TestMemoBox)
#include "tst_memobox.moc"
