#pragma once

#include <QByteArray>

class QImage;

namespace raffle {

// A complete 24-bit BMP file image of `image`: the 14-byte file header ("BM", file
// length, two zero reserved words, pixel data at 54), the 40-byte information header
// (width, positive height so rows run bottom-up, 1 plane, 24 bits, no compression, the
// pixel data size, resolution and colour counts 0), then the rows bottom first in
// blue-green-red order, each padded with zeros to a multiple of 4 bytes. Alpha is
// dropped. A null image gives empty bytes.
QByteArray bitmapFile(const QImage &image);

} // namespace raffle
