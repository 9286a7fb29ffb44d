// Foreign bytes through the routines that read them: GBK text from files and edit boxes,
// splitting texts, the daily record, numbers typed as quantities, and bitmap files handed
// to the JPEG conversion. The first byte of an input picks the routine, the rest is its
// input. Besides what the sanitizers catch, each routine is held to a rule that a wrong
// answer breaks; a broken rule aborts with the rule's name.
#include "core/filepath.h"
#include "core/gbk.h"
#include "core/numbers.h"
#include "model/filetext.h"
#include "model/memberfiles.h"
#include "model/memberlist.h"
#include "photos/bitmapfile.h"
#include "photos/jpegconversion.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <locale.h>

using namespace raffle;

namespace {

void require(bool rule, const char *name)
{
    if (!rule) {
        std::fprintf(stderr, "fuzz rule broken: %s\n", name);
        std::abort();
    }
}

// Hands out the input piece by piece; a piece past the end is empty.
class Input {
public:
    Input(const std::uint8_t *data, std::size_t size) : m_data(reinterpret_cast<const char *>(data)), m_size(size) {}

    std::uint8_t byte() { return m_pos < m_size ? std::uint8_t(m_data[m_pos++]) : 0; }
    std::uint32_t word()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= std::uint32_t(byte()) << (8 * i);
        return value;
    }
    // A piece of up to 255 bytes, its length given by the byte in front.
    std::string piece()
    {
        const std::size_t wanted = byte();
        const std::size_t length = std::min(wanted, m_size - m_pos);
        std::string text(m_data + m_pos, length);
        m_pos += length;
        return text;
    }
    std::string rest()
    {
        std::string text(m_data + m_pos, m_size - m_pos);
        m_pos = m_size;
        return text;
    }

private:
    const char *m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

void gbkText(Input &in)
{
    const std::string bytes = in.rest();
    for (std::size_t pos = 0; pos < bytes.size(); ++pos) {
        const int length = gbk::characterLength(bytes, pos);
        require(length == 1 || (length == 2 && pos + 1 < bytes.size()), "a character lies inside the text");
    }
    const QString text = gbk::decode(bytes);
    require(text.size() <= qsizetype(bytes.size()), "decoding gives at most one character a byte");
    if (!text.contains(QChar::ReplacementCharacter)) {
        const auto again = gbk::encode(text);
        require(again && *again == bytes, "valid GBK encodes back to the same bytes");
    }
    require(!gbk::decodeLines(bytes).contains(QLatin1Char('\r')), "decoded lines hold no CR");

    const QString kept = gbk::encodableOnly(text);
    require(gbk::canEncode(kept), "what encodableOnly keeps can be encoded");
    const int length = gbk::byteLength(kept);
    for (int limit : {0, 1, 2, 3, length / 2, length - 1, length}) {
        const QString cut = gbk::truncateToBytes(kept, limit);
        require(kept.startsWith(cut), "a cut text is a prefix");
        require(gbk::byteLength(cut) <= std::max(limit, 0), "a cut text fits its byte limit");
    }
    require(gbk::truncateToBytes(kept, length) == kept, "a text fits its own length");
}

void textSplitting(Input &in)
{
    const std::string separator = in.piece();
    const std::string text = in.rest();

    const std::vector<std::string> parts = splitText(text, separator);
    require(parts.empty() == text.empty(), "only the empty text splits into nothing");
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i)
        joined += (i ? separator : std::string()) + parts[i];
    require(joined == text || joined + separator == text, "the parts and separators make up the text");

    // The member list cuts a member text as splitText cuts it at CR LF, and finds each
    // non-empty element.
    const MemberList members = MemberList::fromText(text);
    require(members == splitText(text, "\r\n"), "the member list's elements are splitText's");
    for (const std::string_view element : members)
        require(element.empty() || members.contains(element), "the member list finds each element");
}

void dailyRecord(Input &in)
{
    const std::string card = in.piece();
    const std::string before = in.piece();
    const std::string after = in.rest();
    ProgramState state;

    state.todayRecord = after;
    const bool taken = hasTakenPartToday(state, card);
    // Records end at CR LF, a bare LF or a bare CR, so no record holds either byte.
    if (card.empty() || card.find_first_of("\r\n") != std::string::npos)
        require(!taken, "no record is empty or holds CR or LF");
    else {
        state.todayRecord = before + "\r\n" + card + "\r\n" + after;
        require(hasTakenPartToday(state, card), "a record between two line ends is found");
        state.todayRecord = card + "\r\n" + after;
        require(hasTakenPartToday(state, card), "the first record is found");
        state.todayRecord = before + "\r\n" + card;
        require(hasTakenPartToday(state, card), "the last record is found without a line end");
    }
}

// The C library's reading of the same literal, when the text starts with one that both
// readers agree is a decimal literal.
bool readsAsDecimalLiteral(const std::string &ascii)
{
    std::size_t i = 0;
    while (i < ascii.size() && std::strchr(" \t\n\v\f\r", ascii[i]) && ascii[i] != '\0')
        ++i;
    if (i < ascii.size() && (ascii[i] == '+' || ascii[i] == '-'))
        ++i;
    if (i + 1 < ascii.size() && ascii[i] == '0' && (ascii[i + 1] == 'x' || ascii[i + 1] == 'X'))
        return false; // strtod reads hexadecimal, the program does not
    return i < ascii.size() &&
           (std::isdigit(static_cast<unsigned char>(ascii[i])) ||
            (ascii[i] == '.' && i + 1 < ascii.size() && std::isdigit(static_cast<unsigned char>(ascii[i + 1]))));
}

void numbers(Input &in)
{
    const std::string text = in.rest();
    const std::string ascii = fullWidthToAscii(text);
    require(ascii.size() <= text.size(), "full-width forms only shrink");
    const double value = readDecimal(text);
    require(!std::isnan(value), "a number read is never NaN");
    require(readNumber(text) == truncateToInt32(value), "readNumber truncates readDecimal");
    if (readsAsDecimalLiteral(ascii)) {
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        const double expected = strtod_l(ascii.c_str(), nullptr, cLocale);
        require(value == expected && std::signbit(value) == std::signbit(expected),
                "a decimal literal reads as the C library reads it");
    }
}

struct Files {
    QTemporaryDir folder;
    std::filesystem::path source = pathFromQt(folder.filePath(QStringLiteral("source.bmp")));
    std::filesystem::path target = pathFromQt(folder.filePath(QStringLiteral("target.jpg")));
};

Files &files()
{
    static Files files;
    return files;
}

void convert(const QByteArray &source)
{
    QFile file(qtPath(files().source));
    require(file.open(QIODevice::WriteOnly) && file.write(source) == source.size(), "the source file is written");
    file.close();
    QFile::remove(qtPath(files().target));
    if (convertToJpeg(files().source, files().target, source.size() % 2 == 1, 75, true, 0)) {
        QFile jpeg(qtPath(files().target));
        require(jpeg.open(QIODevice::ReadOnly), "a converted picture is kept");
        const QByteArray bytes = jpeg.readAll();
        require(bytes.startsWith("\xFF\xD8") && bytes.endsWith("\xFF\xD9"), "a converted picture is a whole JPEG");
    } else {
        require(!QFile::exists(qtPath(files().target)), "a failed conversion leaves no file");
    }
}

void bitmapHeader(Input &in)
{
    // A 40-byte information header with fields from the input, then the rest as pixels.
    QByteArray bmp(54, '\0');
    auto put = [&bmp](int at, std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bmp[at + i] = char((value >> (8 * i)) & 0xFF);
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put(10, in.byte() < 200 ? 54 : in.word(), 4); // pixel data offset
    put(14, 40, 4);
    put(18, in.word(), 4); // width
    put(22, in.word(), 4); // height
    put(26, 1, 2);
    put(28, in.byte() < 128 ? (in.byte() % 4 + 1) * 8 : in.word(), 2); // bits a pixel
    put(30, in.byte() < 200 ? 0 : in.word(), 4);                       // compression
    put(2, std::uint32_t(bmp.size()), 4);
    const std::string pixels = in.rest();
    bmp.append(pixels.data(), qsizetype(pixels.size()));
    convert(bmp);
}

void bitmapRoundTrip(Input &in)
{
    const int width = in.byte() % 32 + 1;
    const int height = in.byte() % 32 + 1;
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, in.word());
    const QByteArray bmp = bitmapFile(image);
    const int rowSize = (width * 3 + 3) / 4 * 4;
    require(bmp.size() == 54 + rowSize * height, "a bitmap holds its rows and headers");
    QFile::remove(qtPath(files().target));
    QFile file(qtPath(files().source));
    require(file.open(QIODevice::WriteOnly) && file.write(bmp) == bmp.size(), "the source file is written");
    file.close();
    require(convertToJpeg(files().source, files().target, false, 75, true, 0), "our own bitmaps always convert");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The image readers are plugins, found through the application object.
    static QCoreApplication application(*argc, *argv);
    // The readers' notes on damaged files are what fuzzing makes by the thousand.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    // Keeps each run quick; the readers refuse anything larger.
    QImageReader::setAllocationLimit(16);
    require(files().folder.isValid(), "a temporary folder exists");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Input in(data, size);
    switch (in.byte() % 7) {
    case 0:
        gbkText(in);
        break;
    case 1:
        textSplitting(in);
        break;
    case 2:
        dailyRecord(in);
        break;
    case 3:
        numbers(in);
        break;
    case 4:
        convert(QByteArray::fromStdString(in.rest()));
        break;
    case 5:
        bitmapHeader(in);
        break;
    case 6:
        bitmapRoundTrip(in);
        break;
    }
    return 0;
}
