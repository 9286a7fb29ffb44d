#include "photos/jpegconversion.h"

#include "core/filepath.h"
#include "platform/files.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace raffle {

namespace {

struct ErrorManager {
    jpeg_error_mgr standard;
    std::jmp_buf jump;
};

[[noreturn]] void leaveOnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager *>(info->err)->jump, 1);
}

// Warnings (corrupt-data notes and the like) never reach stderr: failures are silent.
void noMessage(j_common_ptr) {}

quint32 le(const QByteArray &bytes, int at, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | quint8(bytes[at + i]);
    return value;
}

// The picture readers fill the missing rows of a cut-short uncompressed BMP with
// whatever they like and report nothing; such a file is no picture to archive.
bool truncatedBitmap(const QByteArray &file)
{
    constexpr int headersSize = 54;
    if (file.size() < headersSize || !file.startsWith("BM"))
        return false;
    const quint32 offset = le(file, 10, 4);
    const qint64 width = qint32(le(file, 18, 4));
    const qint64 height = qint32(le(file, 22, 4));
    const quint32 bitsPerPixel = le(file, 28, 2);
    const quint32 compression = le(file, 30, 4);
    if (compression != 0 || width <= 0)
        return false; // other layouts are left to the readers
    // Below 2^47 for any header: at most 2^31 pixels of at most 2^16 bits.
    const qint64 rowSize = (width * bitsPerPixel + 31) / 32 * 4;
    const qint64 rows = height < 0 ? -height : height;
    // The rows a header announces may add up to more bytes than 64 bits can count, so
    // they are compared with what the file holds by dividing, never by multiplying.
    const qint64 pixelBytes = file.size() - qint64(offset);
    if (pixelBytes < 0)
        return true;
    return rowSize > 0 && rows > pixelBytes / rowSize;
}

// Kept free of C++ objects with destructors: a libjpeg error leaves by longjmp.
bool compress(const QImage &image, std::FILE *target, bool grayscale, int quality, bool optimise, int smoothing)
{
    jpeg_compress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.standard);
    errors.standard.error_exit = leaveOnError;
    errors.standard.output_message = noMessage;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, target);

    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    info.input_components = grayscale ? 1 : 3;
    info.in_color_space = grayscale ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    info.optimize_coding = optimise ? TRUE : FALSE;
    info.smoothing_factor = smoothing;
    jpeg_set_quality(&info, quality, TRUE);

    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPLE *>(image.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

bool convertToJpeg(const std::filesystem::path &sourcePath, const std::filesystem::path &targetPath, bool grayscale,
                   int quality, bool optimise, int smoothing)
{
    if (sourcePath.empty() || targetPath.empty() || quality < 1 || quality > 100 || smoothing < 0 || smoothing > 100)
        return false;

    QFile sourceFile(qtPath(sourcePath));
    if (!sourceFile.open(QIODevice::ReadOnly))
        return false;
    const QByteArray source = sourceFile.readAll();
    if (truncatedBitmap(source))
        return false;
    QBuffer buffer;
    buffer.setData(source);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QImage decoded = reader.read();
    if (decoded.isNull())
        return false;
    // Rows of exactly the samples libjpeg expects: R, G, B bytes, or one gray byte.
    const QImage samples = decoded.convertToFormat(grayscale ? QImage::Format_Grayscale8 : QImage::Format_RGB888);

    std::FILE *target = platform::openCFile(targetPath, "wb");
    if (!target)
        return false;
    bool written = compress(samples, target, grayscale, quality, optimise, smoothing);
    written = std::fflush(target) == 0 && !std::ferror(target) && written;
    written = std::fclose(target) == 0 && written;
    if (!written) {
        platform::removeFile(targetPath);
    }
    return written;
}

} // namespace raffle
