// The whole-sound push, and the state restore built on it.
#include "OrvaneKit/OrvaneEngine.h"
#include "OrvaneKit/OrvanePatch.h"
#include "OrvaneKit/OrvaneStateRestore.h"
#include "OrvaneKit/ParticlesClockPush.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace OrvaneKit {

namespace {

// Wider integers are held at the 32-bit limits rather than wrapped: a huge polyphony stays huge
// (and the engine limits it), it never turns into a small one.
std::int32_t clamp32(std::int64_t v) {
    // Example: 4,294,967,297 would wrap to 1 in a plain cast, while here it becomes 2,147,483,647.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// For numbers that choose one of several modes. A number outside 0 to last falls back to choice 0
// and is not pulled to the nearest end: with last = 11, a stored 12 gives 0, not 11.
int rawOrZero(std::int64_t raw, std::int64_t last) {
    return raw >= 0 && raw <= last ? static_cast<int>(raw) : 0;
}

// A patch built in code may hold short playhead lists; the push always reads three entries.
OrvanePresetParams withFullHeadLists(const OrvanePresetParams& p) {
    // Built once and used as the source of the missing entries, so a list that is too short is
    // completed with the defaults of the same head.
    static const OrvanePresetParams defaults;
    // Works on a copy, so the caller's patch keeps its lists as they were.
    OrvanePresetParams f = p;
    f.headEnabled = fit(f.headEnabled, kOrvaneHeadCount, defaults.headEnabled);
    f.headSpeedPercent = fit(f.headSpeedPercent, kOrvaneHeadCount, defaults.headSpeedPercent);
    f.headPitch = fit(f.headPitch, kOrvaneHeadCount, defaults.headPitch);
    f.headPosition = fit(f.headPosition, kOrvaneHeadCount, defaults.headPosition);
    f.headPan = fit(f.headPan, kOrvaneHeadCount, defaults.headPan);
    f.headSync = fit(f.headSync, kOrvaneHeadCount, defaults.headSync);
    f.headSyncBeats = fit(f.headSyncBeats, kOrvaneHeadCount, defaults.headSyncBeats);
    f.headLoopLength = fit(f.headLoopLength, kOrvaneHeadCount, defaults.headLoopLength);
    return f;
}

} // namespace

void OrvanePatch::apply(OrvaneEngine& engine) const { apply(params.get(), engine, true, true); }

void OrvanePatch::load(OrvanePresetParams next, OrvaneEngine& engine) {
    // The new values are stored before the push, and the push reads them back through
    // params.get(), because next has been moved from at this point.
    params.set(std::move(next));
    apply(params.get(), engine, true, true);
}

// Sends the whole patch to the engine, group by group, and does not modify the patch itself. The
// two flags replace hidden features by neutral values on the way out: without engineVisible the
// engine mode is 0, the heads are locked and loop lengths are -1; without tapeVisible the tape
// mode is 0. The tempo must be set before the clock state is derived, and that state must exist
// before the cloud and head pushes that take it.
void OrvanePatch::apply(const OrvanePresetParams& patch, OrvaneEngine& engine, bool engineVisible,
                        bool tapeVisible) {
    namespace Push = ParticlesClockPush;
    // The head loop below indexes these lists without a bounds check, so they need their full
    // length before anything is read.
    const OrvanePresetParams p = withFullHeadLists(patch);
    EngineHandle h = engine.renderHandle();

    orve_set_resonator_model(h, rawOrZero(p.resonatorModel, 11));
    orve_set_resonator_structure(h, p.resonatorStructure);
    orve_set_resonator_brightness(h, p.resonatorBrightness);
    orve_set_excitation_cutoff_hz(h, p.excitationCutoffHz);
    orve_set_excitation_resonance(h, p.excitationResonance);
    orve_set_excitation_mode(h, p.excitationMode);
    orve_set_excitation_key_track(h, p.excitationKeyTrack);
    orve_set_resonator_damping(h, p.resonatorDamping);
    orve_set_resonator_position(h, p.resonatorPosition);
    // Polyphony and chord are quantities that the engine limits, so they are only narrowed to 32
    // bits here, unlike the mode numbers that go through rawOrZero.
    orve_set_resonator_polyphony(h, clamp32(p.resonatorPolyphony));
    orve_set_resonator_chord(h, clamp32(p.resonatorChord));
    orve_set_resonator_chord_table(h, clamp32(p.chordTable));
    orve_set_resonator_level(h, p.resonatorLevel);
    orve_set_internal_exciter(h, p.internalExciter);

    // The sung voice as exciter needs the voice; without it the patch falls back to the mallet.
    int exciterMode = p.exciterMode >= 0 && p.exciterMode <= 9 ? static_cast<int>(p.exciterMode) : 1;
    // Mode 6 is replaced by 1 only if the patch also asks for the vocal synth and this engine has
    // none. With vocalSynth off, mode 6 is sent as it is. Numbers outside 0 to 9 have already
    // become 1 above.
    if (p.vocalSynth && p.exciterMode == 6 && !OrvaneEngine::vocalSynthAvailable()) exciterMode = 1;
    orve_set_exciter_mode(h, exciterMode);

    orve_set_voice_sim_sends(h, p.vocalToResonator, p.vocalDirect);
    orve_set_voice_sim_tone(h, 0.2f, p.vocalTension, p.vocalVibrato);
    engine.setVocalBody(p.vocalBody);
    orve_set_voice_sim_glide(h, p.vocalGlide);
    orve_set_voice_sim_dynamics(h, p.vocalDynamics);
    orve_set_voice_sim_vocalize(h, p.vocalVocalize);
    // The voice is switched on only when the flag is set and the mode is 6. The test uses the mode
    // stored in the patch, not the local exciterMode that may have fallen back to 1.
    engine.setVocalSynth(p.vocalSynth && p.exciterMode == 6);

    orve_set_friction(h, p.friction);
    orve_set_impact_hardness(h, p.impactHardness);
    orve_set_structure_envelope(h, p.structureEnvelope);
    orve_set_exciter_envelope(h, p.exciterAttack, p.exciterDecay, p.exciterSustain, p.exciterRelease);
    orve_set_exciter_onset_delay(h, p.exciterDelay);
    orve_set_exciter_spread(h, p.exciterSpread);
    // A number that names no ExciterSlotKind becomes 0, so an unknown kind from a patch never
    // reaches the engine.
    const auto slotKind = [](std::int64_t raw) {
        return fromRaw<ExciterSlotKind>(raw) ? static_cast<int>(raw) : 0;
    };
    orve_set_exciter_slot_a_kind(h, slotKind(p.exciterSlotAKind));
    orve_set_exciter_slot_b_kind(h, slotKind(p.exciterSlotBKind));
    orve_set_exciter_mix(h, p.exciterMix);
    orve_set_exciter_slot_b_friction(h, p.exciterSlotBFriction);
    orve_set_exciter_slot_b_hardness(h, p.exciterSlotBHardness);

    // The rate in Hz is optional and wins when present. Otherwise the integer speed is sent, so
    // exactly one of the two calls is made.
    if (p.motorRateHz) {
        orve_set_motor_rate(h, *p.motorRateHz);
    } else {
        orve_set_motor_speed(h, clamp32(p.motorSpeed));
    }
    orve_set_motor_depth(h, p.motorDepth);

    orve_set_bloom(h, p.bloom);
    orve_set_parallel_mode(h, clamp32(p.parallelMode));
    orve_set_drone_level(h, p.droneLevel);
    orve_set_drone_detune(h, p.droneDetune);
    orve_set_voice_width(h, p.voiceWidth);
    orve_set_tame_multiband(h, p.tameMultiband);
    orve_set_tame_spectral(h, p.tameSpectral);
    orve_set_texture_mix(h, p.textureMix);
    orve_set_tempo(h, p.tempoBpm);

    // Read after the tempo is set: a synced clock measures the tape at the patch's tempo.
    const ParticlesClockState state = ParticlesClockState::derive(p, engine, true);
    // The pushes that take state share this one snapshot, so cloud and heads are computed against
    // the same clock.
    Push::cloudPosition(p.cloudPosition, engine, state);
    Push::cloudSize(p.cloudSize, engine, state);
    orve_set_cloud_pitch(h, p.cloudPitch);
    Push::cloudDensity(p.cloudDensity, engine, state);

    orve_set_cloud_texture(h, p.cloudTexture);
    orve_set_cloud_spread(h, p.cloudSpread);
    orve_set_cloud_feedback(h, p.cloudFeedback);
    // Moves the knob range 0 to 1 onto -1 to 1, with the middle as zero: 0.5 gives 0 and 0.25
    // gives -0.5. The delay tone below uses the same formula.
    orve_set_cloud_tone(h, 2.0f * p.cloudTone - 1.0f);
    orve_set_cloud_seed_deterministic(h, p.cloudSeedDeterministic);
    orve_set_cloud_position_jitter(h, p.cloudPositionJitter);
    orve_set_cloud_tape_mode(h, tapeVisible ? rawOrZero(p.cloudTapeMode, 3) : 0);
    orve_set_cloud_engine_mode(h, engineVisible ? rawOrZero(p.cloudEngineMode, 3) : 0);
    orve_set_cloud_stretch_heads_locked(h, engineVisible ? p.stretchHeadsLocked : true);

    for (std::size_t i = 0; i < kOrvaneHeadCount; ++i) {
        const auto head = static_cast<std::int64_t>(i);
        orve_set_cloud_head_enabled(h, static_cast<int>(i), p.headEnabled[i]);
        orve_set_cloud_head_speed(h, static_cast<int>(i), p.headSpeedPercent[i]);
        orve_set_cloud_head_pitch(h, static_cast<int>(i), p.headPitch[i]);
        Push::cloudHeadPosition(head, p.headPosition[i], engine, state);
        orve_set_cloud_head_pan(h, static_cast<int>(i), p.headPan[i]);
        Push::headSyncTableAndFlag(head, p.headSync[i], engine, state);
        Push::headBeatsAndBase(head, p.headSyncBeats[i], engine);
        // With the engine hidden, each head gets -1, the lowest loop length and also its default
        // in the parameter table.
        Push::cloudHeadLoopLength(head, engineVisible ? p.headLoopLength[i] : -1.0f, engine, state);
    }

    // The stored flag is combined with the derived clock first, so the value sent can differ from
    // the one in the patch.
    orve_set_buffer_sync(h, ParticlesClockQuantizer::effectiveBufferSync(p.bufferSync, state.clock));
    orve_set_buffer_length_seconds(h, p.bufferLengthSeconds);
    orve_set_buffer_sync_beats(h, p.bufferSyncBeats);

    orve_set_reverb_mix(h, p.reverbMix);
    orve_set_reverb_size(h, p.reverbSize);
    orve_set_reverb_damping(h, p.reverbDamping);
    orve_set_reverb_predelay_ms(h, p.reverbPredelayMs);
    orve_set_delay_mix(h, p.delayMix);
    // The knob is scaled by 1.25 for the engine: 0.5 arrives as 0.625, 0.8 as 1.0 and the full
    // knob as 1.25.
    orve_set_delay_feedback(h, 1.25f * p.delayFeedback);
    orve_set_delay_time(h, p.delayTime);
    orve_set_delay_sync(h, p.delaySync);
    orve_set_delay_pingpong(h, p.delayPingPong);
    orve_set_delay_tone(h, 2.0f * p.delayTone - 1.0f);

    // Every slot is set, so nothing of the previous sound's modulation survives.
    const OrvaneModSlot fallback;
    // Runs over the engine's slot count, not the list's length: a shorter list is completed with
    // default slots, and entries beyond slotCount are ignored.
    for (std::size_t i = 0; i < OrvaneModSlot::slotCount; ++i) {
        engine.setModSlot(static_cast<std::int64_t>(i), i < p.modSlots.size() ? p.modSlots[i] : fallback);
    }
}

namespace OrvaneStateRestore {

// Decodes the whole document before the first setter runs, so a false result means that the engine
// still holds its previous sound. Single fields that could not be read do not cause a failure;
// they are pushed with the value that decoding left in them.
bool pushPatch(std::string_view bytes, OrvaneEngine& engine) {
    if (bytes.empty()) return false;
    const auto decoded = OrvanePresetParams::decode(bytes);
    if (!decoded) return false;
    OrvanePatch::apply(*decoded, engine, true, true);
    return true;
}

// Restores only the modulation slots from a full patch document. nullopt means that the bytes were
// empty or unreadable, which differs from a count of 0, where the document was read but held no
// slots to push.
std::optional<std::int64_t> pushSlots(std::string_view bytes, OrvaneEngine& engine) {
    if (bytes.empty()) return std::nullopt;
    const auto decoded = OrvanePresetParams::decode(bytes);
    if (!decoded) return std::nullopt;
    return pushSlots(decoded->modSlots, engine);
}

// Writes only as many slots as the list holds and returns that number. Two entries set slots 0 and
// 1 and return 2; the later slots keep what they had, unlike in OrvanePatch::apply, which resets
// them.
std::int64_t pushSlots(std::span<const OrvaneModSlot> slots, OrvaneEngine& engine) {
    const std::size_t n = std::min<std::size_t>(slots.size(), OrvaneModSlot::slotCount);
    for (std::size_t i = 0; i < n; ++i) engine.setModSlot(static_cast<std::int64_t>(i), slots[i]);
    return static_cast<std::int64_t>(n);
}

} // namespace OrvaneStateRestore

} // namespace OrvaneKit
