/*
 * Paints the poller's histories into a small image, one pixel per sample, with the newest sample
 * in the rightmost column. Rows 0 to 7 show the stages as heat colours, row 8 the gain reduction
 * and rows 9 to 11 the heads. For each row, paintRow fetches the samples through sampleAt and
 * hands them to a colour routine that writes the pixel. The image is kept until the poller's push
 * count changes.
 */
#include "bench/QvBenchTimelineRaster.h"

#include "bench/QvBenchStyle.h"
#include "bench/model/QvBenchHeat.h"
#include "bench/model/QvBenchPoll.h"
#include "kit/model/OvTheme.h"

#include <algorithm>
#include <array>
#include <cmath>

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

// std::clamp lets a NaN through and the cast would then be undefined, so callers replace NaN
// before they mix.
std::uint8_t byteOf(float v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f)); }

const Tables& tables() {
    // Colours are read once, on first use, and kept for the rest of the process.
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

// The sample `k` pushes before the ring's newest; its oldest when it holds fewer.
float sampleAt(const QvRing& ring, int k) {
    const std::size_t n = ring.storage.size();
    const std::size_t back = std::min<std::size_t>(static_cast<std::size_t>(k), n - 1);
    // Adding n before subtracting keeps the unsigned index from wrapping: with n = 4, head = 1 and
    // k = 3 it reads slot 2. The ring must not be empty, which paintRow checks first.
    return ring.storage[(ring.head + n - back) % n];
}

template <typename Colour> void paintRow(std::uint8_t* row, const QvRing& ring, Colour colour) {
    if (ring.storage.empty()) {
        for (int x = 0; x < QvBenchTimelineRaster::kColumns; ++x) put(row + 4 * x, tables().groundBytes);
        return;
    }
    for (int x = 0; x < QvBenchTimelineRaster::kColumns; ++x)
        colour(row + 4 * x, sampleAt(ring, QvBenchTimelineRaster::kColumns - 1 - x));
}

} // namespace

const QImage& QvBenchTimelineRaster::render(const QvBenchPoll& poll) {
    if (!image_.isNull() && lastPushCount_ == poll.historyPushCount) return image_;
    if (image_.isNull()) {
        image_ = QImage(kColumns, kRows, QImage::Format_RGBX8888);
        if (image_.isNull()) return image_;
    }
    uchar* bits = image_.bits();
    // bits() detaches an image that is still shared, and that copy can fail. Dropping both image
    // and count makes the next call start afresh.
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
                     // The scale runs from -54 to 0, so -27 gives 0.5 and heat entry 128; louder
                     // samples stay at entry 255. A NaN fails this comparison and gets the ground
                     // colour.
                     if (s > -54.0f) {
                         const float f = std::min((s + 54.0f) / 54.0f, 1.0f);
                         put(px, t.heat[static_cast<std::size_t>(std::round(f * 255.0f))]);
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
                     // The step to at least 0.15 keeps faint activity visible: 0.5 mixes in 0.575
                     // of the head's colour, while 0.02 or less shows bare ground.
                     mix(px, t.ground, colour, a > 0.02f ? 0.15f + 0.85f * a : 0.0f);
                 });
    }
    lastPushCount_ = poll.historyPushCount;
    ++rebuilds_;
    return image_;
}

} // namespace MirelumeApp
