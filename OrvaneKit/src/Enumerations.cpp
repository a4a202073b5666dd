// Texts and rules of the kit's engine enumerations.
#include "OrvaneKit/ExciterMode.h"
#include "OrvaneKit/ExciterSlotKind.h"
#include "OrvaneKit/ResonatorChord.h"
#include "OrvaneKit/ResonatorModel.h"
#include "OrvaneKit/TextureMode.h"

#include <cmath>

namespace OrvaneKit {

// The switch has no default label, so a compiler that checks enum switches can point out an
// enumerator added without a text. The returned view refers to a string literal and stays valid
// for the whole run.
std::string_view displayName(ResonatorModel model) {
    switch (model) {
        case ResonatorModel::modal:
            return "Modal";
        case ResonatorModel::sympathetic:
            return "Sympathetic";
        case ResonatorModel::string:
            return "String";
        case ResonatorModel::fmVoice:
            return "FM";
        case ResonatorModel::sympQuant:
            return "Symp Quantized";
        case ResonatorModel::stringReverb:
            return "String + Reverb";
        case ResonatorModel::ssFormant:
            return "Synth Formant";
        case ResonatorModel::ssChorus:
            return "Synth Chorus";
        case ResonatorModel::ssReverb:
            return "Synth Reverb";
        case ResonatorModel::ssFormant2:
            return "Synth Formant 2";
        case ResonatorModel::ssEnsemble:
            return "Synth Ensemble";
        case ResonatorModel::ssReverb2:
            return "Synth Reverb 2";
    }
    // Reached only by a value that matches no case above, such as an out-of-range integer cast to
    // the enum.
    return "";
}

// The raw value is the index into the table, so the order of the names must follow the raw values
// of the enum. Adding a chord also means changing the bound 10 here and the factor 10 in
// resonatorChordFrom.
std::string_view displayName(ResonatorChord chord) {
    static constexpr std::string_view names[] = {"Oct", "5th", "sus4", "min", "m7", "m9",
                                                 "m11", "69",  "M9",   "M7",  "Maj"};
    const int raw = rawValue(chord);
    // The range test comes before the indexing, so a raw value outside 0 to 10 gives an empty view
    // instead of a read past the table.
    return raw >= 0 && raw <= 10 ? names[raw] : std::string_view{};
}

// Spreads the range 0 to 1 over eleven raw values by rounding to the nearest tenth. For example
// 0.34 becomes 3.4 and then raw 3, which displays as "min", while 0.96 becomes 9.6 and then raw
// 10, "Maj".
ResonatorChord resonatorChordFrom(float structure) {
    // The comparison is negated because every comparison with NaN is false. A plain "structure <=
    // 0" would let NaN through to the integer cast below, which is undefined for it.
    if (!(structure > 0.0f)) { // NaN and everything at or below 0
        return ResonatorChord::octave;
    }
    // Capping at 1 also takes care of infinity, so the cast below sees at most 10.
    const float clamped = structure < 1.0f ? structure : 1.0f;
    const int raw = static_cast<int>(std::round(clamped * 10.0f)); // 0 … 10, halves away from zero
    return fromRaw<ResonatorChord>(raw).value_or(ResonatorChord::major);
}

namespace {
// These three modes are the ones isAvailable refuses for string synth models. A mode added to the
// enum counts as available everywhere until it is listed here.
bool needsPhysicalModel(ExciterMode mode) {
    return mode == ExciterMode::morph || mode == ExciterMode::sampleHold ||
           mode == ExciterMode::externalVoice;
}
} // namespace

std::string_view displayName(ExciterMode mode) {
    switch (mode) {
        case ExciterMode::classic:
            return "Classic";
        case ExciterMode::mallet:
            return "Mallet";
        case ExciterMode::plectrum:
            return "Pluck";
        case ExciterMode::particles:
            return "Particles";
        case ExciterMode::flow:
            return "Flow";
        case ExciterMode::noise:
            return "Noise";
        case ExciterMode::external:
            return "Ext";
        case ExciterMode::morph:
            return "Morph";
        case ExciterMode::sampleHold:
            return "S&H";
        case ExciterMode::externalVoice:
            return "Ext/Voice";
    }
    return "";
}

// Only morph and sampleHold give this knob another meaning; hardnessKnobLabel singles out the same
// two modes, so the two functions should change together.
std::string_view frictionKnobLabel(ExciterMode mode) {
    switch (mode) {
        case ExciterMode::morph:
            return "WAVE";
        case ExciterMode::sampleHold:
            return "RATE";
        default:
            return "FRICTION";
    }
}

std::string_view hardnessKnobLabel(ExciterMode mode) {
    switch (mode) {
        case ExciterMode::morph:
            return "WIDTH";
        case ExciterMode::sampleHold:
            return "SMOOTH";
        default:
            return "HARD";
    }
}

// A pairing is refused only when both conditions hold: the model uses the string synth and the
// mode needs a physical model.
bool isAvailable(ExciterMode mode, ResonatorModel model) {
    return !usesStringSynth(model) || !needsPhysicalModel(mode);
}

// Returns a substitute and leaves the caller's selection alone, so the chosen mode applies again
// once the model allows it. Classic is not in needsPhysicalModel, so the result passes isAvailable
// for every model.
ExciterMode effective(ExciterMode mode, ResonatorModel model) {
    return isAvailable(mode, model) ? mode : ExciterMode::classic;
}

// Having a word here is what marks a kind as per-voice for flatMenuName. Off, morph, sampleHold
// and externalVoice end in the default and give nullopt.
std::optional<std::string_view> perVoiceWord(ExciterSlotKind kind) {
    switch (kind) {
        case ExciterSlotKind::mallet:
            return "Mallet";
        case ExciterSlotKind::plectrum:
            return "Plectrum";
        case ExciterSlotKind::particles:
            return "Particles";
        case ExciterSlotKind::flow:
            return "Flow";
        case ExciterSlotKind::noise:
            return "Noise";
        default:
            return std::nullopt;
    }
}

// The five kinds that have a perVoiceWord carry a middle dot and a V. The dot is not ASCII, so the
// view's size in bytes can exceed the number of characters shown.
std::string_view displayName(ExciterSlotKind kind) {
    switch (kind) {
        case ExciterSlotKind::off:
            return "Off";
        case ExciterSlotKind::morph:
            return "Morph";
        case ExciterSlotKind::sampleHold:
            return "S&H";
        case ExciterSlotKind::mallet:
            return "Mallet\u00B7V";
        case ExciterSlotKind::plectrum:
            return "Plectrum\u00B7V";
        case ExciterSlotKind::particles:
            return "Particles\u00B7V";
        case ExciterSlotKind::flow:
            return "Flow\u00B7V";
        case ExciterSlotKind::noise:
            return "Noise\u00B7V";
        case ExciterSlotKind::externalVoice:
            return "Ext/Voice";
    }
    return "";
}

// Drops the per-voice mark: mallet gives "Mallet" here but "Mallet·V" from displayName. Kinds
// without a per-voice word, such as off, keep their display name.
std::string_view flatMenuName(ExciterSlotKind kind) {
    if (auto word = perVoiceWord(kind)) {
        return *word;
    }
    return displayName(kind);
}

std::string_view perVoiceMenuLabel(ExciterSlotKind kind) {
    switch (kind) {
        case ExciterSlotKind::mallet:
            return "Mallet \u00B7 per-voice";
        case ExciterSlotKind::plectrum:
            return "Plectrum \u00B7 per-voice";
        case ExciterSlotKind::particles:
            return "Particles \u00B7 per-voice";
        case ExciterSlotKind::flow:
            return "Flow \u00B7 per-voice";
        case ExciterSlotKind::noise:
            return "Noise \u00B7 per-voice";
        default:
            // The per-voice kinds are all handled above, so this call ends in displayName for the
            // rest.
            return flatMenuName(kind);
    }
}

// Unlike the ExciterMode overload, the default here is the per-voice label, so off and
// externalVoice must be listed to keep the "FRICTION" text.
std::string_view frictionKnobLabel(ExciterSlotKind kind) {
    switch (kind) {
        case ExciterSlotKind::morph:
            return "WAVE";
        case ExciterSlotKind::sampleHold:
            return "RATE";
        case ExciterSlotKind::off:
        case ExciterSlotKind::externalVoice:
            return "FRICTION";
        default:
            return "COLOR";
    }
}

// Splits the kinds into the same four groups as frictionKnobLabel; a kind moved in one belongs in
// the same group in the other.
std::string_view hardnessKnobLabel(ExciterSlotKind kind) {
    switch (kind) {
        case ExciterSlotKind::morph:
            return "WIDTH";
        case ExciterSlotKind::sampleHold:
            return "SMOOTH";
        case ExciterSlotKind::off:
        case ExciterSlotKind::externalVoice:
            return "HARD";
        default:
            return "SHAPE";
    }
}

// These are the same two kinds that keep the plain "FRICTION" and "HARD" labels above.
bool ignoresShaping(ExciterSlotKind kind) {
    return kind == ExciterSlotKind::off || kind == ExciterSlotKind::externalVoice;
}

bool isOneShot(ExciterSlotKind kind) {
    return kind == ExciterSlotKind::mallet || kind == ExciterSlotKind::plectrum;
}

std::string_view displayName(TextureMode mode) {
    switch (mode) {
        case TextureMode::cloud:
            return "Cloud";
        case TextureMode::stretch:
            return "Stretch";
        case TextureMode::loop:
            return "Loop";
        case TextureMode::freeze:
            return "Freeze";
    }
    return "";
}

// The strings are SF Symbols names, not texts to show, so they must be spelled exactly and not
// translated.
std::string_view icon(TextureMode mode) {
    switch (mode) {
        case TextureMode::cloud:
            return "cloud";
        case TextureMode::stretch:
            return "arrow.left.and.right";
        case TextureMode::loop:
            return "repeat";
        case TextureMode::freeze:
            return "snowflake";
    }
    return "";
}

} // namespace OrvaneKit
