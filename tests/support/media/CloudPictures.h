/*
 * Generates test frames from arithmetic on the frame number alone, predicts the luminance a
 * decoder should return for them, and scores the decoded plane against that prediction. A test
 * encodes cloudPicture, decodes it, and passes expectedLuma of the same picture to psnr with the
 * decoded bytes.
 */
#pragma once
// Pictures like the particle cloud's for movie tests and benchmarks: soft coloured blobs drifting
// over a dark ground, different in every frame, deterministic. Also the BT.709 limited-range
// luminance a decoder should give back for them, and the PSNR between two planes.
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "media/MovieWriter.h"

namespace media_testing {

inline std::shared_ptr<media::BgraPicture> cloudPicture(int width, int height, int frame) {
    auto picture = media::BgraPicture::make(width, height);
    constexpr int blobs = 6;
    float cx[blobs], cy[blobs], radius[blobs], rgb[blobs][3];
    for (int b = 0; b < blobs; ++b) {
        // Each blob starts 1.3 radians after the one before, and each frame moves it on by 0.07.
        const float phase = 0.07f * static_cast<float>(frame) + 1.3f * static_cast<float>(b);
        // The sine swings the centre between 0.15 and 0.85 of the width, so centres stay inside
        // the picture.
        cx[b] = (0.5f + 0.35f * std::sin(phase * (0.8f + 0.1f * static_cast<float>(b)))) *
                static_cast<float>(width);
        cy[b] = (0.5f + 0.35f * std::cos(phase * 1.1f)) * static_cast<float>(height);
        // Radii are 0.12, 0.16 or 0.20 of the shorter side: 12, 16 or 20 pixels for 100.
        radius[b] = (0.12f + 0.04f * static_cast<float>(b % 3)) * static_cast<float>(std::min(width, height));
        rgb[b][0] = 0.4f + 0.6f * static_cast<float>(b % 2);
        rgb[b][1] = 0.3f + 0.2f * static_cast<float>(b % 3);
        rgb[b][2] = 0.9f - 0.1f * static_cast<float>(b);
    }
    std::uint8_t* out = picture->pixels.data();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float r = 9.0f / 255.0f, g = 10.0f / 255.0f, bl = 15.0f / 255.0f;
            for (int b = 0; b < blobs; ++b) {
                const float dx = static_cast<float>(x) - cx[b], dy = static_cast<float>(y) - cy[b];
                // The weight is 1 at the centre and 1 / (2 × 2) = 0.25 at one radius. It fades
                // without reaching zero, so blobs have no hard edge.
                const float q = 1.0f + (dx * dx + dy * dy) / (radius[b] * radius[b]);
                const float w = 1.0f / (q * q);
                r += w * rgb[b][0] * 0.5f;
                g += w * rgb[b][1] * 0.5f;
                bl += w * rgb[b][2] * 0.5f;
            }
            auto byte = [](float v) {
                // Overlapping blobs can add up to more than 1, which would not fit a byte; the
                // terms are never negative, so no lower limit is needed.
                return static_cast<std::uint8_t>(std::lround(std::fmin(v, 1.0f) * 255.0f));
            };
            // Bytes go out as blue, green, red, alpha, with rows following each other without
            // padding.
            out[0] = byte(bl);
            out[1] = byte(g);
            out[2] = byte(r);
            out[3] = 255;
            out += 4;
        }
    return picture;
}

// What a BT.709 limited-range decoder gives as luminance for a BGRA picture.
inline std::vector<double> expectedLuma(const media::BgraPicture& picture) {
    std::vector<double> luma(static_cast<std::size_t>(picture.width) *
                             static_cast<std::size_t>(picture.height));
    for (std::size_t i = 0; i < luma.size(); ++i) {
        const std::uint8_t* p = &picture.pixels[i * 4];
        // White gives 16 + 219 = 235 and black gives 16. The result stays unrounded, so a
        // decoder's rounding to whole bytes counts as a small error.
        luma[i] = 16.0 + 219.0 * (0.2126 * p[2] + 0.7152 * p[1] + 0.0722 * p[0]) / 255.0;
    }
    return luma;
}

inline double psnr(const std::vector<double>& expected, const std::vector<std::uint8_t>& decoded) {
    // Planes of different sizes, or empty ones, score 0, so a minimum-quality check fails and
    // nothing is read out of range.
    if (expected.size() != decoded.size() || expected.empty()) return 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const double d = expected[i] - decoded[i];
        sum += d * d;
    }
    const double mse = sum / static_cast<double>(expected.size());
    // Equal planes give infinity, avoiding a division by zero; a mean squared error of 1 gives
    // about 48.1 dB.
    return mse == 0.0 ? std::numeric_limits<double>::infinity() : 10.0 * std::log10(255.0 * 255.0 / mse);
}

} // namespace media_testing
