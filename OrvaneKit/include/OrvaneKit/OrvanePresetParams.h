#pragma once
// One complete sound: every engine setting the editor stores, the three playheads, the gliss scale
// and tuning choice, the eight modulation slots and the effect edition's input routing. Its JSON
// document (version 13) is the only file format for sounds. The record never clamps: ranges are
// applied where values reach the engine.
#include "OrvaneKit/KitError.h"
#include "OrvaneKit/OrvaneFXInputState.h"
#include "OrvaneKit/OrvaneModSlot.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace OrvaneKit {

inline constexpr std::int64_t kOrvanePresetVersion = 13;
inline constexpr std::size_t kOrvaneHeadCount = 3;

// Fits a list read from a document to `length`: longer lists are cut, shorter ones completed with
// the filler's elements at the missing positions (an empty list becomes the filler).
template <class T> std::vector<T> fit(std::vector<T> list, std::size_t length, const std::vector<T>& filler) {
    if (list.size() > length) {
        list.resize(length);
    }
    for (std::size_t i = list.size(); i < length && i < filler.size(); ++i) {
        list.push_back(filler[i]);
    }
    return list;
}

struct OrvanePresetParams {
    enum class Form {
        compact,  // one line, as stored in the editor state and the built-in sounds
        indented, // two-space indentation, one member per line: user preset files
    };

    std::int64_t resonatorModel = 2;
    float resonatorStructure = 0.3f;
    float resonatorBrightness = 0.5f;
    float excitationCutoffHz = -1.0f; // negative: the engine keeps its own cutoff
    float excitationResonance = -1.0f;
    float excitationMode = -1.0f;
    float excitationKeyTrack = 1.0f;
    float resonatorDamping = 0.5f;
    float resonatorPosition = 0.5f;
    std::int64_t resonatorPolyphony = 2;
    std::int64_t resonatorChord = 0;
    std::int64_t chordTable = 0;
    float resonatorLevel = 0.8f;
    bool internalExciter = true;
    std::int64_t exciterMode = 0;
    bool vocalSynth = false;
    float vocalToResonator = 0.0f;
    float vocalDirect = 1.0f;
    float vocalTension = 0.5f;
    float vocalVibrato = 0.3f;
    float vocalBody = 0.0f;
    float vocalGlide = 0.06f;
    float vocalDynamics = 0.5f;
    float vocalVocalize = 0.0f;
    float friction = 0.5f;
    float impactHardness = 0.5f;
    float structureEnvelope = 0.0f;
    float exciterDelay = 0.0f;
    float exciterAttack = 0.002f;
    float exciterDecay = 0.1f;
    float exciterSustain = 1.0f;
    float exciterRelease = 0.01f;
    float exciterSpread = 0.0f;
    std::int64_t exciterSlotAKind = 0;
    std::int64_t exciterSlotBKind = 0;
    float exciterMix = 0.0f;
    float exciterSlotBFriction = 0.5f;
    float exciterSlotBHardness = 0.5f;
    float bloom = 0.46f;
    std::int64_t parallelMode = 1;
    float droneLevel = 1.0f;
    float droneDetune = 0.0f;
    float voiceWidth = 1.0f;
    bool tameMultiband = false;
    bool tameSpectral = false;
    float textureMix = 0.0f;
    std::int64_t motorSpeed = 0;
    std::optional<float> motorRateHz; // when present, used instead of motorSpeed
    float motorDepth = 0.6f;
    float cloudPosition = 0.0f;
    float cloudSize = 0.85f;
    float cloudPitch = 0.0f;
    float cloudDensity = 0.7f;
    float cloudTexture = 0.5f;
    float cloudSpread = 0.7f;
    float cloudFeedback = 0.0f;
    float cloudTone = 0.5f;
    bool cloudSeedDeterministic = true;
    float cloudPositionJitter = 0.2f;
    std::int64_t cloudTapeMode = 0;
    std::int64_t cloudEngineMode = 0;
    std::int64_t particlesClock = 0;
    std::vector<bool> headEnabled{true, true, true};
    std::vector<float> headSpeedPercent{0.0f, 0.0f, 0.0f};
    std::vector<float> headPitch{0.0f, 0.0f, 0.0f};
    std::vector<float> headPosition{0.0f, 0.33333334f, 0.6666667f};
    std::vector<float> headPan{0.0f, -0.6f, 0.6f};
    std::vector<bool> headSync{false, false, false};
    std::vector<float> headSyncBeats{0.0f, 0.0f, 0.0f};
    std::vector<float> headLoopLength{-1.0f, -1.0f, -1.0f}; // negative: no loop length set
    bool stretchHeadsLocked = true;
    float tempoBpm = 120.0f;
    bool bufferSync = false;
    float bufferLengthSeconds = 6.0f;
    float bufferSyncBeats = 4.0f;
    float reverbMix = 0.0f;
    float reverbSize = 0.5f;
    float reverbDamping = 0.5f;
    float reverbShimmer = 0.0f;
    float reverbPredelayMs = 0.0f;
    float delayMix = 0.0f;
    float delayFeedback = 0.5f;
    float delayTime = 0.5f;
    bool delaySync = false;
    bool delayPingPong = false;
    float delayTone = 0.5f;
    std::int64_t rootNote = 48;
    std::int64_t scaleID = 5;
    bool hasHostTuningState = false;
    std::string tuningBankName;
    std::string tuningCustomSclName;
    std::string tuningCustomSclText;
    double tuningRefA4 = 440.0;
    std::optional<std::vector<std::int64_t>> customScaleIntervals; // only with a custom scale
    std::vector<OrvaneModSlot> modSlots = std::vector<OrvaneModSlot>(OrvaneModSlot::slotCount);
    std::optional<OrvaneFXInputState> fxInput; // the effect edition only
    std::int64_t presetVersion = kOrvanePresetVersion;

    // Reads a document tolerantly: fails only on bytes that are not JSON (or nest deeper than any
    // patch could) or on a top level that is not an object. Unreadable keys keep their defaults,
    // lists are fitted, documents of version 10 or less are migrated, and the version becomes 13.
    // `ignoredKeys`, when given, receives the keys of the table that were present but could not be
    // taken (a wrong type, a number out of range, an unreadable list element), in table order, so
    // a caller can tell the user what of a stored sound was lost; unknown keys are not listed.
    static Expected<OrvanePresetParams> decode(std::string_view bytes,
                                               std::vector<std::string>* ignoredKeys = nullptr);
    // Writes the document with keys in ascending byte order; fails only on a non-finite float.
    Expected<std::string> encode(Form form = Form::compact) const;

    // Every field: floats by value (NaN unequal to itself, 0 equal to -0), texts after canonical
    // (NFC) normalisation, lists by length then element by element.
    bool operator==(const OrvanePresetParams& other) const;
};

} // namespace OrvaneKit
