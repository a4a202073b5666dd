#pragma once
// Everything a visualizer renderer may draw from in one frame, and the records around it. Built
// fresh per frame by the frame feed (or rebuilt from a recorded take) and passed by value.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "OrvaneKit/OrvanePresetParams.h"
#include "OrvaneKit/viz/VizTypes.h"

namespace MirelumeApp {

struct VizSize {
    double width = 0.0;
    double height = 0.0;
    bool operator==(const VizSize&) const = default;
};

struct VizFloatPair {
    float first = 0.0f;
    float second = 0.0f;
    bool operator==(const VizFloatPair&) const = default;
};

// The exciter section of the patch, as the signal-flow schematic draws it.
struct VizExciterChain {
    std::string slotAName;
    bool slotAPerVoice = false;
    std::optional<std::string> slotBName; // present only while a second slot is armed
    float mix = 0.0f;
    bool envelopeLive = false;
    float delay = 0.0f;
    float attack = 0.0f;
    float decay = 0.0f;
    float sustain = 0.0f;
    float release = 0.0f;
    bool filterEngaged = false;
    bool filterInert = false;
    float filterMode = 0.0f;
    std::optional<float> filterCutoff;
    float filterResonance = 0.0f;

    bool operator==(const VizExciterChain&) const = default;

    // The chain as the patch describes it. Pure: reads nothing but the patch value; the envelope
    // stages are the patch's own seconds (sustain its level), passed through unchanged.
    static VizExciterChain fromParams(const OrvaneKit::OrvanePresetParams& params);

    // Every label the schematic can show, upper case, each once: the atlas is drawn from these.
    static std::vector<std::string> allSlotLabels();
};

// The patch as the renderers see it. Defaults are the neutral patch used when no provider is set.
struct VizPatchState {
    std::int64_t resonatorModel = 0;
    float structure = 0.3f;
    float brightness = 0.5f;
    float damping = 0.5f;
    float position = 0.5f;
    float bloom = 0.46f;
    float textureMix = 0.65f;
    float cloudSize = 0.5f;
    float cloudDensity = 0.6f;
    float cloudTexture = 0.5f;
    float cloudSpread = 0.7f;
    float cloudFeedback = 0.0f;
    float reverbMix = 0.3f;
    float delayMix = 0.0f;
    float delayTime = 0.5f;
    float delayFeedback = 0.5f;
    bool delayPingPong = false;
    float delayTone = 0.5f;
    float reverbSize = 0.5f;
    float reverbDamping = 0.5f;
    float reverbShimmer = 0.0f;
    std::int64_t parallelMode = 0;
    bool freeze = false;
    std::optional<VizExciterChain> exciterChain;

    bool operator==(const VizPatchState&) const = default;

    static const VizPatchState neutral;
};

struct VizNoteOnset {
    std::int64_t slot = 0;
    float midiNote = 0.0f;
    float velocity = 0.0f;
    std::int64_t count = 1; // how many onsets this record stands for

    bool operator==(const VizNoteOnset&) const = default;

    // The frame's onsets reduced to one accent: the loudest (first of equal maxima), counting all.
    static std::optional<VizNoteOnset> coalesced(const std::vector<VizNoteOnset>& onsets);
};

// The pointer on the hero area. Defaults are the idle state: centred, not pressed.
struct VizTouchState {
    bool active = false;
    VizFloatPair uv{0.5f, 0.5f}; // unit coordinates, x right, y down
    VizFloatPair delta{0.0f, 0.0f};
    float speed = 0.0f;
    float strength = 0.0f;
    std::uint32_t generation = 0; // wraps; bumped on every press

    bool operator==(const VizTouchState&) const = default;

    static const VizTouchState idle;
};

// The sung-voice link, shared by reference between the engine facade, the feed, the voice panel
// and the word-board renderers (all on the main thread).
class VizVocalLink {
public:
    bool active = false;
    bool phraseMode = false;
    std::int64_t sungWord = -1;
    std::string sungText;
    std::uint32_t noteSerial = 0;
    bool advanceRequested = false;
    std::int64_t passage = 0;
    std::function<void(std::int64_t)> onBoardChose;

    static std::vector<std::string> vowelNames();
    static std::vector<std::string> syllableNames();
};

struct VizFrameInput {
    double time = 0.0;
    float dt = 1.0f / 30.0f;
    VizSize drawableSize;
    VizSize viewSize;
    OrvaneKit::VizQuality quality = OrvaneKit::VizQuality::high;
    std::vector<OrvaneKit::VizImpulse> impulses;
    std::vector<OrvaneKit::VizHead> heads;
    std::vector<OrvaneKit::VizVoice> voices;
    std::vector<VizNoteOnset> noteOnsets;
    std::vector<VizFloatPair> scope;
    std::vector<VizFloatPair> scopeDry;
    std::vector<float> scopeExciter;
    std::vector<float> scopeResA;
    std::vector<float> scopeResB;
    std::vector<float> scopeCloud;
    std::vector<float> scopeReverb;
    float feedbackLevel = 0.0f;
    VizPatchState patch;
    VizTouchState touch;
    std::shared_ptr<VizVocalLink> vocal;
};

} // namespace MirelumeApp
