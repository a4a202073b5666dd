/*
 * Turns pictures into luminance planes and measures those. A view only points at the picture's
 * bytes, so the picture must outlive it; luminancePlane checks the view and copies it into a plane
 * of its own, which frameStatistics and score then read. Input that cannot be measured comes back
 * as an empty optional or as a score of 0.
 */
#include "export/replay/SSIM.h"

#include <algorithm>
#include <cmath>

namespace MirelumeApp::SSIM {

PixelView viewOf(const media::BgraPicture& picture) {
    // The size must match exactly: a 2 × 2 picture needs 16 bytes, and 15 or 17 give the empty
    // view, which luminancePlane refuses because its bytes are null.
    if (picture.pixels.size() != static_cast<std::size_t>(std::max(picture.width, 0)) *
                                     static_cast<std::size_t>(std::max(picture.height, 0)) * 4u)
        return {};
    return {picture.pixels.data(), picture.width, picture.height,
            static_cast<std::size_t>(picture.width) * 4u, PixelFormat::bgra32};
}

std::optional<GrayPlane> luminancePlane(const PixelView& pixels) {
    int red, green, blue;
    switch (pixels.format) {
        case PixelFormat::bgra32:
            red = 2, green = 1, blue = 0;
            break;
        case PixelFormat::argb32:
            red = 1, green = 2, blue = 3;
            break;
        default:
            return std::nullopt;
    }
    // Rows may be longer than width × 4: the loop below steps by bytesPerRow, so padding at a
    // row's end is never read as pixels.
    if (!pixels.bytes || pixels.width <= 0 || pixels.height <= 0 ||
        pixels.bytesPerRow < static_cast<std::size_t>(pixels.width) * 4u)
        return std::nullopt;
    GrayPlane plane;
    plane.width = pixels.width;
    plane.height = pixels.height;
    plane.samples.resize(static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height));
    constexpr float kr = 0.299f / 255.0f, kg = 0.587f / 255.0f, kb = 0.114f / 255.0f;
    for (int y = 0; y < pixels.height; ++y) {
        const std::uint8_t* row = pixels.bytes + static_cast<std::size_t>(y) * pixels.bytesPerRow;
        float* out =
            plane.samples.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(pixels.width);
        // A plain loop over the row: the compiler vectorises it.
        for (int x = 0; x < pixels.width; ++x) {
            const std::uint8_t* p = row + 4 * x;
            out[x] = kr * static_cast<float>(p[red]) + kg * static_cast<float>(p[green]) +
                     kb * static_cast<float>(p[blue]);
        }
    }
    return plane;
}

std::optional<FrameStatistics> frameStatistics(const PixelView& pixels) {
    const auto plane = luminancePlane(pixels);
    if (!plane) return std::nullopt;
    const double n = static_cast<double>(plane->samples.size());
    double sum = 0.0;
    for (float s : plane->samples) sum += s;
    const double mean = sum / n;
    // The sum is divided by n, not n - 1: half the samples at 0 and half at 1 give a mean of 0.5
    // and a deviation of 0.5.
    double squares = 0.0;
    for (float s : plane->samples) squares += (s - mean) * (s - mean);
    return FrameStatistics{plane->width, plane->height, mean, std::sqrt(squares / n)};
}

double score(const PixelView& a, const PixelView& b) {
    const auto pa = luminancePlane(a), pb = luminancePlane(b);
    return pa && pb ? score(*pa, *pb) : 0.0;
}

double score(const GrayPlane& a, const GrayPlane& b) {
    if (a.width != b.width || a.height != b.height || a.width <= 0 || a.height <= 0) return 0.0;
    // Both constants keep the denominators above zero: two black windows give c1 × c2 over c1 ×
    // c2, a score of 1.
    constexpr double c1 = 0.0001, c2 = 0.0009;
    double total = 0.0;
    int windows = 0;
    for (int top = 0; top < a.height; top += 8)
        for (int left = 0; left < a.width; left += 8) {
            const int rows = std::min(8, a.height - top), columns = std::min(8, a.width - left);
            const int n = rows * columns;
            // A single pixel would make n - 1 zero in the divisions below. A 9 × 9 picture loses
            // its last corner this way; a 1 × 1 picture has no window left and scores 0, even
            // against itself.
            if (n <= 1) continue;
            double sx = 0.0, sy = 0.0;
            for (int y = top; y < top + rows; ++y)
                for (int x = left; x < left + columns; ++x) {
                    const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width) +
                                          static_cast<std::size_t>(x);
                    sx += a.samples[i];
                    sy += b.samples[i];
                }
            const double mx = sx / n, my = sy / n;
            double vx = 0.0, vy = 0.0, cxy = 0.0;
            for (int y = top; y < top + rows; ++y)
                for (int x = left; x < left + columns; ++x) {
                    const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width) +
                                          static_cast<std::size_t>(x);
                    const double dx = a.samples[i] - mx, dy = b.samples[i] - my;
                    vx += dx * dx;
                    vy += dy * dy;
                    cxy += dx * dy;
                }
            vx /= n - 1;
            vy /= n - 1;
            cxy /= n - 1;
            // Identical windows give 1, while a flat 0 against a flat 1 gives about 0.0001.
            // Windows are averaged without weights, so a narrow one at the edge counts as much as
            // a full one.
            total += ((2 * mx * my + c1) * (2 * cxy + c2)) / ((mx * mx + my * my + c1) * (vx + vy + c2));
            ++windows;
        }
    return windows ? total / windows : 0.0;
}

} // namespace MirelumeApp::SSIM
