#include "model/rotation.h"

#include "platform/memory.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <numbers>
#include <vector>

namespace raffle {

namespace {

constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;

// sin and cos of every whole degree, each derived from one angle of 0..45 so that
// mirrored angles (theta and 180 - theta, theta and 90 - theta) get bit-identical
// values: the turned picture of mirrored angles then has exactly the same size, which
// the move rule's "place unchanged" case relies on.
const std::array<TurnRatios, 360> &sinCosTable()
{
    static const std::array<TurnRatios, 360> table = [] {
        std::array<TurnRatios, 360> t{};
        auto firstOctant = [](int degrees) {
            // Values that are exact in binary are given exactly.
            if (degrees == 0)
                return TurnRatios{0.0, 1.0};
            if (degrees == 30)
                return TurnRatios{0.5, std::cos(30.0 * std::numbers::pi / 180.0)};
            if (degrees == 45)
                return TurnRatios{std::numbers::sqrt2 / 2, std::numbers::sqrt2 / 2};
            const double radians = degrees * std::numbers::pi / 180.0;
            return TurnRatios{std::sin(radians), std::cos(radians)};
        };
        for (int a = 0; a < 360; ++a) {
            const int quadrant = a / 90;
            const int r = a % 90;
            TurnRatios q = r <= 45 ? firstOctant(r) : TurnRatios{firstOctant(90 - r).cos, firstOctant(90 - r).sin};
            switch (quadrant) {
            case 0:
                t[a] = q;
                break;
            case 1:
                t[a] = {q.cos, -q.sin};
                break;
            case 2:
                t[a] = {-q.sin, -q.cos};
                break;
            default:
                t[a] = {-q.cos, q.sin};
                break;
            }
        }
        return t;
    }();
    return table;
}

// Pixel memory for turned pictures. A spin draws a new picture of a slightly different
// size every few milliseconds; with plain heap blocks of that size (about 240 KB for
// the pointer at 45 degrees) the allocator hands the memory back to the system at every
// free and faults it in again at every allocation, which costs more than the turning
// itself. Blocks come from here instead and return here when the last QImage sharing
// them is gone, so copies of a drawn picture stay valid for as long as they are held.
class PixelBlocks {
public:
    static PixelBlocks &instance()
    {
        // Never destroyed: pictures may outlive every other static.
        static PixelBlocks *blocks = new PixelBlocks;
        return *blocks;
    }

    QImage newImage(int width, int height)
    {
        const qsizetype stride = qsizetype(width) * 4;
        const std::size_t bytes = std::size_t(stride) * height;
        Header *block = take(bytes);
        return QImage(block->pixels(), width, height, stride, kFormat, &PixelBlocks::release, block);
    }

private:
    struct alignas(64) Header {
        std::size_t capacity;
        uchar *pixels() { return reinterpret_cast<uchar *>(this + 1); }
    };

    // A handful covers the drawn pictures of the few rotating objects plus copies in
    // flight; more than that are freed.
    static constexpr std::size_t kKept = 8;
    static constexpr std::size_t kGranule = 64 * 1024;

    Header *take(std::size_t bytes)
    {
        {
            const std::lock_guard lock(m_mutex);
            for (auto it = m_free.begin(); it != m_free.end(); ++it) {
                if ((*it)->capacity >= bytes) {
                    Header *block = *it;
                    m_free.erase(it);
                    return block;
                }
            }
        }
        const std::size_t capacity = (bytes + kGranule - 1) / kGranule * kGranule;
        void *memory = platform::allocateAligned(alignof(Header), sizeof(Header) + capacity);
        if (!memory)
            throw std::bad_alloc();
        return new (memory) Header{capacity};
    }

    static void release(void *info)
    {
        auto *block = static_cast<Header *>(info);
        PixelBlocks &blocks = instance();
        {
            const std::lock_guard lock(blocks.m_mutex);
            if (blocks.m_free.size() < kKept) {
                blocks.m_free.push_back(block);
                return;
            }
        }
        platform::freeAligned(block);
    }

    std::mutex m_mutex;
    std::vector<Header *> m_free;
};

QImage newImage(int width, int height)
{
    return PixelBlocks::instance().newImage(width, height);
}

// The turned rectangle's bounding box for an angle that is not a multiple of 90.
struct Frame {
    double sin = 0;
    double cos = 1;
    double minX = 0;
    double minY = 0;
    int width = 0;
    int height = 0;
};

Frame frameFor(QSize source, int angle)
{
    const TurnRatios sc = sinCosTable()[angle];
    const double w = source.width();
    const double h = source.height();
    const std::array<double, 4> xs{0.0, w * sc.cos, -h * sc.sin, w * sc.cos - h * sc.sin};
    const std::array<double, 4> ys{0.0, w * sc.sin, h * sc.cos, w * sc.sin + h * sc.cos};
    const auto [minX, maxX] = std::minmax_element(xs.begin(), xs.end());
    const auto [minY, maxY] = std::minmax_element(ys.begin(), ys.end());
    return {sc.sin,
            sc.cos,
            *minX,
            *minY,
            static_cast<int>(std::ceil(*maxX - *minX)),
            static_cast<int>(std::ceil(*maxY - *minY))};
}

// Narrows [xLo, xHi] to the x for which a * x + b lies in (lo, hi); `inverse` is 1 / a,
// never infinite here. Division per row would cost more than the pixels of a narrow row.
void narrowTo(double inverse, double b, double lo, double hi, double &xLo, double &xHi)
{
    double from = (lo - b) * inverse;
    double to = (hi - b) * inverse;
    if (from > to)
        std::swap(from, to);
    xLo = std::max(xLo, from);
    xHi = std::min(xHi, to);
}

QImage quarterTurn(const QImage &src, int angle)
{
    const int w = src.width();
    const int h = src.height();
    QImage out = angle == 180 ? newImage(w, h) : newImage(h, w);
    const uchar *srcBits = src.constBits();
    const qsizetype srcStride = src.bytesPerLine();
    uchar *outBits = out.bits();
    const qsizetype outStride = out.bytesPerLine();
    auto outRow = [&](int j) { return reinterpret_cast<QRgb *>(outBits + j * outStride); };
    for (int sy = 0; sy < h; ++sy) {
        const auto *in = reinterpret_cast<const QRgb *>(srcBits + sy * srcStride);
        if (angle == 90) { // source (sx, sy) -> (h - 1 - sy, sx)
            for (int sx = 0; sx < w; ++sx)
                outRow(sx)[h - 1 - sy] = in[sx];
        } else if (angle == 180) { // -> (w - 1 - sx, h - 1 - sy)
            QRgb *out = outRow(h - 1 - sy);
            for (int sx = 0; sx < w; ++sx)
                out[w - 1 - sx] = in[sx];
        } else { // 270: -> (sy, w - 1 - sx)
            for (int sx = 0; sx < w; ++sx)
                outRow(w - 1 - sx)[sy] = in[sx];
        }
    }
    return out;
}

} // namespace

TurnRatios turnRatios(int angle)
{
    return sinCosTable()[normalisedAngle(angle)];
}

QSize rotatedSize(QSize source, int angle)
{
    angle = normalisedAngle(angle);
    if (angle % 180 == 0)
        return source;
    if (angle % 90 == 0)
        return source.transposed();
    const Frame f = frameFor(source, angle);
    return {f.width, f.height};
}

QRect inkBox(const QImage &picture)
{
    const QImage src = picture.format() == kFormat ? picture : picture.convertToFormat(kFormat);
    int left = src.width(), right = -1, top = src.height(), bottom = -1;
    for (int y = 0; y < src.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            if (row[x] == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

QImage rotatedPicture(const QImage &source, int angle)
{
    return rotatedPicture(source, angle, source.rect());
}

QImage rotatedPicture(const QImage &source, int angle, const QRect &ink)
{
    angle = normalisedAngle(angle);
    const QImage src = source.format() == kFormat ? source : source.convertToFormat(kFormat);
    if (src.isNull() || angle == 0)
        return src;
    if (angle % 90 == 0)
        return quarterTurn(src, angle);

    const Frame f = frameFor(src.size(), angle);
    QImage out = newImage(f.width, f.height);
    uchar *outBits = out.bits();
    const qsizetype outStride = out.bytesPerLine();
    // One clear of the whole picture costs less than clearing around the run row by row.
    std::memset(outBits, 0, static_cast<size_t>(outStride) * f.height);
    const QRect inked = ink & src.rect();
    if (inked.isEmpty())
        return out;

    const uchar *srcBits = src.constBits();
    const qsizetype srcStride = src.bytesPerLine();
    const double c = f.cos;
    const double s = f.sin;
    // Only the ink can give a non-zero pixel. Along a row, u and v are monotonic in k
    // (also in floating point), so the columns whose source pixel lies in the ink form
    // one run; everything outside it is transparent. The run is bracketed from the
    // straight-line solution widened by two pixels, then trimmed with the exact
    // per-pixel arithmetic, so the result is the rule's to the last bit.
    const int inkLeft = inked.left(), inkRight = inked.right();
    const int inkTop = inked.top(), inkBottom = inked.bottom();
    const double uLo = inkLeft - 1.0, uHi = inkRight + 1.0;
    const double vLo = inkTop - 1.0, vHi = inkBottom + 1.0;
    const double inverseCos = 1.0 / c;
    const double inverseMinusSin = -1.0 / s;

    for (int j = 0; j < f.height; ++j) {
        auto *row = reinterpret_cast<QRgb *>(outBits + j * outStride);
        const double y = f.minY + j;
        const double ySin = y * s;
        const double yCos = y * c;
        // Source column and row of result column k, truncated toward zero: this is
        // where (x cos a + y sin a, -x sin a + y cos a) with x = min x + k lands.
        auto sourceColumn = [&](int k) { return static_cast<int>((f.minX + k) * c + ySin); };
        auto sourceRow = [&](int k) { return static_cast<int>(-(f.minX + k) * s + yCos); };
        auto inInk = [&](int k) {
            const int su = sourceColumn(k);
            const int sv = sourceRow(k);
            return su >= inkLeft && su <= inkRight && sv >= inkTop && sv <= inkBottom;
        };

        double xLo = f.minX;
        double xHi = f.minX + f.width;
        narrowTo(inverseCos, ySin, uLo, uHi, xLo, xHi);
        narrowTo(inverseMinusSin, yCos, vLo, vHi, xLo, xHi);
        const double kLo = std::min(xLo - f.minX, double(f.width));
        const double kHi = std::min(xHi - f.minX, double(f.width));
        int k0 = kLo < 2.0 ? 0 : static_cast<int>(kLo) - 2;
        int k1 = kHi < 0.0 ? -1 : std::min(f.width - 1, static_cast<int>(kHi) + 2);
        while (k0 <= k1 && !inInk(k0))
            ++k0;
        while (k1 >= k0 && !inInk(k1))
            --k1;
        for (int k = k0; k <= k1; ++k)
            row[k] = reinterpret_cast<const QRgb *>(srcBits + sourceRow(k) * srcStride)[sourceColumn(k)];
    }
    return out;
}

} // namespace raffle
