// Sung voices in the block: hand-over of rebuilt voices, notes and the auto-player's
// look-ahead turned into syllables, per-voice pitch, gate, pressure and tone, rendering into
// the voice bus, and telemetry. Audio thread only.
#include "OrvaneEngineImpl.h"
#include "SoftLimiter.h"

#include "dspkit/Math.h"

#include <algorithm>
#include <cmath>

namespace Orvane {

// What every slot of one sub-block shares.
struct SungBlockContext {
    int32_t polyphony = 1;
    bool poly = false;
    // True when the block just before this one was rendered too, so a changed trigger can be taken
    // as a fresh note.
    bool continuous = false;
    int32_t vowel = 0;
    float tone1 = 0.15f;
    bool anyHeld = false;
    // Shared gain that falls as polyphony rises: four voices divide the level by 4^0.75, about
    // 2.83.
    float levelNorm = 1.0f;
    // One-pole coefficient for a 10 ms gain smoother, about 0.9979 at 48 kHz.
    float k10 = 0.0f;
    float vocalize = 0.0f;
    float dynamics = 0.5f;
    bool legato = true;
    // The one field the slots write: each adds one when it renders its live voice.
    int rendered = 0;
};

namespace {
// Vowel class of the built-in syllables 0..15.
constexpr int8_t kSylVowel[16] = {0, 0, 4, 4, 0, 1, 3, 1, 0, 0, 2, 0, 0, 0, 0, 3};

// Fractions of a frame are dropped: 0.012 s at 44100 Hz is 529.2, so 529.
int32_t framesFor(double seconds, double rate) {
    return static_cast<int32_t>(dspkit::TruncateToInt64(seconds * rate));
}

// One xorshift step. Zero maps to zero, so callers must start from a non-zero state.
uint32_t shuffle(uint32_t x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// A built-in syllable for a note's syllable choice, or -1: larger vocalize amounts sing more.
int32_t syllableForChoice(int32_t choice, float vocalize) {
    // Written as a negated comparison so that NaN also means no syllable.
    if (!(vocalize > 0.005f)) return -1;
    // The result depends on the choice and the amount alone, so the same pair repeats the same
    // syllable. The added constant keeps choice 0 from seeding the generator with zero.
    uint32_t x = static_cast<uint32_t>(choice) * 0x9E3779B1u + 0x9E3779B9u;
    x = shuffle(x);
    // The top 24 bits fit a float exactly, which keeps the result below 1.
    const float r1 = static_cast<float>(x >> 8) * (1.0f / 16777216.0f);
    // The amount sets how many choices sing: at 0.5 the threshold is about 0.62, so roughly 62
    // percent pass.
    if (!(r1 < std::pow(vocalize, 0.7f))) return -1;
    x = shuffle(x);
    const float r2 = static_cast<float>(x >> 8) * (1.0f / 16777216.0f);
    // The amount also widens the repertoire: 0.5 gives 7 + 2 = 9, so syllables 0 to 8, and 1.0
    // gives all sixteen.
    return std::min(static_cast<int32_t>(r2 * 16.0f), 15) % (static_cast<int32_t>(vocalize * 14.0f) + 2);
}
} // namespace

// Moves ownership along each slot: pending becomes live, and the old live voice goes to fading if
// it still sounds, otherwise straight to retired, where voiceSimRebuild destroys it.
void OrvaneEngineImpl::takePendingSungVoices() noexcept {
    for (int k = 0; k < kSungVoices; ++k) {
        bool anyFading = false;
        for (const SungVoiceSlot& s : sungVoices) anyFading = anyFading || s.fading != nullptr;
        SungVoiceSlot& slot = sungVoices[k];
        // An uncollected retired voice blocks the slot, since storing another would overwrite the
        // pointer still waiting to be destroyed. Any running fade blocks all slots, so only one
        // crossfade runs at a time.
        if (slot.retired.load(std::memory_order_acquire) != nullptr || anyFading) continue;
        // A plain load first: nearly every block finds nothing handed over, and the exchange is a
        // locked operation.
        if (slot.pending.load(std::memory_order_acquire) == nullptr) continue;
        VocalithVoice incoming = slot.pending.exchange(nullptr, std::memory_order_acq_rel);
        if (!incoming) continue;
        VocalithVoice old = slot.live;
        const bool fades = old != nullptr && slot.soundingFrames > 0;
        // Copied before voiceSimInvalidate and written back when fading, so the incoming voice
        // carries on the note in progress instead of starting a new one.
        const int32_t gate = slot.gateState, age = slot.noteAge, sounding = slot.soundingFrames;
        const int32_t oldSyllable = slot.currentSyllable;
        if (old && !fades) slot.retired.store(old, std::memory_order_release);
        slot.live = incoming;
        voiceDefaultF0 = static_cast<float>(vocalith_default_f0(incoming));
        voiceSimInvalidate(k);
        if (fades) {
            slot.fading = old;
            slot.fadeCounter = framesFor(0.05, sampleRate);
            slot.gateState = gate;
            slot.noteAge = age;
            slot.soundingFrames = sounding;
            // A short spell of fast glide brings the new voice to the current pitch quickly.
            slot.glideSnap = framesFor(0.012, sampleRate);
            // Built-in syllables carry over; lyric syllables belong to the old words.
            if (gate == 1 && oldSyllable >= 0 && oldSyllable <= 999) {
                vocalith_syllable_resume(incoming, static_cast<unsigned>(oldSyllable));
                slot.currentSyllable = oldSyllable;
            }
        }
        if (k == 0) {
            // Slot 0 stands for the whole pool here: its voice supplies the syllable count, and
            // the lyrics start again from the first syllable.
            syllableCount = static_cast<int32_t>(vocalith_words_syllables(incoming));
            syllableCursor = 0;
        }
        if (fades) break; // later slots wait until the crossfade has finished
    }
}

// Returns true when the voice bus holds this block's audio. On false the bus is left untouched,
// and the empty telemetry record is published once rather than on every idle block.
bool OrvaneEngineImpl::renderSungVoices(int32_t n) noexcept {
    takePendingSungVoices();
    // Counted before the early return, so a skipped block leaves a gap. If block 10 ran and 11 was
    // skipped, then at 12 the test 10 + 1 == 12 fails and the block is not continuous.
    ++voiceBlockCounter;
    if (resonatorParity || !sungVoices[0].live || !sungVoiceMode) {
        if (!voiceTelemetryCleared) {
            voiceSimPublishTelemetry(false, 0, 0);
            voiceTelemetryCleared = true;
        }
        return false;
    }

    SungBlockContext block;
    block.polyphony = std::clamp(polyphony.load(), 1, 4);
    block.poly = polyphony >= 2;
    block.continuous = voiceLastRunBlock + 1 == voiceBlockCounter;
    voiceLastRunBlock = voiceBlockCounter;
    block.vowel = voiceSimVowel;
    block.tone1 = voiceSimTone[0];
    if (voiceSimFollowKnobs) {
        // Splits the knob into five vowels: 0.5 gives 2, and 1.0 gives 5, clamped to 4.
        block.vowel = std::clamp(static_cast<int32_t>(friction.load() * 5.0f), 0, 4);
        block.tone1 = hardness;
    }
    block.anyHeld = (heldNoteBits[0].load(std::memory_order_acquire) |
                     heldNoteBits[1].load(std::memory_order_acquire)) != 0;
    block.levelNorm = voiceSimLevel / std::pow(static_cast<float>(block.polyphony), 0.75f);
    block.k10 = std::exp(-1.0f / (0.01f * static_cast<float>(sampleRate)));
    block.vocalize = voiceSimVocalize;
    block.dynamics = voiceSimDynamics;
    block.legato = voiceSimLegato;
    // Slots add into the bus, so it must start from silence.
    std::fill_n(voiceBus.data(), n, 0.0f);

    // Look-ahead: start a syllable early enough that its vowel lands on the auto-player's step.
    if (voiceSimLookAhead && (block.vocalize > 0.005f || syllableCount > 0)) {
        // Lyrics look further ahead, 0.3 s against 0.125 s.
        const int window = framesFor(syllableCount > 0 ? 0.3 : 0.125, sampleRate);
        float pitch = 0.0f;
        uint8_t key = 0;
        int until = 0, velocity = 0;
        if (autoSequencer.pollUpcomingStep(sampleRate, window, pitch, key, until, velocity)) {
            // Lyric syllables are numbered from 1000 to stay apart from the built-in 0..15. With
            // three syllables, a cursor of 4 wraps to 1001.
            const int32_t s =
                syllableCount > 0
                    ? 1000 + static_cast<int32_t>(syllableCursor % static_cast<uint32_t>(syllableCount))
                    : voiceSimPickSyllable(block.vocalize, key);
            if (s >= 0) {
                const int j = nextSlot % block.polyphony;
                SungVoiceSlot& slot = sungVoices[j];
                float lead = 0.0f;
                if (slot.live) {
                    // Decides whether the syllable will follow a sounding note, because a legato
                    // start is asked for its own lead time.
                    const bool joins = block.poly ? gated[j] != 0u : block.anyHeld;
                    lead = (block.legato && joins) ? vocalith_lead_legato_ms(slot.live, s)
                                                   : vocalith_lead_ms(slot.live, s);
                }
                slot.pendingVelocity = velocity;
                slot.pendingSyllable = s;
                slot.pendingPitch = pitch;
                // Frames from now until the syllable starts. A step 9600 frames away with an 80 ms
                // lead at 48 kHz leaves 9600 - 3840 = 5760. A negative result starts it at the
                // slot's next render.
                slot.preStart = until - framesFor(static_cast<double>(lead) / 1000.0, sampleRate);
                // The syllable waits for its note until 80 ms past the step, then is released.
                slot.preEnd = until + framesFor(0.08, sampleRate);
                slot.preStarted = false;
            }
        }
    }

    // Slots above the polyphony are visited too, so their tails and crossfades can finish.
    for (int k = 0; k < kSungVoices; ++k)
        if (sungVoices[k].live) renderSungVoiceSlot(k, n, block);

    // Keep the bus below full scale before it excites the resonators.
    float* bus = voiceBus.data();
    for (int32_t i = 0; i < n; ++i) bus[i] = VoiceBusLimit(bus[i]);

    voiceTelemetryCountdown -= n;
    if (voiceTelemetryCountdown <= 0) {
        voiceTelemetryCountdown = framesFor(1.0 / 30.0, sampleRate);
        voiceSimPublishTelemetry(true, block.rendered, block.vowel);
    }
    voiceTelemetryCleared = false;
    return true;
}

// The steps below depend on their order: gateState keeps the previous block's gate until step 7,
// which is how steps 5-6 tell an onset from a legato note and notice a release.
void OrvaneEngineImpl::renderSungVoiceSlot(int k, int32_t n, SungBlockContext& block) noexcept {
    SungVoiceSlot& slot = sungVoices[k];
    VocalithVoice voice = slot.live;
    const float rate = static_cast<float>(sampleRate);
    const float fadeFrames = std::max(0.05f * rate, 1.0f);

    // 1. The outgoing voice fades out under the new one.
    if (slot.fading) {
        float* fade = voiceFade.data();
        vocalith_render(slot.fading, fade, n);
        // The weight falls linearly to zero while the new voice in step 13 gets one minus the same
        // weight. With 1200 of 2400 frames left, each is at one half. The last smoothed gain of
        // the slot keeps the old voice at its level.
        for (int32_t i = 0; i < n; ++i)
            voiceBus[i] += dspkit::Sanitize(fade[i]) *
                           (static_cast<float>(std::max(slot.fadeCounter - i, 0)) / fadeFrames) *
                           slot.fadeGain * block.levelNorm;
    }

    // 2. Where pitch and gate come from.
    const int source = block.poly ? k : 0;
    bool gate;
    float pitch;
    if (k < block.polyphony) {
        gate = block.poly ? gated[k] != 0u : block.anyHeld;
        pitch = block.poly ? midiNote[k].load() : lastNotePitch.load();
    } else {
        // A slot beyond the current polyphony sees a closed gate, so lowering the polyphony
        // releases its note.
        gate = false;
        pitch = lastNotePitch;
    }
    const int32_t trigger = static_cast<int32_t>(sungTrigger[source].load(std::memory_order_acquire));

    // 3. A new note keeps the gate open for at least 160 ms.
    if (block.continuous && trigger != slot.seenTrigger) slot.minGate = framesFor(0.16, sampleRate);
    // After a gap the trigger is only recorded, so a note struck while the voices were idle is not
    // held open artificially.
    if (!block.continuous) slot.minGate = 0;
    slot.seenTrigger = trigger;
    if (slot.minGate > 0 && k < block.polyphony) {
        gate = true;
        slot.minGate -= n;
    }

    // 4. A syllable started ahead of an auto-player step.
    bool preRolling = false;
    if (slot.pendingSyllable >= 0) {
        slot.preEnd -= n;
        if (!slot.preStarted) {
            // Counted in whole blocks, so the start falls on a block boundary.
            slot.preStart -= n;
            if (slot.preStart <= 0) {
                if (gate && block.legato)
                    vocalith_syllable_on_legato(voice, slot.pendingSyllable);
                else
                    vocalith_syllable_on(voice, slot.pendingSyllable);
                slot.velocityNorm = static_cast<float>(slot.pendingVelocity) / 127.0f;
                slot.currentSyllable = slot.pendingSyllable;
                slot.preStarted = true;
                reportedVoice = k;
                // Without this the closed gate would make step 8 return before the early syllable
                // is rendered.
                slot.soundingFrames = framesFor(0.75, sampleRate);
                if (!gate) {
                    slot.noteAge = 0;
                    slot.glideSnap = framesFor(0.012, sampleRate);
                }
            }
        }
        if (slot.preStarted && slot.preEnd > 0) {
            preRolling = true;
            // The voice moves to the coming step's pitch while the gate logic still belongs to the
            // current note.
            pitch = slot.pendingPitch;
        }
        // Reached only if no note took the syllable over, since an onset below sets
        // pendingSyllable to -1.
        if (slot.preEnd <= 0) {
            if (slot.currentSyllable >= 0) vocalith_syllable_off(voice, slot.currentSyllable);
            slot.currentSyllable = slot.pendingSyllable = -1;
            slot.preStarted = false;
        }
    }

    // 5-6. Note onsets and releases become syllables.
    if (gate) {
        if (trigger != slot.lastTrigger) {
            slot.lastTrigger = trigger;
            reportedVoice = k;
            slot.velocityNorm = static_cast<float>(std::clamp(sungVelocity[source], 1, 127)) / 127.0f;
            // A syllable started early is already sounding, so the onset adopts it and updates
            // only the velocity. Starting it again would sing the consonant twice.
            const bool wasPreRolled = slot.preStarted;
            slot.pendingSyllable = -1;
            if (wasPreRolled) {
                slot.preStarted = false;
            } else {
                // The age restarts only from a closed gate, so a legato note keeps its vibrato
                // rather than fading it in again.
                if (slot.gateState != 1) {
                    slot.noteAge = 0;
                    slot.glideSnap = framesFor(0.012, sampleRate);
                }
                const int32_t choice = sungSyllable[source];
                // A choice of 1000 or more is a lyric syllable and is used as it is; others pass
                // through the vocalize amount and may give -1.
                const int32_t syllable = choice >= 1000 ? choice : syllableForChoice(choice, block.vocalize);
                if (syllable >= 0) {
                    if (slot.gateState == 1 && block.legato)
                        vocalith_syllable_on_legato(voice, syllable);
                    else
                        vocalith_syllable_on(voice, syllable);
                } else if (slot.currentSyllable >= 0) {
                    vocalith_syllable_off(voice, slot.currentSyllable);
                }
                slot.currentSyllable = syllable;
            }
        }
    } else if (slot.gateState == 1 && slot.currentSyllable >= 0 && !(slot.preStarted && preRolling)) {
        vocalith_syllable_off(voice, slot.currentSyllable);
        slot.currentSyllable = -1;
    }

    // 7. The synthesiser's own gate voices a held note that has no syllable.
    slot.gateState = gate ? 1 : 0;
    const int32_t g = (gate && slot.currentSyllable < 0) ? 1 : 0;
    // The slot remembers the last value sent, here and for pitch, glide, vowel and tone, so the
    // synthesiser is called only on a change.
    if (g != slot.gateCache) {
        vocalith_set_gate(voice, g);
        slot.gateCache = g;
    }

    // 8. A released voice keeps rendering for its tail.
    if (gate) {
        // Refilled while the gate is open, so the tail is 0.75 s from release, 36000 frames at 48
        // kHz.
        slot.soundingFrames = framesFor(0.75, sampleRate);
    } else if (slot.soundingFrames <= 0) {
        // A silent slot must still finish its crossfade, because takePendingSungVoices accepts
        // nothing while a fade is open.
        if (slot.fading) {
            slot.fadeCounter -= n;
            if (slot.fadeCounter <= 0) {
                slot.retired.store(slot.fading, std::memory_order_release);
                slot.fading = nullptr;
            }
        }
        return;
    } else {
        slot.soundingFrames -= n;
    }

    // 9. Pitch, folded by octaves into the voice's range.
    const float p = preRolling ? slot.pendingPitch : pitch;
    float f = std::isfinite(p) ? 440.0f * std::pow(2.0f, (p - 69.0f) / 12.0f) : 220.0f;
    // Infinity would never leave the halving loop, nor zero the doubling loop, so both become 220
    // first. In range, note 96 at about 2093 Hz is halved once to 1046.5.
    if (!std::isfinite(f) || f <= 0.0f) f = 220.0f;
    while (f > 1340.0f) f *= 0.5f;
    while (f < 54.0f) f *= 2.0f;
    // Just after an onset the glide is 2 ms, so a fresh note does not slide in from the previous
    // pitch.
    const double glide = slot.glideSnap > 0 ? 0.002 : static_cast<double>(voiceSimGlide);
    if (glide != slot.glideCache) {
        vocalith_set_glide(voice, glide);
        slot.glideCache = glide;
    }
    if (f != slot.f0Cache) {
        vocalith_set_f0(voice, f);
        slot.f0Cache = f;
    }
    if (slot.glideSnap > 0) slot.glideSnap -= n;

    // 10. Vibrato and vowel.
    const double vibrato = 5.5 + 0.3 * k;
    if (vibrato != slot.vibratoCache) {
        vocalith_set_vibrato_rate(voice, vibrato);
        slot.vibratoCache = vibrato;
    }
    if (block.vowel != slot.vowelCache) {
        vocalith_set_vowel(voice, block.vowel);
        slot.vowelCache = block.vowel;
    }

    // 11. Breath pressure follows velocity, smoothed over 20 ms.
    const double c = 1.0 - std::exp(-static_cast<double>(n) / (0.02 * sampleRate));
    // Full velocity gives 8. With dynamics at 1, zero velocity would give 2.8 and is raised to
    // 3.5.
    const double pressureTarget =
        std::max(8.0 * std::pow(0.35 + 0.65 * slot.velocityNorm, static_cast<double>(block.dynamics)), 3.5);
    // A negative stored pressure means none has been set, so the first value jumps to the target.
    double pressure =
        slot.pressure < 0.0 ? pressureTarget : slot.pressure + (pressureTarget - slot.pressure) * c;
    // Snapping when close ends the exponential approach, and with it the calls on every block.
    if (std::fabs(pressure - pressureTarget) < 0.02) pressure = pressureTarget;
    if (pressure != slot.pressure) {
        vocalith_set_pressure(voice, pressure);
        slot.pressure = pressure;
    }

    // 12. Tone: breath, tension pushed by velocity, vibrato depth growing after the onset.
    const double a = block.tone1;
    // Velocity 100 is neutral: harder notes raise the value and softer ones lower it. At 127 with
    // dynamics 0.5 it gains about 0.03.
    const double bTarget =
        std::clamp((slot.velocityNorm - 100.0 / 127.0) * 0.3 * block.dynamics + voiceSimTone[1], 0.0, 1.0);
    const double b = (slot.tone[1] < 0.0 || std::fabs(slot.tone[1] - bTarget) < 0.002)
                         ? bTarget
                         : slot.tone[1] + (bTarget - slot.tone[1]) * c;
    // Vibrato is absent for 0.18 s, then follows a smooth curve to full depth at 0.53 s; halfway,
    // at 0.355 s, the depth is half.
    const double s = std::clamp((slot.noteAge - 0.18 * sampleRate) / (0.35 * sampleRate), 0.0, 1.0);
    const double v = 50.0 * voiceSimTone[2] * s * s * (3.0 - 2.0 * s);
    if (a != slot.tone[0] || b != slot.tone[1] || v != slot.tone[2]) {
        vocalith_set_tone(voice, a, b, v);
        slot.tone[0] = a;
        slot.tone[1] = b;
        slot.tone[2] = v;
    }
    // The age stops growing near 2^28, so a note held for hours cannot overflow it.
    if (slot.noteAge <= 0x0FFFFFFF) slot.noteAge += n;

    // 13. Level: low notes and open vowels get a little lift; render with a smoothed gain.
    int vowelClass = -1;
    if (slot.currentSyllable < 0)
        vowelClass = block.vowel;
    else if (slot.currentSyllable <= 15)
        vowelClass = kSylVowel[slot.currentSyllable];
    // Semitones below 1.7 times the default pitch. With a default of 100 Hz, a note at 85 Hz is 12
    // below 170 Hz and gets 0.35 * 12 = 4.2 dB.
    const double d = 12.0 * std::log2(1.7 * voiceDefaultF0 / std::max(static_cast<double>(f), 20.0));
    double boost = std::clamp(0.35 * d, 0.0, 8.0);
    // Up to 4 dB more, full from d = -12 upward and gone at d = -30.
    if (vowelClass == 1 || vowelClass == 2) boost += 4.0 * std::clamp((d + 30.0) / 18.0, 0.0, 1.0);
    const float targetGain =
        static_cast<float>(std::pow(static_cast<double>(slot.velocityNorm), 0.6 * block.dynamics) *
                           std::pow(10.0, boost / 20.0));
    float* render = voiceRender.data();
    vocalith_render(voice, render, n);
    float gain = slot.fadeGain;
    for (int32_t i = 0; i < n; ++i) {
        // Smoothing per sample from the last block's gain avoids a step at block edges.
        gain += (targetGain - gain) * (1.0f - block.k10);
        const float fadeIn =
            slot.fading ? 1.0f - static_cast<float>(std::max(slot.fadeCounter - i, 0)) / fadeFrames : 1.0f;
        voiceBus[i] += dspkit::Sanitize(render[i]) * block.levelNorm * gain * fadeIn;
    }
    slot.fadeGain = dspkit::Sanitize(gain);
    ++block.rendered;

    // 14. The crossfade ends: the old voice goes back to be freed off the audio thread.
    if (slot.fading) {
        // Reduced only after both voices have used it, so their weights match within the block.
        slot.fadeCounter -= n;
        if (slot.fadeCounter <= 0) {
            slot.retired.store(slot.fading, std::memory_order_release);
            slot.fading = nullptr;
        }
    }
}

} // namespace Orvane
