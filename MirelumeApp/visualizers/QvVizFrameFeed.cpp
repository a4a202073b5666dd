/*
 * Polls the engine through its C copy calls and packs the results, with timing and touch, into one
 * frame value. Most calls fill a fixed member buffer, and the counts they return are clamped to
 * that buffer before the used part goes on to a windowing, tracking or mapping helper. makeFrame
 * settles the time step first, because the telemetry build and the salt depend on it. The scratch
 * vectors are reused on every call, so calls must not overlap.
 */
#include "visualizers/QvVizFrameFeed.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "visualizers/VizScopeWindow.h"

namespace MirelumeApp {

QvVizFrameFeed::QvVizFrameFeed(OrvaneEngine* engine, void* analysisBuffer) : engine_(engine) {
    telemetry_ = qv_viz_telemetry_create(engine);
    qv_viz_telemetry_set_analysis_buffer(telemetry_, analysisBuffer);
    grainScratch_.reserve(256);
    // These two capacities match scopeBuf_ and stageBuf_, and the copies clamp to those sizes, so
    // filling the scratch vectors never reallocates. Change both sides together.
    pairScratch_.reserve(2048);
    monoScratch_.reserve(1024);
    orve_set_viz_telemetry_enabled(engine, true);
    // Splice events from before this feed existed describe nothing it will draw.
    (void)qv_viz_telemetry_drain_reopen(telemetry_);
}

// Only the telemetry handle is released here; the engine is borrowed and stays with the caller.
QvVizFrameFeed::~QvVizFrameFeed() { qv_viz_telemetry_destroy(telemetry_); }

VizFrameInput QvVizFrameFeed::makeFrame(OrvaneKit::VizQuality quality, VizSize drawableSize, VizSize viewSize,
                                        const VizTouchState& touch, double now) {
    double last = lastTime;
    // Taking last from now on the first frame makes the difference 0, so that frame gets nominalDt
    // and time 0, whatever the host clock reads.
    if (!started_) {
        started_ = true;
        startTime_ = now;
        last = now;
    }
    const auto d = static_cast<float>(now - last);
    // A 0.5 s gap is cut to 1/15 s and a 4 ms gap is raised to 1/120 s, while a zero, negative or
    // non-finite difference becomes 1/30 s.
    const float dt = (std::isfinite(d) && d > 0.0f) ? std::clamp(d, minDt, maxDt) : nominalDt;
    lastTime = now;
    salt_ += 0.05f * dt;

    VizFrameInput frame;
    // Time comes from the raw clock and not from summed steps, so after a stall it moves by the
    // whole gap although dt stays capped.
    frame.time = now - startTime_;
    frame.dt = dt;
    frame.drawableSize = drawableSize;
    frame.viewSize = viewSize;
    frame.quality = quality;
    frame.patch = patchProvider ? patchProvider() : VizPatchState::neutral;
    frame.touch = touch;
    if (engine_ == nullptr) {
        return frame;
    }

    routedTelemetry(dt, frame);
    frame.scope = stereoCopy(orve_copy_scope_frame);
    frame.scopeDry = stereoCopy(orve_copy_scope_dry_frame);
    // Five extra engine copies run only on request; otherwise these fields keep their defaults.
    if (wantsStageScopes) {
        frame.scopeExciter = stageCopy(orve_copy_exciter_scope_frame);
        frame.scopeResA = stageCopy(orve_copy_res_a_scope_frame);
        frame.scopeResB = stageCopy(orve_copy_res_b_scope_frame);
        frame.scopeCloud = stageCopy(orve_copy_cloud_scope_frame);
        frame.scopeReverb = stageCopy(orve_copy_reverb_scope_frame);
        frame.feedbackLevel = orve_get_feedback_level(engine_);
    }

    const int n = orve_copy_voice_snapshot(engine_, voiceBuf_.data(), static_cast<int>(voiceBuf_.size()));
    if (n >= 1) {
        const auto used = std::min<std::size_t>(static_cast<std::size_t>(n), voiceBuf_.size());
        voiceTracker_.observe(std::span(voiceBuf_.data(), used), frame.voices, frame.noteOnsets);
    }
    // This stands outside the count check so that a first frame without voices primes the tracker
    // too, and it follows observe so that the first reading is taken beforehand.
    voiceTracker_.markPrimed();

    if (vocalLink) {
        refreshVocal(*vocalLink);
    }
    frame.vocal = vocalLink;
    return frame;
}

void QvVizFrameFeed::routedTelemetry(float dt, VizFrameInput& frame) {
    grainScratch_.clear();
    if (telemetry_ == nullptr) {
        return;
    }
    (void)qv_viz_telemetry_ensure_analysis_enabled(telemetry_);
    const QvVizTelemetryFrameC out = qv_viz_telemetry_build(
        telemetry_, grainBuf_.data(), static_cast<int32_t>(grainBuf_.size()), headBuf_.data(),
        static_cast<int32_t>(headBuf_.size()), dt, telemetrySampleRate, salt_);
    // A negative count leaves the grain list empty, yet the mapper below still runs on it.
    if (out.grain_count >= 0) {
        const auto g = std::min<std::size_t>(static_cast<std::size_t>(out.grain_count), grainBuf_.size());
        for (std::size_t i = 0; i < g; ++i) {
            const QvVizGrainC& c = grainBuf_[i];
            grainScratch_.push_back({c.position, c.phase, c.amplitude, c.pan, c.size, c.head, c.pitch_ratio});
        }
    }
    const std::size_t h =
        out.head_count < 0 ? 0
                           : std::min<std::size_t>(static_cast<std::size_t>(out.head_count), headBuf_.size());
    frame.heads.reserve(h);
    for (std::size_t i = 0; i < h; ++i) {
        const QvVizHeadC& c = headBuf_[i];
        frame.heads.push_back({c.slot, c.active, c.position, c.velocity, c.pan});
    }
    frame.impulses = mapper_.map(grainScratch_, salt_);
}

std::vector<VizFloatPair> QvVizFrameFeed::stereoCopy(int (*copy)(OrvaneEngine*, OrvaneScopePointC*, int)) {
    const int k = copy(engine_, scopeBuf_.data(), static_cast<int>(scopeBuf_.size()));
    if (k <= 0) {
        // An empty result, not the previous window, is what the frame shows when the engine has
        // nothing to copy.
        return {};
    }
    const auto used = std::min<std::size_t>(static_cast<std::size_t>(k), scopeBuf_.size());
    pairScratch_.clear();
    for (std::size_t i = 0; i < used; ++i) {
        pairScratch_.push_back({scopeBuf_[i].left, scopeBuf_[i].right});
    }
    return stereoScopeWindow(pairScratch_);
}

std::vector<float> QvVizFrameFeed::stageCopy(int (*copy)(OrvaneEngine*, OrvaneScopePointC*, int)) {
    const int k = copy(engine_, stageBuf_.data(), static_cast<int>(stageBuf_.size()));
    if (k <= 0) {
        return {};
    }
    const auto used = std::min<std::size_t>(static_cast<std::size_t>(k), stageBuf_.size());
    monoScratch_.clear();
    for (std::size_t i = 0; i < used; ++i) {
        // Averaging keeps the mono signal in the range of its channels: 0.6 and 0.2 give 0.4, and
        // opposite values cancel to 0.
        monoScratch_.push_back((stageBuf_[i].left + stageBuf_[i].right) * 0.5f);
    }
    return monoScopeWindow(monoScratch_);
}

void QvVizFrameFeed::refreshVocal(VizVocalLink& link) {
    const bool ok =
        orve_voice_sim_telemetry(engine_, vocalScratch_.data(), static_cast<int>(vocalScratch_.size())) != 0;
    // The syllable query is skipped when telemetry failed, but the link is still refreshed so that
    // it learns of the failure through ok.
    const bool wordsLoaded = ok && orve_voice_sim_words_syllables(engine_) > 0;
    OrvaneEngine* engine = engine_;
    refreshVocalLink(link, vocalScratch_, ok, wordsLoaded, [engine](std::int64_t syllable) -> std::int64_t {
        return orve_voice_sim_words_word_of(engine, static_cast<int>(syllable));
    });
}

} // namespace MirelumeApp
