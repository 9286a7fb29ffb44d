/*
 * Checks that raffle::MemoBox, a text box read and written as GBK bytes, gives its text back
 * correctly and looks the same in its two modes: an ordinary document, or a view drawn straight
 * from the bytes. setGbkText() chooses the mode, showsBytes() tells which one holds, and the first
 * edit turns a byte view into a document. The lossless check givesBackWhole() is held against what
 * a document really returns. For the look, one box in each mode gets the same text and the grabbed
 * images must match. Mouse events go to the child widget under a fixed point, keys to the box
 * itself.
 */
#include "controls/memobox.h"
#include "core/gbk.h"
#include "support/typing.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QImage>
#include <QInputMethodEvent>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include <random>

using raffle::MemoBox;
using raffle::testing::typeKeys;

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Both characters lie outside the Basic Multilingual Plane, so each is a surrogate pair in a
// QString and has no two-byte GBK form. A refusal has to remove both halves.
const QString emoji = QString::fromUcs4(U"\U0001F600");
const QString rareCjk = QString::fromUcs4(U"\U00020000");

std::string gbk(const char *utf8)
{
    return raffle::gbk::encodeOrEmpty(QString::fromUtf8(utf8));
}

// Member lines, some with names: "100000 张三\r\n100001\r\n..." without a last line end.
std::string memberLines(int count)
{
    // Every third line, starting with the first, carries a name, so three lines with their ends
    // take 13 + 8 + 8 = 29 bytes. The sizes further down follow from that: 9000 lines make 86,998
    // bytes and 30000 lines make 289,998.
    std::string text;
    for (int line = 0; line < count; ++line) {
        if (line > 0)
            text += "\r\n";
        text += std::to_string(100000 + line);
        if (line % 3 == 0)
            text += gbk(" 张三");
    }
    return text;
}

// One line of about `bytes` bytes: cards separated by commas, some followed by a space, as
// another program may write a card list; no line end.
std::string cardsOnOneLine(std::size_t bytes)
{
    std::string text;
    // The size is tested before a card is added, so the text reaches `bytes` and may pass it by at
    // most 10. It ends in a separator; the first one with a space follows 100000005.
    for (int card = 100000000; text.size() < bytes; ++card)
        text += std::to_string(card) + (card % 7 == 0 ? ", " : ",");
    return text;
}

// A box as the settings panel has it, shown, without the keyboard focus. `large` decides
// whether the text set next is shown from its bytes.
struct ShownBox {
    MemoBox box;
    explicit ShownBox(bool large)
    {
        // With a limit of 1, size alone puts even a short text in the byte view; with the largest
        // size_t, size never does. A long line still does, so a box made with `false` can show
        // bytes, and several tests below rely on that.
        box.setLargeTextSize(large ? 1 : std::size_t(-1));
        // Both kinds of box need this same size: it fixes where lines wrap, and the images and
        // click positions taken from one are compared with or used on the other.
        box.resize(256, 96);
        box.show();
    }
    QImage image() { return box.grab().toImage(); }
    // Looked up by position at each call, because the widget there is the one that must receive
    // mouse and wheel events. A pointer kept across a change of mode could name the wrong widget.
    QWidget *view() { return box.childAt(QPoint(40, 20)); }
};

} // namespace

// Qt Test runs the private slots in the order declared, and runs a test once for each row of the
// slot of the same name ending in _data. Each test builds its own boxes; what they share is the
// application's clipboard, which is set right before each paste.
class TestMemoBox : public QObject {
    Q_OBJECT

private slots:
    void lineBreaksComeBackAsCrLf_data();
    void lineBreaksComeBackAsCrLf();
    void enterStartsANewLine();
    void unencodableCharactersAreRefused_data();
    void unencodableCharactersAreRefused();

    void givesBackWholeAsTheDocumentDoes_data();
    void givesBackWholeAsTheDocumentDoes();
    void givesBackWholeAsTheDocumentDoesOnRandomTexts();
    void aLargeTextIsShownFromItsBytes_data();
    void aLargeTextIsShownFromItsBytes();
    void theBytesShowAsTheDocument_data();
    void theBytesShowAsTheDocument();
    void scrollingLeavesTheBytesAlone();
    void editingBuildsTheDocumentAtTheCaret_data();
    void editingBuildsTheDocumentAtTheCaret();
    void aLongLineShowsAsTheDocumentWrapsIt_data();
    void aLongLineShowsAsTheDocumentWrapsIt();
    void aClickInALongLinePlacesTheCaretAsInTheDocument();
    void aLongLineWrapsAnywhere_data();
    void aLongLineWrapsAnywhere();
};

void TestMemoBox::lineBreaksComeBackAsCrLf_data()
{
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QByteArray>("read");

    QTest::newRow("crlf_kept") << QByteArray("1001\r\n1002") << QByteArray("1001\r\n1002");
    QTest::newRow("trailing_crlf_kept") << QByteArray("1001\r\n") << QByteArray("1001\r\n");
    QTest::newRow("empty_lines_kept") << QByteArray("\r\n\r\na") << QByteArray("\r\n\r\na");
    // A document keeps lines, not the bytes that ended them, so a lone LF or CR can't be told from
    // CR LF when the text is read back.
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

    // 张三 is D5 C5 C8 FD in GBK, and the Return between the names comes back as CR LF, not as the
    // single LF toPlainText() would give.
    QCOMPARE(box.gbkText(), std::string("\xd5\xc5\xc8\xfd\r\nb"));
}

void TestMemoBox::unencodableCharactersAreRefused_data()
{
    // Names the route the text takes into the box. The test treats any value other than "typed"
    // and "pasted" as the input method, so a misspelt one would silently test that route.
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
        // An input method delivers a whole string in one commit, without key presses, so the
        // filter has to work here too: 测, emoji, 试 must leave 测试 and not drop the whole commit.
        event.setCommitString(entered);
        QApplication::sendEvent(&box, &event);
    }

    // toPlainText() separates lines with a single LF, which is why the expected texts hold "\n"
    // and not CR LF.
    QCOMPARE(box.toPlainText(), expected);
}

void TestMemoBox::givesBackWholeAsTheDocumentDoes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("whole");

    const QByteArray plain = QByteArray::fromStdString(memberLines(9000)); // beyond one 64 KiB piece
    // clang-format off
    QTest::newRow("CR LF lines") << QByteArray("1001\r\n1002\r\n") << true;
    QTest::newRow("GBK names") << QByteArray::fromStdString(gbk("张三\r\n李四")) << true;
    // The literal is split so that \0 doesn't take the digits after it into an octal escape, and
    // the length is given because a plain C string would end at the NUL.
    QTest::newRow("NUL and 0x1A") << QByteArray("10\0" "01\r\n\x1A", 9) << true;
    QTest::newRow("a lone LF") << QByteArray("1001\n1002") << false;
    QTest::newRow("a lone CR") << QByteArray("1001\r1002") << false;
    QTest::newRow("a CR at the end") << QByteArray("1001\r") << false;
    // Split after \xFF because a hex escape goes on as long as hex digits follow and would swallow
    // the 2.
    QTest::newRow("a byte that is no GBK") << QByteArray("1000\xFF" "2") << false;
    // CR can't be the second byte of a GBK character, so the lead byte stands alone and is lost,
    // though the line end after it is sound.
    QTest::newRow("a lead byte before CR LF") << QByteArray("1000\x81\r\n2") << false;
    QTest::newRow("a lead byte at the end") << QByteArray("1000\x81") << false;
    QTest::newRow("many pieces") << plain << true;
    // The LF comes after 86,998 bytes, past the first 64 KiB, so a check that stopped at the first
    // piece would miss it.
    QTest::newRow("a lone LF in a later piece") << plain + "\n1" + plain << false;
    QTest::newRow("a byte that is no GBK in a later piece") << plain + "\r\n\xFF" + plain << false;
    // clang-format on
}

void TestMemoBox::givesBackWholeAsTheDocumentDoes()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, whole);
    // The box must hold a real document here, since the byte view would return its bytes unchanged
    // and the comparison would prove nothing. That also needs rows without very long lines.
    ShownBox shown(false);

    shown.box.setGbkText(text.toStdString());

    QCOMPARE(shown.box.gbkText() == text.toStdString(), whole);
    QCOMPARE(MemoBox::givesBackWhole(text.toStdString()), whole);
}

// Texts of GBK characters, plain bytes, line ends and bytes that are no GBK: the rule says
// what the document gives back.
void TestMemoBox::givesBackWholeAsTheDocumentDoesOnRandomTexts()
{
    // Neighbouring pieces can combine: "\r" and "\n" form a CR LF, and "\x81" before "A" forms one
    // valid character, while "\x81" before "1" doesn't. The NUL is built by count because a
    // literal holding only it would give an empty string.
    const std::vector<std::string> pieces{"1",    "A",   "\r\n",    "\r\n",    "\r",   "\n",   std::string(1, '\0'),
                                          "\t",   " ",   gbk("张"), gbk("　"), "\x81", "\xFF", "\xA1\x40",
                                          "\x80", "\x7F"};
    // The fixed seed gives the same 1500 texts in every run, so a failure can be repeated.
    std::mt19937 random(7);
    MemoBox box;
    box.setLargeTextSize(std::size_t(-1));
    for (int round = 0; round < 1500; ++round) {
        std::string text;
        // From 0 to 11 pieces, so the empty text is tried as well.
        for (unsigned count = random() % 12; count > 0; --count)
            text += pieces[random() % pieces.size()];
        box.setGbkText(text);
        // QFAIL leaves the test at the first mismatch. The text is printed in hex because it may
        // hold NULs and bytes that are no characters.
        if (MemoBox::givesBackWhole(text) != (box.gbkText() == text))
            QFAIL(QByteArray::fromStdString(text).toHex().constData());
    }
}

void TestMemoBox::aLargeTextIsShownFromItsBytes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("fromBytes");
    // What gbkText() must return. It differs from `text` where a document was built and changed
    // something: a lone LF becomes CR LF, a byte that is no GBK disappears.
    QTest::addColumn<QByteArray>("given");

    const QByteArray lines = QByteArray::fromStdString(memberLines(30000)); // above 256 KiB
    QTest::newRow("member lines") << lines << true << lines;
    QTest::newRow("with a last line end") << lines + "\r\n" << true << lines + "\r\n";
    QTest::newRow("a lone LF: a document") << lines + "\n1" << false << lines + "\r\n1";
    QTest::newRow("a byte that is no GBK: a document") << lines + "\xFF" << false << lines;
    // The cut falls inside a number: 200000 is 6896 groups of 29 bytes plus 16, which is one line
    // of 13 and three digits. No CR LF or name is split, so only the size decides.
    QTest::newRow("below 256 KiB: a document") << lines.left(200000) << false << lines.left(200000);
    // A document would take a time growing with the square of such a line to lay it out.
    const QByteArray cards = QByteArray::fromStdString(cardsOnOneLine(200 * 1024));
    QTest::newRow("a last line of 5000 bytes")
        << lines + QByteArray(5000, '7') << true << lines + QByteArray(5000, '7');
    // 200 KB is below the 256 KiB limit, so it is the length of the line that brings the byte view
    // here.
    QTest::newRow("one line of 200 KB of cards") << cards << true << cards;
    QTest::newRow("a line of 4097 bytes in a small text")
        << "1001\r\n" + QByteArray(4097, '7') + "\r\n1002" << true << "1001\r\n" + QByteArray(4097, '7') + "\r\n1002";
    // Together with the row before, this pins the limit: a line of 4096 bytes is still a document,
    // one of 4097 is not.
    QTest::newRow("a line of 4096 bytes in a small text: a document")
        << "1001\r\n" + QByteArray(4096, '7') << false << "1001\r\n" + QByteArray(4096, '7');
    QTest::newRow("a long line with a byte that is no GBK: a document") << cards + "\xFF" << false << cards;
}

void TestMemoBox::aLargeTextIsShownFromItsBytes()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, fromBytes);
    QFETCH(QByteArray, given);
    // The size limit is left at its default, unlike in ShownBox, because the default is what these
    // rows test.
    MemoBox box;
    box.resize(256, 96);

    box.setGbkText(text.toStdString());

    QCOMPARE(box.showsBytes(), fromBytes);
    QVERIFY(QByteArray::fromStdString(box.gbkText()) == given);
    // A small text afterwards is a document again.
    box.setGbkText("1001\r\n1002");
    QVERIFY(!box.showsBytes());
    QCOMPARE(box.toPlainText(), QStringLiteral("1001\n1002"));
}

void TestMemoBox::theBytesShowAsTheDocument_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("topLine");

    QTest::newRow("a few lines, no scroll bar") << 3 << 0;
    QTest::newRow("many lines, at the top") << 400 << 0;
    QTest::newRow("many lines, scrolled") << 400 << 57;
    // 10000 is beyond the end on purpose: the scroll bar limits it to its maximum, and the test
    // presses Down at most lines + 2 = 402 times.
    QTest::newRow("many lines, at the bottom") << 400 << 10000;
}

// The same pixels from the bytes as from the document, scroll bar included.
void TestMemoBox::theBytesShowAsTheDocument()
{
    QFETCH(int, lines);
    QFETCH(int, topLine);
    const std::string text = memberLines(lines) + gbk("\r\n一行很长的会员资料一行很长的会员资料一行很长的会员资料");
    ShownBox document(false);
    ShownBox bytes(true);
    document.box.setGbkText(text);
    bytes.box.setGbkText(text);
    QVERIFY(!document.box.showsBytes());
    QVERIFY(bytes.box.showsBytes());

    document.box.verticalScrollBar()->setValue(topLine);
    // The byte view is scrolled with Down, one row a press, to reach the position the document's
    // scroll bar was given directly. Presses past the bottom have no effect.
    for (int line = 0; line < std::min(topLine, lines + 2); ++line)
        QTest::keyClick(&bytes.box, Qt::Key_Down);

    QCoreApplication::processEvents(); // the document's scroll bar shows at its layout
    QCOMPARE(bytes.image(), document.image());
}

void TestMemoBox::scrollingLeavesTheBytesAlone()
{
    ShownBox shown(true);
    const std::string text = memberLines(400);
    shown.box.setGbkText(text);
    const QImage top = shown.image();

    for (const Qt::Key key : {Qt::Key_PageDown, Qt::Key_Down, Qt::Key_End, Qt::Key_Escape, Qt::Key_Shift})
        QTest::keyClick(&shown.box, key);
    QTest::keyClick(&shown.box, Qt::Key_End, Qt::ControlModifier);
    // Proves that the keys did scroll; without it, a view that ignored them all would pass the
    // comparison with `top` at the end.
    QVERIFY(shown.image() != top);
    QTest::mouseClick(shown.view(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    // An angle delta of +120 is one notch of a usual wheel, turned upwards.
    QWheelEvent wheel(QPointF(30, 30), shown.box.mapToGlobal(QPointF(30, 30)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(shown.view(), &wheel);
    // Back to the first row, since the final image is compared with the one taken before any
    // scrolling.
    QTest::keyClick(&shown.box, Qt::Key_Home, Qt::ControlModifier);
    shown.box.clearFocus(); // the caret the click placed shows only with the focus

    QVERIFY(shown.box.showsBytes());
    QCOMPARE(shown.image(), top);
    QVERIFY(shown.box.gbkText() == text);
}

void TestMemoBox::editingBuildsTheDocumentAtTheCaret_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QByteArray>("expected"); // of the first three lines

    // The click lands in line 2 ("100001"), after its second character.
    QTest::newRow("typed") << "typed" << QByteArray::fromStdString(gbk("100000 张三\r\n10x0001\r\n100002"));
    QTest::newRow("deleted") << "deleted" << QByteArray::fromStdString(gbk("100000 张三\r\n10001\r\n100002"));
    QTest::newRow("a new line") << "return" << QByteArray::fromStdString(gbk("100000 张三\r\n10\r\n0001\r\n100002"));
    QTest::newRow("pasted") << "pasted" << QByteArray::fromStdString(gbk("100000 张三\r\n10李0001\r\n100002"));
    QTest::newRow("input method") << "input method"
                                  << QByteArray::fromStdString(gbk("100000 张三\r\n10测0001\r\n100002"));
}

void TestMemoBox::editingBuildsTheDocumentAtTheCaret()
{
    QFETCH(QString, way);
    QFETCH(QByteArray, expected);
    ShownBox shown(true);
    const std::string text = memberLines(400);
    shown.box.setGbkText(text);
    QVERIFY(shown.box.showsBytes());
    // Where the document shows the place after "10" in the second line.
    ShownBox document(false);
    // The second box serves as a ruler: its size and text are the same, so the pixel where it puts
    // the caret is the place to click in the byte view.
    document.box.setGbkText(text);
    QTextCursor place(document.box.document()->findBlockByNumber(1));
    place.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, 2);
    const QRect caret = document.box.cursorRect(place);
    QTest::mouseClick(shown.view(), Qt::LeftButton, Qt::NoModifier, caret.center());

    if (way == "typed") {
        typeKeys(&shown.box, "x");
    } else if (way == "deleted") {
        QTest::keyClick(&shown.box, Qt::Key_Delete);
    } else if (way == "return") {
        QTest::keyClick(&shown.box, Qt::Key_Return);
    } else if (way == "pasted") {
        QApplication::clipboard()->setText(u("李"));
        shown.box.paste();
    } else {
        QInputMethodEvent event;
        event.setCommitString(u("测"));
        QApplication::sendEvent(&shown.box, &event);
    }

    QVERIFY(!shown.box.showsBytes());
    const std::string after = shown.box.gbkText();
    // Everything from the fourth line on must survive the edit untouched. That tail starts at byte
    // 27 of the text; after typing "x" it starts at 28, so the result is split by the tail's
    // length counted from its end, not by a fixed offset.
    const std::string rest = text.substr(text.find("\r\n100003"));
    QCOMPARE(QByteArray::fromStdString(after.substr(0, after.size() - rest.size())), expected);
    QVERIFY(after.substr(after.size() - rest.size()) == rest);
}

void TestMemoBox::aLongLineShowsAsTheDocumentWrapsIt_data()
{
    QTest::addColumn<int>("downs"); // presses of Down in the view; -1 for Ctrl+End

    QTest::newRow("at the top") << 0;
    QTest::newRow("scrolled into the long line") << 57;
    QTest::newRow("at the bottom") << -1;
}

// The long line wraps into rows as the document wraps it, and the view scrolls by those rows.
void TestMemoBox::aLongLineShowsAsTheDocumentWrapsIt()
{
    QFETCH(int, downs);
    // Six lines, the long one fourth, so it is block number 3 below. The short lines around it
    // show that rows are counted correctly across the change.
    const std::string text = memberLines(3) + "\r\n" + cardsOnOneLine(200 * 1024) + "\r\n" + memberLines(2);
    ShownBox bytes(false);
    bytes.box.setGbkText(text);
    QVERIFY(bytes.box.showsBytes());
    ShownBox document(false);
    document.box.setGbkText(text);
    // This box too starts out showing bytes, because of the long line. Typing and deleting one
    // character leaves the text as it was but the box in document mode, which it keeps until a
    // text is set again.
    typeKeys(&document.box, "x"); // the first edit builds the document
    QTest::keyClick(&document.box, Qt::Key_Backspace);
    QFocusEvent away(QEvent::FocusOut); // the edit showed the caret, as typing does
    QApplication::sendEvent(&document.box, &away);
    QVERIFY(!document.box.showsBytes());
    QVERIFY(document.box.gbkText() == text);

    QCoreApplication::processEvents(); // the document's scroll bar follows its layout
    QScrollBar *scrolled = document.box.verticalScrollBar();
    if (downs < 0) {
        scrolled->setValue(scrolled->maximum());
        QTest::keyClick(&bytes.box, Qt::Key_End, Qt::ControlModifier);
    } else {
        // QPlainTextEdit's scroll bar counts wrapped rows, so a value of 57 matches 57 presses of
        // Down. Only three rows of short lines come first, so this lands inside the long line.
        scrolled->setValue(downs);
        for (int press = 0; press < downs; ++press)
            QTest::keyClick(&bytes.box, Qt::Key_Down);
    }
    QCoreApplication::processEvents();

    // The scroll bar spans the rows the lines wrap into, the long line's thousands among them,
    // not the six lines: whatever the font, the range and the page make every row of the
    // document's layout.
    int rows = 0;
    for (QTextBlock line = document.box.document()->firstBlock(); line.isValid(); line = line.next())
        rows += line.layout()->lineCount();
    // Some 204,800 characters stay below 1000 rows only if a row held over 200 of them, which a
    // box 256 pixels wide doesn't at ordinary font sizes.
    QVERIFY(document.box.document()->findBlockByNumber(3).layout()->lineCount() > 1000);
    // The maximum is the first visible row at the bottom, so adding the rows of one page gives the
    // total.
    QCOMPARE(scrolled->maximum() + scrolled->pageStep(), rows);
    QVERIFY(bytes.box.showsBytes());
    QCOMPARE(bytes.image(), document.image());
    QVERIFY(bytes.box.gbkText() == text);
}

void TestMemoBox::aClickInALongLinePlacesTheCaretAsInTheDocument()
{
    const std::string text = cardsOnOneLine(200 * 1024);
    ShownBox shown(false);
    shown.box.setGbkText(text);
    QVERIFY(shown.box.showsBytes());
    // Where the document shows the fourth character of the line's third row.
    ShownBox document(false);
    document.box.setGbkText(text);
    typeKeys(&document.box, "x");
    QTest::keyClick(&document.box, Qt::Key_Backspace);
    QCoreApplication::processEvents(); // the scroll bar shows, the line wraps again
    const QTextBlock line = document.box.document()->firstBlock();
    QVERIFY(line.layout()->lineCount() > 3);
    // textStart() counts from the start of the line, so adding 3 puts the caret just before the
    // fourth character of the third row.
    const int column = line.layout()->lineAt(2).textStart() + 3;
    QTextCursor place(line);
    // setPosition() takes a position in the whole document. The column can be used as it is only
    // because this line is the first block, which starts at 0.
    place.setPosition(column);
    QTest::mouseClick(shown.view(), Qt::LeftButton, Qt::NoModifier, document.box.cursorRect(place).center());

    typeKeys(&shown.box, "x");

    QVERIFY(!shown.box.showsBytes());
    // The caret is counted in QString characters but the text is cut in bytes, so the part before
    // it is measured in GBK. For these digits and commas the two numbers are equal.
    const std::size_t bytesBefore = std::size_t(raffle::gbk::byteLength(line.text().left(column)));
    QVERIFY(shown.box.gbkText() == text.substr(0, bytesBefore) + "x" + text.substr(bytesBefore));
}

void TestMemoBox::aLongLineWrapsAnywhere_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<bool>("anywhere");

    const QString cards = raffle::gbk::decode(cardsOnOneLine(200 * 1024));
    QTest::newRow("a text set with a long line") << "set" << cards << true;
    QTest::newRow("a long line pasted") << "pasted" << cards << true;
    QTest::newRow("short lines keep their words whole") << "set" << u("100000 张三\n100001") << false;
}

// Laying out a line wrapped at word boundaries takes a time growing with the square of its
// longest word; wrapped anywhere, with its length. A card list has no word boundaries.
void TestMemoBox::aLongLineWrapsAnywhere()
{
    QFETCH(QString, way);
    QFETCH(QString, entered);
    QFETCH(bool, anywhere);
    ShownBox shown(false);

    if (way == "set") {
        shown.box.setGbkText(raffle::gbk::encodeOrEmpty(entered));
    } else {
        QApplication::clipboard()->setText(entered);
        shown.box.paste();
    }

    // A text set with a long line is still shown from its bytes at this point, and the mode must
    // already be right, so that the document built by a later edit is laid out with it.
    QCOMPARE(shown.box.wordWrapMode(),
             anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Wrapping at the width of the box must stay on; only the places where a line may break
    // change.
    QCOMPARE(shown.box.lineWrapMode(), QPlainTextEdit::WidgetWidth);
}

// Supplies main() with a QApplication, which the widgets and the clipboard need. The include after
// it brings in the meta-object code for a Q_OBJECT class declared in a source file.
QTEST_MAIN(TestMemoBox)
#include "tst_memobox.moc"
