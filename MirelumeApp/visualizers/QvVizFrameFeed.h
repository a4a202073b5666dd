#pragma once
// Builds one VizFrameInput per display refresh from the engine's live state: telemetry grains
// mapped to particles, playheads, scope windows, voices and their onsets, the sung-voice link.
// Main thread only. Every buffer handed to the engine is allocated once, here.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "OrvaneKit/viz/VizImpulseMapper.h"
#include "orvane.h"
#include "qv_viz.h"
#include "visualizers/VizFrameInput.h"
#include "visualizers/VizVoiceReading.h"

namespace MirelumeApp {

class QvVizFrameFeed {
public:
    static constexpr float minDt = 1.0f / 120.0f;
    static constexpr float maxDt = 1.0f / 15.0f;
    static constexpr float nominalDt = 1.0f / 30.0f;
    // The analysis ring carries no rate, so the telemetry sources are always told this one.
    static constexpr float telemetrySampleRate = 48000.0f;

    // `engine` may be null (an editor without an engine); `analysisBuffer` is the plug-in's
    // analysis push ring or null. The feed switches engine telemetry on and never off.
    QvVizFrameFeed(OrvaneEngine* engine, void* analysisBuffer);
    ~QvVizFrameFeed();
    QvVizFrameFeed(const QvVizFrameFeed&) = delete;
    QvVizFrameFeed& operator=(const QvVizFrameFeed&) = delete;

    // `now` is seconds on the host's monotonic clock.
    VizFrameInput makeFrame(OrvaneKit::VizQuality quality, VizSize drawableSize, VizSize viewSize,
                            const VizTouchState& touch, double now);

    // Set by the host before each frame.
    bool wantsStageScopes = false;
    std::function<VizPatchState()> patchProvider;
    std::shared_ptr<VizVocalLink> vocalLink;
    // Written by the host when its frame loop resumes, so a pause is not taken for a long step.
    double lastTime = 0.0;

private:
    void routedTelemetry(float dt, VizFrameInput& frame);
    std::vector<VizFloatPair> stereoCopy(int (*copy)(OrvaneEngine*, OrvaneScopePointC*, int));
    std::vector<float> stageCopy(int (*copy)(OrvaneEngine*, OrvaneScopePointC*, int));
    void refreshVocal(VizVocalLink& link);

    OrvaneEngine* engine_;
    QvVizTelemetry* telemetry_ = nullptr;
    OrvaneKit::VizImpulseMapper mapper_{0.1f, 96, 0.55f};
    std::vector<float> vocalScratch_ = std::vector<float>(336, 0.0f);
    std::vector<OrvaneKit::VizGrain> grainScratch_;
    // A flag rather than "start time 0": a caller's clock may well read 0 at its first frame.
    bool started_ = false;
    double startTime_ = 0.0;
    float salt_ = 0.0f;
    VizVoiceOnsetTracker voiceTracker_;
    std::vector<QvVizGrainC> grainBuf_ = std::vector<QvVizGrainC>(320, QvVizGrainC{});
    std::array<QvVizHeadC, 3> headBuf_{};
    std::vector<OrvaneScopePointC> scopeBuf_ = std::vector<OrvaneScopePointC>(2048, OrvaneScopePointC{});
    std::vector<OrvaneScopePointC> stageBuf_ = std::vector<OrvaneScopePointC>(1024, OrvaneScopePointC{});
    std::array<OrvaneVoiceSnapshotC, 4> voiceBuf_{};
    std::vector<VizFloatPair> pairScratch_;
    std::vector<float> monoScratch_;
};

} // namespace MirelumeApp
