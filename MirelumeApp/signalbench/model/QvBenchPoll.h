#pragma once
// The Signal Bench's one source of data. Once per drawn frame the view sets `fullMode` and calls
// `tick`: the poller reads the engine's flat interface (stage scopes, voices, grains, modulation,
// auto-player, tape), its own visualizer telemetry handle (spectrum, stereo analysis, playheads)
// and the source bundles built from the editor's facade (MIDI activity, block costs, input level,
// patch readback, modulation slots); then it smooths, latches and keeps histories for display
// (QvBenchPollDisplay.cpp). Drawing code only reads the public fields. It never changes the sound.
//
// Every array is sized at construction and filled in place, so after construction a tick
// allocates only the texts of logged MIDI events and the slot summaries when the modulation
// revision changes. The object is large (its scope windows): make it on the heap. Main thread
// only; no locks.
#include "signalbench/model/QvBandSmoother.h"
#include "signalbench/model/QvBenchLatched.h"
#include "signalbench/model/QvBenchLevels.h"
#include "signalbench/model/QvBenchSmoothers.h"
#include "signalbench/model/QvBenchSources.h"
#include "signalbench/model/QvBenchStage.h"
#include "signalbench/model/QvGonioHistory.h"
#include "signalbench/model/QvMidiLog.h"
#include "signalbench/model/QvNoteLog.h"
#include "signalbench/model/QvScopeSmoother.h"
#include "signalbench/model/QvSpliceLog.h"
#include "model/QvRing.h"

#include <orvane.h>
#include <qv_viz.h>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>

namespace MirelumeApp {

class QvBenchPoll {
public:
    static constexpr int kStages = kBenchStageCount;
    static constexpr int kScopePoints = 2048;
    static constexpr int kHistory = 480;
    static constexpr int kModTrace = 240;
    static constexpr int kModSlots = 8;
    static constexpr int kVoices = 4;
    static constexpr int kHeads = 3;
    static constexpr int kGrains = 96;
    static constexpr int kTelemetryGrains = 320;
    static constexpr int kTargets = 52;
    static constexpr int kTapeBins = 220;
    static constexpr int kSplices = 64;
    static constexpr int kMidiRecords = 256;
    static constexpr int kCosts = 600;
    static constexpr int kCostBins = 40;
    static constexpr float kSilence = kBenchSilence;
    static constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();

    struct Head {
        float pos = 0.0f;
        float vel = 0.0f;
        bool active = false;
    };

    QvBenchPoll(OrvaneEngine* engine, void* analysisBuffer, std::function<float()> inputLevel,
                QvBenchModSource modSource, QvBenchPluginSource pluginSource,
                QvBenchTelemetrySource telemetrySource);
    ~QvBenchPoll();
    QvBenchPoll(const QvBenchPoll&) = delete;
    QvBenchPoll& operator=(const QvBenchPoll&) = delete;

    // True when the bench is shown: opens the telemetry handle and the plug-in's capture.
    void setActive(bool active);
    // One frame, at the timeline's time in seconds.
    void tick(double now);
    // The playhead record of the last telemetry build for `slot`, if any.
    std::optional<QvVizHeadC> headTelemetry(int slot) const;
    // Grains of the engine's snapshot spawned by playhead `head`.
    int grainsOnHead(int head) const;

    // ---- construction inputs and handles ----
    OrvaneEngine* engine;
    void* analysisBuffer;
    std::function<float()> inputLevel;
    QvBenchModSource modSource;
    std::optional<std::int64_t> modRevision;
    QvBenchPluginSource pluginSource;
    QvBenchTelemetrySource telemetrySource;
    QvVizTelemetry* telemetryRouter = nullptr;
    bool isActive = false;

    // ---- per-tick engine values ----
    std::array<QvStageLevel, kStages> level{};
    std::array<QvPeakBallistics, kStages> meter{};
    std::array<std::array<float, kScopePoints>, kStages> scopeL{};
    std::array<std::array<float, kScopePoints>, kStages> scopeR{};
    std::array<int, kStages> scopeCount{};
    float feedbackLevel = 0.0f;
    bool limiterKneeExceeded = false;
    double lastKneeTime = kMinusInfinity;
    double lastTickTime = 0.0;
    float tempoBpm = 0.0f;
    bool transportRunning = false;
    QvVizTelemetryFrameC telemetry{};

    // ---- level histories (60 samples a second) ----
    std::array<QvRing, 8> timelineStage;
    QvRing timelineGR{kHistory};
    std::array<QvRing, kHeads> timelineHead;

    // ---- events, voices, grains, modulation ----
    QvNoteLog notes;
    std::array<float, kModSlots> modValue{};
    std::array<float, kModSlots> modPhase{};
    std::array<QvRing, kModSlots> modTrace;
    std::array<QvBenchModSlotInfo, kModSlots> modInfo{};
    std::array<QvVoiceSample, kVoices> voices{};
    std::array<float, kVoices> voiceEnergy{};
    int voiceCount = 0;
    bool autoRunning = false;
    std::uint32_t autoRegister = 0;
    std::uint32_t autoStep = 0;
    int grainCount = 0;
    bool cloudFreeze = false;
    float correlation = 0.0f;
    bool correlationApprox = false;
    bool correlationValid = false;

    // ---- display state (QvBenchPollDisplay.cpp) ----
    std::array<QvRmsSmoother, kStages> rmsSmooth{};
    std::array<float, kStages> rmsShownDb{};
    std::array<QvOnePole, kStages> wireAmp{};
    std::array<QvOnePole, kStages> crestPole{};
    std::array<float, kStages> wireDb{};
    QvOnePole feedbackPole;
    float feedbackShown = 0.0f;
    std::array<QvAsymPole, kVoices> voicePole{};
    std::array<float, kVoices> voiceEnergyShown{};
    std::array<QvOnePole, kHeads> headPanPole{};
    std::array<QvOnePole, kHeads> headGrainPole{};
    std::array<QvOnePole, kHeads> headPosPole{};
    std::array<QvAsymPole, kHeads> headVelPole{};
    std::array<bool, kStages> wasSilent{};
    std::array<float, kHeads> headPanShown{};
    std::array<bool, kHeads> headPanValid{};
    QvOnePole correlationPole;
    QvOnePole widthPole;
    float correlationShown = 0.0f;
    float widthShown = 0.0f;
    QvBandSmoother bandSmooth;
    QvGonioHistory gonio;
    std::array<QvScopeSmoother, kStages> scopeSmooth{};
    QvReadoutClock readoutClock;
    QvBenchLatched latch;

    // ---- full-layout and plug-in data ----
    int headsValid = 0;
    std::uint64_t historyPushCount = 0;
    std::int32_t autoModeCode = 0;
    bool fullMode = false;
    std::array<float, kTargets> modTarget{};
    std::array<bool, kTargets> modTargetActive{};
    std::array<std::string, kTargets> modTargetNames;
    std::array<float, kTapeBins> tapeBins{};
    int tapeBinsValid = 0;
    float writeHead = 0.0f;
    std::array<Head, kHeads> heads{};
    QvSpliceLog splices;
    int cloudEngineMode = 0;
    std::uint32_t autoDrift = 0;
    float bufferLengthSeconds = 0.0f;
    QvBenchReadback readback;
    int readbackRevision = 0;
    float uiFps = 0.0f;
    QvMidiLog midiLog;
    std::uint64_t midiDropped = 0;
    QvRing cost{kCosts};
    int costCount = 0;
    float costP50 = 0.0f;
    float costP99 = 0.0f;
    float budgetMicros = 0.0f;
    double sampleRateHz = 0.0;
    int blockFrames = 0;
    std::uint64_t overBudget = 0;
    std::array<int, kCostBins> costHistogram{};
    int costHistogramPeak = 0;

    // ---- scratch buffers and schedules ----
    std::array<OrvaneScopePointC, kScopePoints> copyBuf{};
    std::array<QvVizGrainC, kTelemetryGrains> telemetryGrainBuf{};
    std::array<QvVizHeadC, kHeads> telemetryHeadBuf{};
    std::array<OrvaneGrainSnapshotC, kGrains> grainBuf{};
    std::array<OrvaneVoiceSnapshotC, kVoices> voiceBuf{};
    std::array<float, kHeads> headActivity{};
    std::array<OrvaneSpliceEventC, kSplices> spliceBuf{};
    // The engine writes the targets' routed flags as bytes.
    std::array<std::uint8_t, kTargets> modTargetActiveBytes{};
    std::optional<double> lastNow;
    double historyDue = 0.0;
    double slowReadDue = kMinusInfinity;
    double tapeReadDue = kMinusInfinity;
    bool fullModeLast = false;
    std::array<MidiActivityRecord, kMidiRecords> midiBuf{};
    QvPendingNoteOns pending;
    std::uint64_t midiDroppedAtOpen = 0;
    std::array<std::int32_t, kCosts> costBuf{};
    std::array<float, kCosts> costScratch{};
    std::uint64_t costCursor = 0;
    std::uint64_t overBudgetAtOpen = 0;

    // ---- the steps of a tick, in its order (public so a test can run one on a crafted state) ----
    void resetTier2();
    void read(QvBenchStage stage);
    void drainMidi(double now);
    void readVoices(double now);
    void readGrains();
    void readModulation();
    void readCost();
    void readPluginState();
    void readFull(double now, double dt, bool entering);
    void updateCorrelation();

    // display (QvBenchPollDisplay.cpp)
    void updateDisplay(double dt, bool stale);
    void pushHistories(bool stale, double dt);
    void updateScopeSmoothers(double dt, bool entering);
    void rebuildCostHistogram();
    void resetDisplay();
    int seededPoleCount() const;
    void latchReadouts();
    void pushHistorySample();
};

} // namespace MirelumeApp
