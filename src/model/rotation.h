#pragma once

#include <QImage>
#include <QRect>

namespace raffle {

// The animation box's rotated drawing of a picture turned by `angle` whole degrees,
// clockwise on the screen (y grows downward). The result is always
// Format_ARGB32_Premultiplied.
//
// - 0: the source itself (shared, not copied).
// - 90, 180, 270: exact pixel rearrangements; 90 and 270 swap width and height, and at 90
//   the source's top edge becomes the right edge.
// - Any other angle: the bounding box of the turned rectangle, whose corners relative to
//   the source's top left are (0, 0), (W cos a, W sin a), (-H sin a, H cos a) and their
//   sum; its extents are rounded up to whole pixels. Result pixel (k, j) lies at
//   (x, y) = (min x + k, min y + j) and takes the source pixel at
//   (x cos a + y sin a, -x sin a + y cos a), both truncated toward zero; outside the
//   source it is fully transparent. Truncation toward zero puts coordinates between -1
//   and 0 on column or row 0, so the source's left column and top row reach one pixel
//   further out than its other edges. That is the rule and it is kept.
//
// `inkBox` is the part of the source that holds any non-zero pixel (see inkBox()); it only
// lets the drawing skip rows and spans that can only come out transparent. Passing a box
// smaller than the real ink changes the result.
QImage rotatedPicture(const QImage &source, int angle, const QRect &inkBox);
QImage rotatedPicture(const QImage &source, int angle);

// The smallest rectangle holding every pixel of `picture` that is not all zero bits
// (premultiplied transparent black); an empty rectangle for a fully transparent picture.
QRect inkBox(const QImage &picture);

// Size of the turned picture without drawing it.
QSize rotatedSize(QSize source, int angle);

// The sine and cosine the drawing uses for a whole-degree angle. Mirrored angles get
// bit-identical magnitudes, and sin 30 is exactly 1/2.
struct TurnRatios {
    double sin = 0;
    double cos = 1;
};
TurnRatios turnRatios(int angle);

// The angle brought into 0..359.
constexpr int normalisedAngle(int degrees)
{
    return ((degrees % 360) + 360) % 360;
}

} // namespace raffle
