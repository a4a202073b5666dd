#pragma once
// Frame measurements for checking rendered pictures: the luminance plane of a 32-bit picture,
// its mean and standard deviation (a flat picture is one whose deviation is at most 0.5/255), and
// the structural similarity of two pictures over 8 × 8 windows. Pure functions.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "media/MovieWriter.h"

namespace MirelumeApp::SSIM {

enum class PixelFormat { bgra32, argb32, rgbaFloat };

// A picture's memory as the measurements read it.
struct PixelView {
    const std::uint8_t* bytes = nullptr;
    int width = 0;
    int height = 0;
    std::size_t bytesPerRow = 0;
    PixelFormat format = PixelFormat::bgra32;
};
PixelView viewOf(const media::BgraPicture& picture);

struct GrayPlane {
    int width = 0;
    int height = 0;
    std::vector<float> samples; // rows from the top, luminance 0 to 1
    bool operator==(const GrayPlane&) const = default;
};

inline constexpr double uniformityThreshold = 0.5 / 255.0;

struct FrameStatistics {
    int width = 0;
    int height = 0;
    double mean = 0.0;
    double standardDeviation = 0.0;
    bool isUniform() const { return standardDeviation <= uniformityThreshold; }
    bool operator==(const FrameStatistics&) const = default;
};

// 0.299 R + 0.587 G + 0.114 B of each pixel, scaled to 0…1; nothing for another format, an empty
// picture or one whose rows do not fit its memory description.
std::optional<GrayPlane> luminancePlane(const PixelView& pixels);
std::optional<FrameStatistics> frameStatistics(const PixelView& pixels);
// 0 when either has no plane.
double score(const PixelView& a, const PixelView& b);
double score(const GrayPlane& a, const GrayPlane& b);

} // namespace MirelumeApp::SSIM
