// Sung-voice settings of the flat interface.
#include "dspkit/Math.h"
#include "orve_handle.h"

#include <algorithm>

using dspkit::Clamp;
using Orvane::OrvaneEngineImpl;

extern "C" {

// Needs no engine handle, so a host can ask before creating one.
int orve_voice_sim_available(void) { return OrvaneEngineImpl::VoiceSimAvailable() ? 1 : 0; }

void orve_set_voice_sim(OrvaneEngine* e, bool on) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) { x.sungVoiceMode = on; });
}
void orve_set_voice_sim_level(OrvaneEngine* e, float level) {
    // Limited before it is stored, so 1.5 is kept as 1 and -0.2 as 0.
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) { x.voiceSimLevel = Clamp(level, 0.0f, 1.0f); });
}
// Both sends are overwritten on each call. A caller changing just one must pass the current value
// of the other, as applyParam does by reading the partner row.
void orve_set_voice_sim_sends(OrvaneEngine* e, float toResonator, float direct) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.voiceSendToResonator = Clamp(toResonator, 0.0f, 1.0f);
        x.voiceSendDirect = Clamp(direct, 0.0f, 1.0f);
    });
}
void orve_set_voice_sim_follow_knobs(OrvaneEngine* e, bool on) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) { x.voiceSimFollowKnobs = on; });
}
void orve_set_voice_sim_body(OrvaneEngine* e, float a, float b) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        // The catch also keeps exceptions from leaving a function with C linkage, whose callers
        // may have no way to handle them.
        try {
            x.SetVoiceSimBody(a, b);
        } catch (...) {
            // Out of memory while building voices: the current voices keep singing.
        }
    });
}
void orve_set_voice_sim_glide(OrvaneEngine* e, float seconds) {
    // The glide is held in seconds and capped at 2, unlike the neighbouring amounts, which run
    // from 0 to 1.
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) { x.voiceSimGlide = Clamp(seconds, 0.0f, 2.0f); });
}
void orve_set_voice_sim_vocalize(OrvaneEngine* e, float amount) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) { x.voiceSimVocalize = Clamp(amount, 0.0f, 1.0f); });
}
int orve_voice_sim_telemetry(OrvaneEngine* e, float* destination, int capacity) {
    auto* engine = Orvane::FromHandle(e);
    // The buffer must have room for the full block of kVoiceTelemetryFloats. Unlike the scope
    // copies, a shorter one is refused rather than partly filled, and the result is a yes or no,
    // not a count.
    if (!engine || !destination || capacity < OrvaneEngineImpl::kVoiceTelemetryFloats) return 0;
    return engine->ReadVoiceSimTelemetry(destination) ? 1 : 0;
}
void orve_set_voice_sim_look_ahead(OrvaneEngine* e, bool on) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) { x.voiceSimLookAhead = on; });
}
void orve_set_voice_sim_dynamics(OrvaneEngine* e, float amount) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) { x.voiceSimDynamics = Clamp(amount, 0.0f, 1.0f); });
}
void orve_set_voice_sim_legato(OrvaneEngine* e, bool on) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) { x.voiceSimLegato = on; });
}
void orve_set_voice_sim_words(OrvaneEngine* e, const char* words) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        // As with the body setter, nothing thrown while the words are processed may reach the
        // caller.
        try {
            x.SetVoiceSimWords(words);
        } catch (...) {
            // Out of memory: the previous words and voices stay.
        }
    });
}
int orve_voice_sim_words_syllables(OrvaneEngine* e) {
    auto* engine = Orvane::FromHandle(e);
    // Zero stands both for a handle that does not resolve and for an empty syllable map.
    return engine ? static_cast<int>(engine->syllableToWord.size()) : 0;
}
int orve_voice_sim_words_word_of(OrvaneEngine* e, int syllable) {
    auto* engine = Orvane::FromHandle(e);
    // With three syllables the valid arguments are 0 to 2; 3, a negative number or an unresolved
    // handle gives -1, which cannot be mistaken for word 0.
    if (!engine || syllable < 0 || static_cast<size_t>(syllable) >= engine->syllableToWord.size()) return -1;
    return engine->syllableToWord[static_cast<size_t>(syllable)];
}
void orve_set_voice_sim_vowel(OrvaneEngine* e, int vowel) {
    // Out-of-range choices move to the nearest end: 7 selects 4 and -1 selects 0.
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) { x.voiceSimVowel = std::clamp(vowel, 0, 4); });
}
// Replaces all three tone values together, stored in the order breath, tension, vibrato. There is
// no way to leave one unchanged except by passing its current value again.
void orve_set_voice_sim_tone(OrvaneEngine* e, float breath, float tension, float vibrato) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.voiceSimTone[0] = Clamp(breath, 0.0f, 1.0f);
        x.voiceSimTone[1] = Clamp(tension, 0.0f, 1.0f);
        x.voiceSimTone[2] = Clamp(vibrato, 0.0f, 1.0f);
    });
}

} // extern "C"
