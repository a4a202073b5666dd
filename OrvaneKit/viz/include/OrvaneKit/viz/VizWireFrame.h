#pragma once
// One visualizer frame as bytes (format version 4), the record a telemetry take stores per drawn
// frame. Takes are files users keep and share, so decode treats every byte as untrusted: it never
// reads past the end, allocates only within the caps and returns nothing rather than a partial frame.
// Floats travel as their bit patterns: NaN and infinities pass through, so callers guard their own
// float-to-integer conversions.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "OrvaneKit/viz/VizTypes.h"
#include "OrvaneKit/viz/WireSkinCode.h"

namespace OrvaneKit {

struct WireNoteOnset {
    std::int64_t slot;
    float midiNote;
    float velocity;
    std::int64_t count; // onsets merged into this one
    bool operator==(const WireNoteOnset&) const = default;
};

// The patch values a replay needs.
struct WirePatchState {
    std::uint8_t resonatorModel;
    float structure;
    float brightness;
    float damping;
    float position;
    float bloom;
    float textureMix;
    float cloudSize;
    float cloudDensity;
    float cloudTexture;
    float cloudSpread;
    float cloudFeedback;
    float reverbMix;
    float reverbSize;
    float reverbDamping;
    float reverbShimmer;
    std::uint8_t parallelMode;
    bool freeze;
    bool operator==(const WirePatchState&) const = default;

    static const WirePatchState neutral; // what a frame without patch values replays with
};

inline constexpr WirePatchState WirePatchState::neutral{
    0, 0.3f, 0.5f, 0.5f, 0.5f, 0.46f, 0.65f, 0.5f, 0.6f, 0.5f, 0.7f, 0.0f, 0.3f, 0.5f, 0.5f, 0.0f, 0, false};

struct WireTouchState {
    bool active;
    VizPoint uv;
    VizPoint delta;
    float speed;
    float strength;
    std::uint32_t generation;
    bool operator==(const WireTouchState&) const = default;

    static const WireTouchState idle;
};

inline constexpr WireTouchState WireTouchState::idle{false, {0.5f, 0.5f}, {0.0f, 0.0f}, 0.0f, 0.0f, 0};

struct WireStereoSample {
    float left;
    float right;
    bool operator==(const WireStereoSample&) const = default;
};

struct WireScopeBlock {
    std::vector<float> exciter;
    std::vector<float> resA;
    std::vector<float> resB;
    std::vector<float> cloud;
    std::vector<float> reverb;
    std::vector<WireStereoSample> master;
    std::vector<WireStereoSample> dry;
    float feedbackLevel;
    bool operator==(const WireScopeBlock&) const = default;

    static constexpr std::int64_t maxMonoWindowLength = 256;
    static constexpr std::int64_t maxStereoWindowLength = 320;

    // Means over near-equal runs of the window, to `to` values; unchanged when to < 1 or the
    // window is no longer than that.
    static std::vector<float> downsampleMono(std::span<const float> window, std::int64_t to);
    static std::vector<WireStereoSample> downsampleStereo(std::span<const WireStereoSample> window,
                                                          std::int64_t to);

    // A sample as stored: round(32767 min(v, 1)) for v >= -1, else (and for NaN) -32767.
    static std::int16_t quantizeSample(float v);
    static float dequantizeSample(std::int16_t stored) { return static_cast<float>(stored) / 32767.0f; }
};

struct VizWireFrame {
    std::uint8_t formatVersion;
    std::uint8_t flags;
    std::uint32_t frameSeq;
    float senderTimestamp; // seconds
    std::optional<WireSkinCode> skinCode;
    std::vector<VizImpulse> impulses;
    std::vector<VizHead> heads;
    std::vector<VizVoice> voices;
    std::vector<WireNoteOnset> noteOnsets;
    WirePatchState patch;
    WireTouchState touch;
    std::optional<WireScopeBlock> scopes;
    bool operator==(const VizWireFrame&) const = default;

    static constexpr std::uint8_t currentFormatVersion = 4;
    static constexpr std::uint8_t flagScopePresent = 0x01;
    static constexpr std::int64_t maxImpulseCount = 28;
    static constexpr std::int64_t maxVoiceCount = 4;
    static constexpr std::int64_t maxNoteOnsetCount = 4;
    static constexpr std::int64_t headCount = 3;

    // The frame's bytes. Lists beyond the caps are cut (impulses thinned to the loudest, the first
    // voices, onsets and heads kept; missing heads written as absent); flag bit 0 says whether
    // scopes follow, whatever the caller's flags held there.
    static std::vector<std::uint8_t> encode(std::uint32_t frameSeq, float senderTimestamp,
                                            WireSkinCode skinCode, std::span<const VizImpulse> impulses,
                                            std::span<const VizHead> heads, std::span<const VizVoice> voices,
                                            std::span<const WireNoteOnset> noteOnsets,
                                            const WirePatchState& patch, const WireTouchState& touch,
                                            const std::optional<WireScopeBlock>& scopes, std::uint8_t flags);

    // The frame, or none for bytes that do not form one.
    static std::optional<VizWireFrame> decode(std::span<const std::uint8_t> bytes);

    // At most cap impulses: the list itself when it fits, else the loudest (NaN amplitudes after
    // every number), equal amplitudes by ascending stableID.
    static std::vector<VizImpulse> thinImpulses(std::span<const VizImpulse> impulses, std::int64_t cap);

    // Pitch ratio on a log scale, 0 = 0.25 (two octaves down) to 255 = 4; NaN and r <= 0 give the middle.
    static std::uint8_t quantizePitchRatio(float ratio);
    static float dequantizePitchRatio(std::uint8_t stored);
    // 0..1 in 255 steps; below 0 and NaN give 0.
    static std::uint8_t quantizeUnit(float value);
    static float dequantizeUnit(std::uint8_t stored);

    // Whether sequence number a comes after b, across the wrap at 2^32.
    static bool isNewer(std::uint32_t a, std::uint32_t than);
};

} // namespace OrvaneKit
