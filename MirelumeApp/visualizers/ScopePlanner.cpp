/*
 * Keeps a short history of smoothed left-right figures and lays them out as vertices and draws.
 * plan() first feeds a window of at least two samples to update(), which follows the channel means
 * and levels, derives the gain and adds a figure. It then fades the onset flash, copies the
 * figures into one vertex array and records their draws, dimmer with age. Pixel scale and aspect
 * come from drawableSizeWillChange(), so that call has to precede the frames drawn at a new size.
 */
#include "visualizers/ScopePlanner.h"

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

using pen::Vec2;

namespace {

// The fraction a follower of weight w per 1/30 s moves in a frame of k thirtieths of a second.
float follow(float w, float k) { return 1.0f - std::pow(1.0f - w, k); }

} // namespace

std::vector<pen::BufferSpec> ScopePlanner::buffers() { return {{vbuf, vbufBytes, {}}}; }

// The one vertex past vertexCapacity is reserved for the resting dot.
ScopePlanner::ScopePlanner() : vertices_(static_cast<std::size_t>(vertexCapacity + 1), Vec2{0, 0}) {}

void ScopePlanner::reset() {
    traces_.clear();
    dcL_ = dcR_ = 0;
    // Envelopes at the target level mean a gain of 1 until a window is measured.
    rmsEnv_ = fastEnv_ = style_.targetRMS;
    pendingSeed_ = true;
    noteFlash_ = 0;
}

// The window must not be empty, since the means divide by its size; plan() ensures this.
void ScopePlanner::update(const std::vector<VizFloatPair>& window, float k) {
    const std::size_t n = window.size();
    const float count = static_cast<float>(n);
    float sumL = 0, sumR = 0;
    for (const auto& p : window) {
        sumL += pen::finiteOr0(p.first);
        sumR += pen::finiteOr0(p.second);
    }
    const float dcStep = follow(style_.dcFollow, k);
    dcL_ += dcStep * (sumL / count - dcL_);
    dcR_ += dcStep * (sumR / count - dcR_);
    float squares = 0;
    // The level is measured around the means just updated, so a constant offset doesn't count as
    // loudness for long.
    for (const auto& p : window) {
        const float l = pen::finiteOr0(p.first) - dcL_, r = pen::finiteOr0(p.second) - dcR_;
        squares += l * l + r * r;
    }
    const float rms = std::sqrt(squares / (2.0f * count));
    // Windows at or below the floor leave the seed pending, so silence before the first sound
    // can't set the envelopes.
    if (pendingSeed_ && rms > style_.rmsFloor) {
        // The first audible window sets both envelopes: the figure starts at its target size.
        rmsEnv_ = fastEnv_ = rms;
        pendingSeed_ = false;
    } else {
        rmsEnv_ += follow(style_.rmsFollow, k) * (rms - rmsEnv_);
        fastEnv_ += follow(style_.fastFollow, k) * (rms - fastEnv_);
    }
    const float level = std::max(rmsEnv_, style_.rmsFloor);
    // A level of 0.1 gives 0.34 / 0.1 = 3.4. At the floor of 0.02 the quotient is 17 and the limit
    // of 12 applies, which keeps near-silence from being blown up further.
    gain_ = std::clamp(style_.targetRMS / level, style_.minGain, style_.maxGain);
    // The fast envelope over the slow one is above 1 in a swell and below 1 in a fall. Twice the
    // slow level gives 2^1.5, about 2.83, limited to 2.
    breathe_ =
        std::clamp(std::pow(fastEnv_ / level, style_.breatheExp), style_.breatheMin, style_.breatheMax);
    const float gain = gain_ * breathe_;
    // Thins long windows: 2048 samples give stride 4 and 512 points.
    const std::size_t stride = std::max<std::size_t>(1, n / static_cast<std::size_t>(style_.maxPoints));
    std::vector<Vec2>& figure = traces_.pushFront();
    figure.reserve((n + stride - 1) / stride);
    for (std::size_t j = 0; j < n; j += stride) {
        const float l = pen::finiteOr0(window[j].first), r = pen::finiteOr0(window[j].second);
        figure.push_back(
            {std::clamp((l - dcL_) * gain, -1.0f, 1.0f), std::clamp((r - dcR_) * gain, -1.0f, 1.0f)});
    }
    pen::smooth(figure, style_.smoothPasses, true);
}

const VizFramePlan& ScopePlanner::plan(const VizFrameInput& frame) {
    const float k = 30.0f * pen::frameStep(frame.dt, INFINITY);
    // Without a usable window the history stays as it is, and the same figures are drawn again at
    // the same ages.
    if (frame.scope.size() >= 2) update(frame.scope, k);

    // At 0.88 per 1/30 s the flash halves in about 0.18 s.
    noteFlash_ *= std::pow(0.88f, k);
    if (const auto onset = VizNoteOnset::coalesced(frame.noteOnsets)) {
        const float count = static_cast<float>(std::min<std::int64_t>(onset->count, 4));
        const float velocity = pen::finiteOr0(onset->velocity);
        // One onset at velocity 1 adds 1.05 × 1 × 0.5 = 0.525. The count is limited to 4, so a
        // chord adds at most 0.9 at that velocity.
        noteFlash_ = std::min(1.0f, noteFlash_ + (0.8f + 0.25f * count) * (0.6f + 0.4f * velocity) * 0.5f);
    }

    const float pixelScale = pen::pixelScale(drawableSize_);
    const float aspect = pen::aspectOf(drawableSize_);
    struct Copied {
        int offset, count, age;
    };
    Copied copied[8];
    int copiedCount = 0;
    int offset = 0;
    for (std::size_t i = 0; i < traces_.size() && copiedCount < 8; ++i) {
        const auto& figure = traces_[i];
        // The division behind the stride rounds down, so a figure can hold more than maxPoints:
        // 1000 samples give stride 1.
        const int m = std::min(static_cast<int>(figure.size()), style_.maxPoints);
        // A figure goes in whole or not at all, which keeps the copy clear of the resting dot's
        // vertex.
        if (offset + m > vertexCapacity) break;
        std::copy_n(figure.begin(), m, vertices_.begin() + offset);
        copied[copiedCount++] = {offset, m, static_cast<int>(i)};
        offset += m;
    }

    pen::PlanWriter w(plan_);
    w.begin();
    using P = VizPlanPrimitive;
    const pen::Color& c = style_.coreColor;
    vertices_[vertexCapacity] = {0, 0};
    w.draw(pipelines.haloKey, vbuf, vertexCapacity, P::point, 1,
           pen::FigureU{c, aspect, style_.restingDot, 1.6f * style_.haloSize * pixelScale, 0.0f});
    const float flashBoost = 1.0f + 0.25f * noteFlash_;
    const float haloSize = style_.haloSize * pixelScale;
    for (int i = 0; i < copiedCount; ++i) {
        const auto [at, m, age] = copied[i];
        // With a falloff of 0.55 the four ages weigh 1, 0.55, 0.30 and 0.17, before a flash raises
        // them by up to a quarter.
        const float a = std::pow(style_.ageFalloff, static_cast<float>(age)) * flashBoost;
        w.draw(pipelines.haloKey, vbuf, at, P::point, m,
               pen::FigureU{c, aspect, style_.haloAlpha * a, haloSize, style_.fit});
        w.draw(pipelines.haloKey, vbuf, at, P::point, m,
               pen::FigureU{c, aspect, style_.bodyAlpha * a, style_.bodySize * pixelScale, style_.fit});
        w.draw(pipelines.coreKey, vbuf, at, P::lineStrip, m,
               pen::FigureU{c, aspect, style_.coreAlpha * a, haloSize, style_.fit});
    }
    // The whole array goes out in each frame. Vertices past the copied figures may be left from
    // earlier frames, but no draw covers them.
    w.writeBuffer(vbuf,
                  {reinterpret_cast<const std::uint8_t*>(vertices_.data()), vertices_.size() * sizeof(Vec2)});
    return plan_;
}

} // namespace MirelumeApp
