#pragma once

#include <filesystem>

namespace raffle {

// Reads the image file at `sourcePath` (BMP or any format the picture readers know) and
// writes it to `targetPath` as a JPEG file, created or overwritten. The encoder is set up
// as jpeg_set_defaults for 3-component RGB input (a YCbCr JFIF 1.01 file with the
// library's sampling and tables, no restart markers), then optimize_coding := optimise,
// smoothing_factor := smoothing, then jpeg_set_quality(quality) with baseline forced.
// Grayscale writes one component in the grayscale colour space instead.
// False for an empty path, quality outside 1..100, smoothing outside 0..100, a missing or
// undecodable source, or a target that cannot be written; a target left half-written by
// a failure is removed.
bool convertToJpeg(const std::filesystem::path &sourcePath, const std::filesystem::path &targetPath, bool grayscale,
                   int quality, bool optimise, int smoothing);

} // namespace raffle
