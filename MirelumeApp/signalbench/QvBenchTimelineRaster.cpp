#include "signalbench/QvBenchTimelineRaster.h"

#include "signalbench/QvBenchStyle.h"
#include "signalbench/model/QvBenchHeat.h"
#include "signalbench/model/QvBenchPoll.h"
#include "model/OvTheme.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace MirelumeApp {

namespace {

struct Rgb {
    float r = 0, g = 0, b = 0;
};

struct Tables {
    Rgb ground;
    Rgb ember;
    std::array<Rgb, 3> heads;
    std::array<std::array<std::uint8_t, 3>, 256> heat{};
    std::array<std::uint8_t, 3> groundBytes{};
};

Rgb rgbOf(OvRgb c) { return {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b)}; }

Rgb rgbOf(const QColor& c) {
    const QColor s = c.toRgb();
    return {s.redF() * 255.0f, s.greenF() * 255.0f, s.blueF() * 255.0f};
}

// Rounded half away from zero and clamped to a byte. The values here are never negative, so adding
// a half in double precision (exact for every float) and truncating is that rounding, without the
// library call std::round costs on the 5,760-pixel path.
std::uint8_t byteOf(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<std::uint8_t>(static_cast<double>(v) + 0.5);
}

const Tables& tables() {
    static const Tables t = [] {
        Tables out;
        out.ground = rgbOf(OvTheme::scopeBg);
        out.ember = rgbOf(OvTheme::accent);
        for (std::size_t i = 0; i < 3; ++i) out.heads[i] = rgbOf(QvBenchStyle::headColors()[i]);
        for (std::size_t i = 0; i < 256; ++i) out.heat[i] = QvBenchHeat::rgb(static_cast<float>(i) / 255.0f);
        out.groundBytes = {byteOf(out.ground.r), byteOf(out.ground.g), byteOf(out.ground.b)};
        return out;
    }();
    return t;
}

void put(std::uint8_t* px, const std::array<std::uint8_t, 3>& c) {
    px[0] = c[0];
    px[1] = c[1];
    px[2] = c[2];
    px[3] = 255;
}

void mix(std::uint8_t* px, const Rgb& ground, const Rgb& to, float m) {
    px[0] = byteOf(ground.r + (to.r - ground.r) * m);
    px[1] = byteOf(ground.g + (to.g - ground.g) * m);
    px[2] = byteOf(ground.b + (to.b - ground.b) * m);
    px[3] = 255;
}

// Column 479 shows the ring's newest sample, each column to the left one push older; once the
// ring's oldest sample is reached it repeats to the left edge. Walked by index, no division.
template <typename Colour> void paintRow(std::uint8_t* row, const QvRing& ring, Colour colour) {
    const std::size_t n = ring.storage.size();
    if (n == 0) {
        for (int x = 0; x < QvBenchTimelineRaster::kColumns; ++x) put(row + 4 * x, tables().groundBytes);
        return;
    }
    const float* samples = ring.storage.data();
    std::size_t index = ring.head % n;
    std::size_t left = n - 1; // steps back still available before the oldest sample
    // Histories hold long runs of one value (silence, an idle head, the unrecorded gain
    // reduction): a pixel repeats its right neighbour's bytes when its sample is the same.
    float last = 0.0f;
    std::uint8_t* lastPixel = nullptr;
    for (int x = QvBenchTimelineRaster::kColumns - 1; x >= 0; --x) {
        std::uint8_t* px = row + 4 * x;
        const float sample = samples[index];
        if (lastPixel && sample == last) {
            std::memcpy(px, lastPixel, 4);
        } else {
            colour(px, sample);
            last = sample;
            lastPixel = px;
        }
        if (left > 0) {
            index = index == 0 ? n - 1 : index - 1;
            --left;
        }
    }
}

} // namespace

const QImage& QvBenchTimelineRaster::render(const QvBenchPoll& poll) {
    if (!image_.isNull() && lastPushCount_ == poll.historyPushCount) return image_;
    if (image_.isNull()) {
        image_ = QImage(kColumns, kRows, QImage::Format_RGBX8888);
        if (image_.isNull()) return image_;
    }
    uchar* bits = image_.bits();
    if (!bits) {
        lastPushCount_.reset();
        image_ = QImage();
        return image_;
    }
    const Tables& t = tables();
    const qsizetype stride = image_.bytesPerLine();

    for (int r = 0; r < 8; ++r)
        paintRow(bits + r * stride, poll.timelineStage[static_cast<std::size_t>(r)],
                 [&t](std::uint8_t* px, float s) {
                     if (s > -54.0f) {
                         const float f = std::min((s + 54.0f) / 54.0f, 1.0f);
                         put(px, t.heat[byteOf(f * 255.0f)]);
                     } else {
                         put(px, t.groundBytes);
                     }
                 });
    paintRow(bits + 8 * stride, poll.timelineGR, [&t](std::uint8_t* px, float g) {
        // Any reduction past 0.05 dB shows at least a quarter of the ember; 3 dB shows all of it.
        const float m = (g >= -0.05f || std::isnan(g)) ? 0.0f : std::clamp(-g / 3.0f, 0.25f, 1.0f);
        mix(px, t.ground, t.ember, m);
    });
    for (int h = 0; h < 3; ++h) {
        const Rgb& colour = t.heads[static_cast<std::size_t>(h)];
        paintRow(bits + (9 + h) * stride, poll.timelineHead[static_cast<std::size_t>(h)],
                 [&t, &colour](std::uint8_t* px, float a) {
                     a = std::isnan(a) ? 0.0f : std::clamp(a, 0.0f, 1.0f);
                     mix(px, t.ground, colour, a > 0.02f ? 0.15f + 0.85f * a : 0.0f);
                 });
    }
    lastPushCount_ = poll.historyPushCount;
    ++rebuilds_;
    return image_;
}

} // namespace MirelumeApp
