/*
 * Serialises a picture into BMP bytes in memory. The buffer is sized and zeroed up front, then
 * headers and pixels go in at fixed offsets, with put16 and put32 writing little-endian whatever
 * the host's byte order.
 */
#include "photos/bitmapfile.h"

#include <QImage>

#include <cstdint>

namespace raffle {

namespace {

constexpr int fileHeaderSize = 14;
constexpr int infoHeaderSize = 40;
constexpr int pixelOffset = fileHeaderSize + infoHeaderSize;

void put16(char *at, std::uint16_t value)
{
    at[0] = char(value & 0xFF);
    at[1] = char(value >> 8);
}

void put32(char *at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = char((value >> (8 * i)) & 0xFF);
}

} // namespace

QByteArray bitmapFile(const QImage &image)
{
    if (image.isNull())
        return {};
    // Gives one 32-bit QRgb per pixel, which the cast in the row loop relies on.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const int width = rgb.width();
    const int height = rgb.height();
    // Rounds up to a multiple of 4: width 5 needs 15 bytes, and (15 + 3) / 4 * 4 = 16.
    const int rowSize = (width * 3 + 3) / 4 * 4;
    const std::uint32_t imageSize = std::uint32_t(rowSize) * std::uint32_t(height);

    // Zero-filled, so the reserved words, the unused header fields and the row padding
    // need no writing.
    QByteArray bytes(qsizetype(pixelOffset + imageSize), '\0');
    char *out = bytes.data();
    out[0] = 'B';
    out[1] = 'M';
    put32(out + 2, std::uint32_t(bytes.size()));
    put32(out + 10, pixelOffset);
    char *info = out + fileHeaderSize;
    put32(info + 0, infoHeaderSize);
    put32(info + 4, std::uint32_t(width));
    put32(info + 8, std::uint32_t(height));
    put16(info + 12, 1);
    put16(info + 14, 24);
    put32(info + 20, imageSize);

    char *row = out + pixelOffset;
    // The output moves on by rowSize rather than by the bytes written, which skips the padding.
    for (int y = height - 1; y >= 0; --y, row += rowSize) {
        const auto *pixels = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        char *at = row;
        for (int x = 0; x < width; ++x) {
            *at++ = char(qBlue(pixels[x]));
            *at++ = char(qGreen(pixels[x]));
            *at++ = char(qRed(pixels[x]));
        }
    }
    return bytes;
}

} // namespace raffle
