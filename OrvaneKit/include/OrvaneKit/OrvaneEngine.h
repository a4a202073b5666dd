/*
 * Turns typed calls into calls on the flat orve_ functions, passing the stored handle and
 * narrowing 64-bit integers to 32 bits on the way. Most settings are not kept here: the engine
 * holds them, and the matching getters ask it again. The object itself remembers little, such as
 * the last played note, the parallel mode and the sung-voice words, plus scratch lists that
 * telemetry is copied into before a caller's body reads it. The type-level members need no engine,
 * and the free functions at the end do the audio-path calls on a bare handle without touching any
 * of the object's state.
 */
#pragma once
// The editor's object for one engine handle: one member per flat engine function, with the few
// conversions between the editor's knob values and the engine's units. It either creates and owns
// an engine or adopts a handle someone else owns. One thread at a time; no locks.
#include "OrvaneKit/EnumSupport.h"
#include "OrvaneKit/ExciterMode.h"
#include "OrvaneKit/ExciterSlotKind.h"
#include "OrvaneKit/OrvaneMidiCc.h"
#include "OrvaneKit/OrvaneModSlot.h"
#include "OrvaneKit/OrvaneModTarget.h"
#include "OrvaneKit/ResonatorModel.h"
#include "OrvaneKit/TextureMode.h"
#include "OrvaneKit/VocalBoardReading.h"

#include <orvane.h>

#include <algorithm>
#include <array>
#include <concepts>
#include <initializer_list>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace OrvaneKit {

// The C engine struct's name is hidden by the class below; this names the raw handle.
using EngineHandle = ::OrvaneEngine*;

// The argument record of OrvaneEngine::setStrumCharacter, passed to the engine in this order.
struct StrumCharacter {
    // setStrumCharacter() reads these by name, so reordering the fields would leave the engine
    // call intact but silently change the meaning of any positional initialiser, as six of the
    // seven are plain floats.
    float attackMs = 0.0f;
    float decayMs = 0.0f;
    float releaseMs = 0.0f;
    float highPassHz = 0.0f;
    float burstLengthMs = 0.0f;
    float level = 0.0f;
    bool noiseOnly = false;

    bool operator==(const StrumCharacter&) const = default;
};

class OrvaneEngine final {
public:
    // Set of the resonance tamer's bands (the engine keeps only these two bits).
    struct ResonanceTamer {
        // Each band is one bit, so sets combine with plain integer operations: both bands together
        // are 2 | 4 = 6.
        static constexpr int multibandBit = 2;
        static constexpr int spectralBit = 4;

        // Kept exactly as given. Bits other than the two bands are not masked off here, and they
        // take part in equality and isEmpty(), so a set built from raw 1 is neither empty nor
        // equal to the default one.
        int rawValue = 0;

        static constexpr ResonanceTamer multiband() { return {multibandBit}; }
        static constexpr ResonanceTamer spectral() { return {spectralBit}; }
        constexpr ResonanceTamer() = default;
        // Deliberately usable as an implicit conversion: the set operations below return a braced
        // integer and rely on it.
        constexpr ResonanceTamer(int raw) : rawValue(raw) {}
        // Joins the members' bits, so {multiband(), spectral()} gives 6 and naming a band twice
        // changes nothing.
        constexpr ResonanceTamer(std::initializer_list<ResonanceTamer> members) {
            for (auto m : members) {
                rawValue |= m.rawValue;
            }
        }

        // True only when every bit of m is present: 6 contains 4, but 2 does not contain 6, since
        // 2 & 6 is 2. An empty m is contained in every set.
        constexpr bool contains(ResonanceTamer m) const { return (rawValue & m.rawValue) == m.rawValue; }
        constexpr bool isEmpty() const { return rawValue == 0; }
        constexpr ResonanceTamer unionWith(ResonanceTamer o) const { return {rawValue | o.rawValue}; }
        constexpr ResonanceTamer intersection(ResonanceTamer o) const { return {rawValue & o.rawValue}; }
        // Keeps the bands that are in exactly one of the two sets: 6 and 2 give 4.
        constexpr ResonanceTamer symmetricDifference(ResonanceTamer o) const {
            return {rawValue ^ o.rawValue};
        }
        constexpr void insert(ResonanceTamer m) { rawValue |= m.rawValue; }
        // Clears only the bits of m, so removing a band that is not in the set has no effect: 6
        // without 2 is 4, and 4 without 2 is still 4.
        constexpr void remove(ResonanceTamer m) { rawValue &= ~m.rawValue; }
        // A member is a bare bit with nothing attached that could be replaced, so updating comes
        // down to inserting.
        constexpr void update(ResonanceTamer m) { insert(m); }
        // Looks for bits that o lacks. 2 is a subset of 6 because nothing remains after masking; 6
        // is not a subset of 2 because bit 4 remains.
        constexpr bool isSubset(ResonanceTamer o) const { return (rawValue & ~o.rawValue) == 0; }
        constexpr bool isDisjoint(ResonanceTamer o) const { return (rawValue & o.rawValue) == 0; }
        constexpr bool operator==(const ResonanceTamer&) const = default;
    };

    // The numbers of these three enumerations are cast straight to int for the engine, so they
    // must not be renumbered. Their cases are repeated in the EnumCases lists after the class,
    // which need the same change when a case is added.
    enum class CloudTapeMode : int { stereo16 = 0, muLawStereo = 1, mono16 = 2, muLawMono = 3 };
    enum class CloudEngineMode : int { granular = 0, loopingDelay = 1, stretch = 2, spectral = 3 };
    enum class DelayTimeChangeMode : int { tape = 0, fade = 1 };

    // A copy of the engine's CMidiOutEvent, field for field.
    struct MidiOutEventRecord {
        float note = 0.0f;
        std::uint32_t noteId = 0;
        std::uint8_t velocity = 0;
        std::uint8_t source = 0;
        std::uint8_t kind = 0;
        std::uint16_t frameOffset = 0;

        bool operator==(const MidiOutEventRecord&) const = default;
    };

    // ---- type-level members ----
    static constexpr std::string_view velocityToBrightnessKey = "orvane.velocityToBrightness";
    static constexpr int cloudHeadCount = 3;
    static constexpr int cloudStretchVoices = 3;
    static constexpr int cloudSpectralVoices = 1;
    static constexpr int cloudVoiceCount(CloudEngineMode mode) {
        // Only spectral has a single voice. The other three modes, granular and loopingDelay
        // included, take the stretch figure of 3.
        return mode == CloudEngineMode::spectral ? cloudSpectralVoices : cloudStretchVoices;
    }
    static constexpr std::array<std::string_view, 16> vocalSyllableNames{
        "LA", "DA", "DO", "SO", "FA", "MI", "RE", "TI", "NA", "HA", "DOO", "BA", "TRA", "PA", "YA", "HEY"};
    static constexpr std::array<std::string_view, 5> vocalVowelNames{"AH", "EE", "OO", "EH", "OH"};
    // Only an answer of exactly 1 counts as available; any other number reads as not available.
    static bool vocalSynthAvailable() { return orve_voice_sim_available() == 1; }

    static std::int64_t parallelSustainModel(std::int64_t mode, std::int64_t slavedModel) {
        // Needs no engine handle: the result comes from the arguments alone, which is why this and
        // the neighbouring helpers are static.
        return orve_parallel_b_model(narrow(mode), narrow(slavedModel));
    }
    static float parallelSustainDamping(std::int64_t mode, float slavedDamping) {
        return orve_parallel_b_damping(narrow(mode), slavedDamping);
    }
    static float parallelSustainStrumNote(std::int64_t mode, float lastNote, float anchorNote) {
        return orve_parallel_b_strum_note(narrow(mode), lastNote, anchorNote);
    }
    static float parallelSustainOutputGain(bool parallelOn, float droneLevel, float strumGain) {
        return orve_parallel_b_output_gain(parallelOn ? 1 : 0, droneLevel, strumGain);
    }
    // The engine takes the degree count first.
    static std::int64_t layerNoteDegree(float position, std::int64_t degreeCount) {
        return orve_layer_note_degree(narrow(degreeCount), position);
    }
    static std::int64_t resonatorNumChords(std::int64_t table, std::int64_t polyphony) {
        return orve_resonator_num_chords(narrow(table), narrow(polyphony));
    }
    static float cloudPositionJitterSeconds(float forKnob) {
        return orve_cloud_position_jitter_seconds_for(forKnob);
    }

    // ---- construction and teardown ----
    struct Adopting {};
    // Passed as the first argument to choose the constructor that wraps an existing handle. The
    // type is empty and exists only for that overload choice.
    static constexpr Adopting adopting{};

    // Creates and owns an engine; a null engine ends the program (there is nothing to fall back on).
    OrvaneEngine(double sampleRate, std::int64_t maxBlockSize);
    // Wraps a handle someone else owns and configured: no engine call, no preference read.
    OrvaneEngine(Adopting, EngineHandle handle, double sampleRate, std::int64_t maxBlockSize);
    ~OrvaneEngine();
    // A copy would hold the same handle, and with ownsHandle_ set both objects would take
    // themselves for its owner. Deleting the copy operations also leaves the class without move
    // operations, so an engine object has to be passed on by reference or pointer.
    OrvaneEngine(const OrvaneEngine&) = delete;
    OrvaneEngine& operator=(const OrvaneEngine&) = delete;

    // Hands out the handle without passing on ownership. The free functions at the end of the
    // header take it, and it is of use only as long as the engine behind it exists.
    EngineHandle renderHandle() const { return handle_; }
    bool ownsHandle() const { return ownsHandle_; }
    double sampleRate() const { return sampleRate_; }
    std::int64_t maxBlockSize() const { return maxBlockSize_; }
    // Answers from this object, not from the engine. Note-offs do not clear it, and notes started
    // through noteOnFromHost() or the free functions do not change it.
    std::int64_t lastPlayedNote() const { return lastPlayedNote_; }

    void prepare(double sampleRate, std::int64_t maxBlockSize);
    void render(float* left, float* right, std::int64_t frames) {
        // The null pointer is the input argument: this path gives the engine no incoming audio.
        // orvaneEngineRender() below is the call that passes an input on.
        orve_render(handle_, nullptr, left, right, narrow(frames));
    }
    // Advances the engine's clocks and envelopes by one block, discarding the output.
    void renderSilentBlock(std::int64_t frames);

    // ---- notes, MIDI output and tempo ----
    void noteOn(std::integral auto note, std::int64_t velocity) {
        // Being a template, this overload matches every integer type exactly. A plain 64-bit
        // overload would leave an int argument ambiguous between it and the float one. The note is
        // remembered in full width; only the engine's copy is narrowed.
        lastPlayedNote_ = static_cast<std::int64_t>(note);
        orve_note_on(handle_, narrow(static_cast<std::int64_t>(note)), narrow(velocity));
    }
    void noteOn(float note, std::int64_t velocity);
    // Integer and fractional notes end through different engine functions. The argument's type
    // picks the overload here, as it does for noteOn().
    void noteOff(std::integral auto note) { orve_note_off(handle_, narrow(static_cast<std::int64_t>(note))); }
    void noteOff(float note) { orve_note_off_f(handle_, note); }
    void allNotesOff() { orve_all_notes_off(handle_); }
    // Host notes have their own engine functions for note-on, note-off and all-notes-off, separate
    // from the editor's. The note stays a float, so a fractional pitch such as 60.5 gets through,
    // and lastPlayedNote() is left alone.
    void noteOnFromHost(float note, std::int64_t velocity) {
        orve_note_on_host(handle_, note, narrow(velocity));
    }
    void noteOffFromHost(float note) { orve_note_off_host(handle_, note); }
    void allNotesOffFromHost() { orve_all_notes_off_host(handle_); }
    std::vector<MidiOutEventRecord> drainMidiOut(std::int64_t max);
    std::uint32_t midiOutDropped() { return orve_midi_out_dropped(handle_); }
    void setTempo(float bpm) { orve_set_tempo(handle_, bpm); }

    // ---- resonator, drone and layer ----
    void setResonatorModel(ResonatorModel m) { orve_set_resonator_model(handle_, rawValue(m)); }
    // The raw model last set (what the engine was told, even a number naming no model).
    std::int64_t resonatorModel() { return orve_get_resonator_model(handle_); }
    // Like most setters here, this passes the value on as it is: no clamping, and no copy kept in
    // the object. Callers that need a limited range have to apply it before the call.
    void setResonatorStructure(float v) { orve_set_resonator_structure(handle_, v); }
    void setResonatorBrightness(float v) { orve_set_resonator_brightness(handle_, v); }
    void setResonatorDamping(float v) { orve_set_resonator_damping(handle_, v); }
    void setResonatorPosition(float v) { orve_set_resonator_position(handle_, v); }
    void setResonatorNote(float v) { orve_set_resonator_note(handle_, v); }
    void setResonatorLevel(float v) { orve_set_resonator_level(handle_, v); }
    void setResonatorPolyphony(std::int64_t v) { orve_set_resonator_polyphony(handle_, narrow(v)); }
    void setResonatorChord(std::int64_t v) { orve_set_resonator_chord(handle_, narrow(v)); }
    void setResonatorChordTable(std::int64_t v) { orve_set_resonator_chord_table(handle_, narrow(v)); }
    // Not const, unlike parallelMode() or sampleRate(): those answer from a member, while this one
    // asks the engine on each call.
    std::int64_t resonatorPolyphony() { return orve_get_polyphony(handle_); }
    std::int64_t activeVoices() { return orve_get_active_voices(handle_); }
    bool resonatorParity() { return orve_get_resonator_parity(handle_); }
    void setResonatorParity(bool on) { orve_set_resonator_parity(handle_, on); }
    void setMotorRate(float hz) { orve_set_motor_rate(handle_, hz); }
    void setMotorSpeed(std::int64_t step) { orve_set_motor_speed(handle_, narrow(step)); }
    void setMotorDepth(float depth) { orve_set_motor_depth(handle_, depth); }
    void setExcitationCutoffHz(float v) { orve_set_excitation_cutoff_hz(handle_, v); }
    void setExcitationResonance(float v) { orve_set_excitation_resonance(handle_, v); }
    void setExcitationMode(float v) { orve_set_excitation_mode(handle_, v); }
    void setExcitationKeyTrack(float v) { orve_set_excitation_key_track(handle_, v); }
    float excitationCutoffHz() { return orve_get_excitation_cutoff_hz(handle_); }
    float excitationResonance() { return orve_get_excitation_resonance(handle_); }
    // Forwards only: the stored parallelMode() is written by parallelMode(int) alone.
    void setParallelMode(std::int64_t mode) { orve_set_parallel_mode(handle_, narrow(mode)); }
    // Can differ from what the engine was told last: after parallelMode(2) and then
    // setParallelMode(1) the engine has been given 1 and this still returns 2.
    std::int64_t parallelMode() const { return parallelModeStorage_; }
    void parallelMode(std::int64_t mode) {
        // Stores the full 64-bit value before the engine gets the narrowed one. Use this overload
        // rather than setParallelMode() when the value has to be read back later.
        parallelModeStorage_ = mode;
        orve_set_parallel_mode(handle_, narrow(mode));
    }
    void setDroneLevel(float v) { orve_set_drone_level(handle_, v); }
    void setDroneDetune(float semitones) { orve_set_drone_detune(handle_, semitones); }
    void setVoiceWidth(float v) { orve_set_voice_width(handle_, v); }
    void layerSetNoteTable(std::span<const std::uint8_t> notes) {
        // The table crosses as a pointer and a count. An empty span sends a count of 0, possibly
        // with a null pointer.
        orve_layer_set_note_table(handle_, notes.data(), countOf(notes.size()));
    }
    void layerSetFreqTable(std::span<const float> notes) {
        orve_layer_set_freq_table(handle_, notes.data(), countOf(notes.size()));
    }
    float layerLastStrumNote() { return orve_layer_last_strum_note(handle_); }
    std::int64_t layerLastStrumVelocity() { return orve_layer_last_strum_velocity(handle_); }
    void debugSetExciterFrequencyOffsetForTest(float semitones) {
        orve_debug_set_exciter_frequency_offset_for_test(handle_, semitones);
    }

    // ---- exciters, strum and tamer ----
    void setExciterMode(ExciterMode m) { orve_set_exciter_mode(handle_, rawValue(m)); }
    void setInternalExciter(bool on) { orve_set_internal_exciter(handle_, on); }
    void setFriction(float v) { orve_set_friction(handle_, v); }
    void setImpactHardness(float v) { orve_set_impact_hardness(handle_, v); }
    void setStructureEnvelope(float v) { orve_set_structure_envelope(handle_, v); }
    // The four stages can only be set together. To change one of them, read the other three back
    // through the getters below and pass them in again.
    void setExciterEnvelope(float attack, float decay, float sustain, float release) {
        orve_set_exciter_envelope(handle_, attack, decay, sustain, release);
    }
    float exciterAttack() { return orve_get_exciter_attack(handle_); }
    float exciterDecay() { return orve_get_exciter_decay(handle_); }
    float exciterSustain() { return orve_get_exciter_sustain(handle_); }
    float exciterRelease() { return orve_get_exciter_release(handle_); }
    void setExciterOnsetDelay(float s) { orve_set_exciter_onset_delay(handle_, s); }
    void setExciterSpread(float s) { orve_set_exciter_spread(handle_, s); }
    void setExciterMix(float v) { orve_set_exciter_mix(handle_, v); }
    // Sends the slot's own code, which differs from the ExciterMode number of the same name:
    // plectrum goes out as 6 here but as 2 through setExciterMode(). The two enumerations must not
    // be cast into one another.
    void setExciterSlotAKind(ExciterSlotKind k) { orve_set_exciter_slot_a_kind(handle_, rawValue(k)); }
    void setExciterSlotBKind(ExciterSlotKind k) { orve_set_exciter_slot_b_kind(handle_, rawValue(k)); }
    void setExciterSlotBFriction(float v) { orve_set_exciter_slot_b_friction(handle_, v); }
    void setExciterSlotBHardness(float v) { orve_set_exciter_slot_b_hardness(handle_, v); }
    bool velocityToBrightness() { return orve_get_velocity_brightness(handle_); }
    void setVelocityToBrightness(bool on) { orve_set_velocity_brightness(handle_, on); }
    float bloom() { return orve_get_bloom(handle_); }
    void setBloom(float v) { orve_set_bloom(handle_, v); }
    // The engine takes the position first.
    void strumExcite(float intensity, float position) { orve_strum_excite(handle_, position, intensity); }
    void setStrumCharacter(const StrumCharacter& c) {
        // The order of these arguments is the engine's. The first six are all floats, so the
        // compiler would accept two of them swapped without complaint.
        orve_set_strum_character(handle_, c.attackMs, c.decayMs, c.releaseMs, c.highPassHz, c.burstLengthMs,
                                 c.level, c.noiseOnly);
    }
    void setVisualStrumExciter(ExciterMode m) { orve_set_visual_strum_exciter(handle_, rawValue(m)); }
    // This engine function takes the intensity first, the reverse of orve_strum_excite() above.
    // Both arguments are floats, so nothing but care keeps them apart.
    void visualStrum(float intensity, float position) { orve_visual_strum(handle_, intensity, position); }
    void visualStrumRelease() { orve_visual_strum_release(handle_); }
    ResonanceTamer resonanceTamer() { return ResonanceTamer{orve_get_resonance_tamer(handle_)}; }
    // Replaces the whole set. To add one band this way, read the set, insert the band and write it
    // back: 2 with spectral inserted is written as 6. The two setters below switch a single band
    // by its own engine function.
    void setResonanceTamer(ResonanceTamer t) { orve_set_resonance_tamer(handle_, t.rawValue); }
    void setTameMultiband(bool on) { orve_set_tame_multiband(handle_, on); }
    void setTameSpectral(bool on) { orve_set_tame_spectral(handle_, on); }

    // ---- sung voice ----
    void setVocalSynth(bool on);
    // Reports the switch remembered in this object; the engine is not asked.
    bool vocalSynthOn() const { return vocalSynthOn_; }
    void setVocalSends(float toResonator, float direct) {
        orve_set_voice_sim_sends(handle_, toResonator, direct);
    }
    void setVocalBody(float body);
    void setVocalVocalize(float v) { orve_set_voice_sim_vocalize(handle_, v); }
    void setVocalGlide(float v) { orve_set_voice_sim_glide(handle_, v); }
    void setVocalDynamics(float v) { orve_set_voice_sim_dynamics(handle_, v); }
    // The first tone value (breath) is fixed; the editor offers tension and vibrato only.
    void setVocalTone(float tension, float vibrato) {
        orve_set_voice_sim_tone(handle_, 0.2f, tension, vibrato);
    }
    void setVocalWords(std::optional<std::string_view> text);
    const std::vector<std::string>& vocalWords() const { return vocalWords_; }
    std::optional<std::string> vocalWord(std::int64_t forSyllable);
    bool vocalTelemetry(std::vector<float>& into);
    VocalBoardReading vocalBoardReading(std::vector<float>& scratch);

    // ---- texture ----
    TextureMode textureMode() {
        // The engine's number is matched against the TextureMode cases, and a number that names
        // none of them reads as cloud, so callers always get a declared case.
        return fromRaw<TextureMode>(orve_get_texture_mode(handle_)).value_or(TextureMode::cloud);
    }
    void setTextureMode(TextureMode m) { orve_set_texture_mode(handle_, rawValue(m)); }
    void setTextureSizeMs(float v) { orve_set_texture_size_ms(handle_, v); }
    void setTextureDensityHz(float v) { orve_set_texture_density_hz(handle_, v); }
    void setTextureSpread(float v) { orve_set_texture_spread(handle_, v); }
    void setTexturePosition(float v) { orve_set_texture_position(handle_, v); }
    void setTextureJitter(float v) { orve_set_texture_jitter(handle_, v); }
    void setTexturePitch(float semitones) { orve_set_texture_pitch(handle_, semitones); }
    void setTextureOctaveProb(float v) { orve_set_texture_octave_prob(handle_, v); }
    void setTextureCutoff(float v) { orve_set_texture_cutoff(handle_, v); }
    void setTextureResonance(float v) { orve_set_texture_resonance(handle_, v); }
    void setTextureMix(float v) { orve_set_texture_mix(handle_, v); }
    float textureMix() { return orve_get_texture_mix(handle_); }
    void setTextureOverlap(float v) { orve_set_texture_overlap(handle_, v); }
    void setTextureWindowShape(float v) { orve_set_texture_window_shape(handle_, v); }
    void setTextureReverseProb(float v) { orve_set_texture_reverse_prob(handle_, v); }
    float particlesResonatorSend() { return orve_get_particles_resonator_send(handle_); }
    void setParticlesResonatorSend(float v) { orve_set_particles_resonator_send(handle_, v); }
    float texturePlayhead() { return orve_get_texture_playhead(handle_); }

    // ---- particles cloud, tape and buffer ----
    void setCloudEngine(std::int64_t engine) { orve_set_cloud_engine(handle_, narrow(engine)); }
    // The knob runs the other way from the engine's tape position.
    void setCloudPosition(float v) { orve_set_cloud_position(handle_, 1.0f - v); }
    void setCloudSize(float v) { orve_set_cloud_size(handle_, v); }
    void setCloudPitch(float semitones) { orve_set_cloud_pitch(handle_, semitones); }
    void setCloudDensity(float v) { orve_set_cloud_density(handle_, v); }
    void setCloudGrainBeats(float v) { orve_set_cloud_grain_beats(handle_, v); }
    void setCloudTexture(float v) { orve_set_cloud_texture(handle_, v); }
    void setCloudSpread(float v) { orve_set_cloud_spread(handle_, v); }
    void setCloudFeedback(float v) { orve_set_cloud_feedback(handle_, v); }
    void setCloudScanSpeed(float v) { orve_set_cloud_scan_speed(handle_, v); }
    void setCloudPositionJitter(float v) { orve_set_cloud_position_jitter(handle_, v); }
    // 0..1 knob to the engine's −1..1 tone.
    void setCloudTone(float v) { orve_set_cloud_tone(handle_, 2.0f * v - 1.0f); }
    float cloudGrainBeats() { return orve_get_cloud_grain_beats(handle_); }
    void setCloudSeedDeterministic(bool on) { orve_set_cloud_seed_deterministic(handle_, on); }
    bool getCloudSeedDeterministic() { return orve_get_cloud_seed_deterministic(handle_); }
    float getCloudPositionJitter() { return orve_get_cloud_position_jitter(handle_); }
    float getCloudPositionJitterSpan() { return orve_get_cloud_position_jitter_span(handle_); }
    float getCloudPositionJitterSeconds() { return orve_get_cloud_position_jitter_seconds(handle_); }
    void setCloudTapeMode(CloudTapeMode m) { orve_set_cloud_tape_mode(handle_, static_cast<int>(m)); }
    CloudTapeMode getCloudTapeMode();
    // The tape format is an argument here and in the capacity query below, so a format can be
    // asked about without selecting it first.
    float cloudTapeMaxSeconds(CloudTapeMode m) {
        return orve_get_cloud_tape_max_seconds(handle_, static_cast<int>(m));
    }
    float cloudTapeCapacitySeconds(CloudTapeMode m) {
        return orve_get_cloud_tape_capacity_seconds(handle_, static_cast<int>(m));
    }
    // Calls a different engine function from setCloudEngine() above, which takes a bare number.
    // Here the number comes from the enumeration.
    void setCloudEngineMode(CloudEngineMode m) { orve_set_cloud_engine_mode(handle_, static_cast<int>(m)); }
    CloudEngineMode getCloudEngineMode();
    bool cloudFreeze() { return orve_get_cloud_freeze(handle_); }
    void setCloudFreeze(bool on) { orve_set_cloud_freeze(handle_, on); }
    void setBufferSync(bool on) { orve_set_buffer_sync(handle_, on); }
    void setBufferLengthSeconds(float s) { orve_set_buffer_length_seconds(handle_, s); }
    void setBufferSyncBeats(float b) { orve_set_buffer_sync_beats(handle_, b); }
    float bufferLengthSeconds() { return orve_get_buffer_length_seconds(handle_); }
    std::int64_t copyCloudWaveform(std::vector<float>& points) {
        // The vector's present size is the number of points asked for, and it is not resized here.
        // Size it before the call, as an empty one asks for 0 points, and take the number of
        // points from the return value rather than from the size.
        return orve_copy_cloud_waveform(handle_, points.data(), countOf(points.size()));
    }
    float cloudWriteHead() { return orve_get_cloud_write_head(handle_); }

    // ---- playheads (head 0 … 2) ----
    void setCloudHeadEnabled(std::int64_t head, bool on) {
        // The head number is narrowed but not checked against cloudHeadCount, here and in the
        // other playhead calls; keeping it within 0 to 2 is the caller's part.
        orve_set_cloud_head_enabled(handle_, narrow(head), on);
    }
    void setCloudHeadSync(std::int64_t head, bool on) { orve_set_cloud_head_sync(handle_, narrow(head), on); }
    void setCloudHeadSpeed(std::int64_t head, float v) {
        orve_set_cloud_head_speed(handle_, narrow(head), v);
    }
    void setCloudHeadPitch(std::int64_t head, float v) {
        orve_set_cloud_head_pitch(handle_, narrow(head), v);
    }
    void setCloudHeadPan(std::int64_t head, float v) { orve_set_cloud_head_pan(handle_, narrow(head), v); }
    void setCloudHeadLoopLength(std::int64_t head, float v) {
        orve_set_cloud_head_loop_length(handle_, narrow(head), v);
    }
    void setCloudHeadSyncBeats(std::int64_t head, float v) {
        orve_set_cloud_head_sync_beats(handle_, narrow(head), v);
    }
    void setCloudHeadPositionAbsolute(std::int64_t head, float v) {
        // Passed on unflipped, in the engine's own direction, unlike setCloudHeadPosition() below.
        orve_set_cloud_head_position_abs(handle_, narrow(head), v);
    }
    void setCloudHeadPosition(std::int64_t head, float v) {
        // Flipped like the cloud position: a knob at 0.25 reaches the engine as 0.75.
        orve_set_cloud_head_position(handle_, narrow(head), 1.0f - v);
    }
    void setCloudHeadDivBase(std::int64_t head, float knob) {
        orve_set_cloud_head_div_base(handle_, narrow(head), knob);
    }
    void applyHeadDivKnob(std::int64_t head, float knob) {
        orve_apply_head_div_knob(handle_, narrow(head), knob);
    }
    float cloudHeadLoopLength(std::int64_t head) {
        return orve_get_cloud_head_loop_length(handle_, narrow(head));
    }
    float cloudHeadSyncBeats(std::int64_t head) {
        return orve_get_cloud_head_sync_beats(handle_, narrow(head));
    }
    // The engine's own value without a flip, so it must not be compared directly with the knob
    // value from cloudHeadPositionParam().
    float cloudHeadPosition(std::int64_t head) { return orve_get_cloud_head_position(handle_, narrow(head)); }
    float cloudHeadVelocity(std::int64_t head) { return orve_get_cloud_head_velocity(handle_, narrow(head)); }
    bool cloudHeadActive(std::int64_t head) { return orve_get_cloud_head_active(handle_, narrow(head)); }
    float cloudHeadPositionParam(std::int64_t head) {
        // Undoes the flip of setCloudHeadPosition(): an engine value of 0.75 comes back as the
        // knob's 0.25. The two have to change together.
        return 1.0f - orve_get_cloud_head_position_param(handle_, narrow(head));
    }
    void setCloudStretchHeadsLocked(bool on) { orve_set_cloud_stretch_heads_locked(handle_, on); }
    bool cloudStretchHeadsLocked() { return orve_get_cloud_stretch_heads_locked(handle_); }

    // ---- delay and reverb ----
    void setDelayMix(float v) { orve_set_delay_mix(handle_, v); }
    void setDelayTime(float v) { orve_set_delay_time(handle_, v); }
    // The knob's full turn reaches the engine's feedback of 1.25.
    void setDelayFeedback(float v) { orve_set_delay_feedback(handle_, v * 1.25f); }
    // Stretches the 0..1 knob to -1..1: 0 becomes -1, the centre 0.5 becomes 0 and 1 stays 1.
    // delayTone() is the inverse.
    void setDelayTone(float v) { orve_set_delay_tone(handle_, 2.0f * v - 1.0f); }
    void setDelaySync(bool on) { orve_set_delay_sync(handle_, on); }
    void setDelayPingPong(bool on) { orve_set_delay_pingpong(handle_, on); }
    void setDelayTimeChangeMode(DelayTimeChangeMode m) {
        orve_set_delay_time_change_mode(handle_, static_cast<int>(m));
    }
    float delayMix() { return orve_get_delay_mix(handle_); }
    float delayTime() { return orve_get_delay_time(handle_); }
    // Undoes the scaling in setDelayFeedback(): a knob at 0.8 is sent as 1.0 and read back as 0.8.
    // Changing the factor in one place only would make the knob jump after a reload.
    float delayFeedback() { return orve_get_delay_feedback(handle_) / 1.25f; }
    // Maps the engine's -1..1 back to the knob, so 0 reads as 0.5.
    float delayTone() { return (orve_get_delay_tone(handle_) + 1.0f) * 0.5f; }
    bool delaySyncOn() { return orve_get_delay_sync(handle_); }
    bool delayPingPongOn() { return orve_get_delay_pingpong(handle_); }
    DelayTimeChangeMode delayTimeChangeMode() {
        // Only 0 reads as tape; any other number the engine returns reads as fade.
        return orve_get_delay_time_change_mode(handle_) == 0 ? DelayTimeChangeMode::tape
                                                             : DelayTimeChangeMode::fade;
    }
    void setReverbMix(float v) { orve_set_reverb_mix(handle_, v); }
    void setReverbSize(float v) { orve_set_reverb_size(handle_, v); }
    void setReverbDamping(float v) { orve_set_reverb_damping(handle_, v); }
    void setReverbPredelayMs(float v) { orve_set_reverb_predelay_ms(handle_, v); }
    void setReverbShimmer(float v) { orve_set_reverb_shimmer(handle_, v); }
    bool reverbFreeze() { return orve_get_reverb_freeze(handle_); }
    void setReverbFreeze(bool on) { orve_set_reverb_freeze(handle_, on); }

    // ---- telemetry ----
    bool vizTelemetryEnabled() { return orve_get_viz_telemetry_enabled(handle_); }
    void setVizTelemetryEnabled(bool on) { orve_set_viz_telemetry_enabled(handle_, on); }
    float feedbackLevel() { return orve_get_feedback_level(handle_); }
    // Fresh lists, for occasional use.
    std::vector<OrvaneGrainSnapshotC> grainSnapshots(std::int64_t maxCount) {
        // The record type is spelled out and has to match the copy function's pointer type, so
        // pairing a list with the wrong engine function does not compile.
        return freshCopy<OrvaneGrainSnapshotC>(maxCount, &orve_copy_grain_snapshot);
    }
    std::vector<OrvaneLoopTapC> loopTelemetry(std::int64_t maxCount) {
        return freshCopy<OrvaneLoopTapC>(maxCount, &orve_copy_loop_telemetry);
    }
    std::vector<OrvaneSpliceEventC> spliceEvents(std::int64_t maxCount) {
        return freshCopy<OrvaneSpliceEventC>(maxCount, &orve_copy_splice_events);
    }
    // Reused scratch lists, for every display frame: once grown they allocate nothing. The body
    // sees the records in place; the view is valid only while it runs.
    template <class Body> decltype(auto) withGrainSnapshots(std::int64_t capacity, Body&& body) {
        // Returns whatever the body returns, with decltype(auto) keeping a returned reference a
        // reference. Return results worked out from the records, not the span itself, because the
        // next call refills the same list.
        return withScratch(snapshotScratch_, capacity, &orve_copy_grain_snapshot, std::forward<Body>(body));
    }
    template <class Body> decltype(auto) withLoopTelemetry(std::int64_t capacity, Body&& body) {
        return withScratch(loopTapScratch_, capacity, &orve_copy_loop_telemetry, std::forward<Body>(body));
    }
    template <class Body> decltype(auto) withScopeFrame(std::int64_t capacity, Body&& body) {
        return withScratch(scopeScratch_, capacity, &orve_copy_scope_frame, std::forward<Body>(body));
    }
    template <class Body> decltype(auto) withDryScopeFrame(std::int64_t capacity, Body&& body) {
        // Each scope has a scratch list of its own, so a body that is reading one scope may call
        // another scope's method. Calling the same method again from inside its body would
        // overwrite the points being read, or move them if the list grows.
        return withScratch(dryScopeScratch_, capacity, &orve_copy_scope_dry_frame, std::forward<Body>(body));
    }
    template <class Body> decltype(auto) withExciterScopeFrame(std::int64_t capacity, Body&& body) {
        return withScratch(excScopeScratch_, capacity, &orve_copy_exciter_scope_frame,
                           std::forward<Body>(body));
    }
    template <class Body> decltype(auto) withCloudScopeFrame(std::int64_t capacity, Body&& body) {
        return withScratch(cloudScopeScratch_, capacity, &orve_copy_cloud_scope_frame,
                           std::forward<Body>(body));
    }
    template <class Body> decltype(auto) withResAScopeFrame(std::int64_t capacity, Body&& body) {
        return withScratch(resAScopeScratch_, capacity, &orve_copy_res_a_scope_frame,
                           std::forward<Body>(body));
    }
    template <class Body> decltype(auto) withResBScopeFrame(std::int64_t capacity, Body&& body) {
        return withScratch(resBScopeScratch_, capacity, &orve_copy_res_b_scope_frame,
                           std::forward<Body>(body));
    }
    template <class Body> decltype(auto) withReverbScopeFrame(std::int64_t capacity, Body&& body) {
        return withScratch(reverbScopeScratch_, capacity, &orve_copy_reverb_scope_frame,
                           std::forward<Body>(body));
    }
    template <class Body> decltype(auto) withVoiceSnapshots(std::int64_t capacity, Body&& body) {
        return withScratch(voiceScratch_, capacity, &orve_copy_voice_snapshot, std::forward<Body>(body));
    }

    // ---- the engine's auto-player ----
    void autoSetEnabled(bool on) { orve_auto_set_enabled(handle_, on ? 1 : 0); }
    // The auto-player's switches cross as integers: true is sent as 1, and any number other than 0
    // reads back as on.
    bool autoIsEnabled() { return orve_auto_get_enabled(handle_) != 0; }
    void autoSetHostTransportRunning(bool on) { orve_auto_set_host_transport_running(handle_, on ? 1 : 0); }
    bool autoHostTransportRunning() { return orve_auto_get_host_transport_running(handle_) != 0; }
    void autoSetHostBeatPosition(double beat) { orve_auto_set_host_beat_position(handle_, beat); }
    void autoSetMode(std::int64_t mode) { orve_auto_set_mode(handle_, narrow(mode)); }
    void autoSetOctaves(std::int64_t octaves) { orve_auto_set_octaves(handle_, narrow(octaves)); }
    void autoSetTuringLength(std::int64_t length);
    void autoSetVelocity(std::int64_t base, std::int64_t jitter) {
        orve_auto_set_velocity(handle_, narrow(base), narrow(jitter));
    }
    void autoSetStepSeconds(float v) { orve_auto_set_step_seconds(handle_, v); }
    void autoSetDivisionBeats(float v) { orve_auto_set_division_beats(handle_, v); }
    void autoSetGateFraction(float v) { orve_auto_set_gate_fraction(handle_, v); }
    void autoSetLock(float v) { orve_auto_set_lock(handle_, v); }
    void autoSetGateLock(float v) { orve_auto_set_gate_lock(handle_, v); }
    void autoSetTuringRange(float v) { orve_auto_set_turing_range(handle_, v); }
    void autoSetProbability(float v) { orve_auto_set_probability(handle_, v); }
    void autoSetRestProb(float v) { orve_auto_set_rest_prob(handle_, v); }
    void autoSetSync(bool on) { orve_auto_set_sync(handle_, on ? 1 : 0); }
    void autoSetNoteTable(std::span<const std::uint8_t> notes) {
        // Same passing rule as the layer's tables: the span's pointer, with its size limited by
        // countOf().
        orve_auto_set_note_table(handle_, notes.data(), countOf(notes.size()));
    }
    void autoSetFreqTable(std::span<const float> notes) {
        orve_auto_set_freq_table(handle_, notes.data(), countOf(notes.size()));
    }
    void autoReseed(std::uint64_t seed) { orve_auto_reseed(handle_, seed); }
    std::uint32_t autoStepCounter() {
        // Keeps the low 32 bits, so the count can wrap round. Compare two readings by unsigned
        // subtraction rather than by size: from 4294967295 to 2 the difference is 3.
        return static_cast<std::uint32_t>(orve_auto_get_step_counter(handle_));
    }
    std::uint32_t autoRegisterSnapshot() { return orve_auto_get_register_snapshot(handle_); }
    std::uint32_t autoDriftSnapshot() { return orve_auto_get_drift_snapshot(handle_); }
    float autoTempoBpm() { return orve_auto_get_tempo_bpm(handle_); }

    // ---- tuning ladder and sync snapping ----
    void setTuningLadder(std::span<const float> ladder) {
        orve_set_tuning_ladder(handle_, ladder.data(), countOf(ladder.size()));
    }
    float tuningLadderSnap(float x) { return orve_tuning_ladder_snap(handle_, x); }
    void setSyncSnapTable(std::int32_t kind, std::span<const std::pair<float, float>> pairs);
    float syncSnapDebug(std::int32_t kind, float x) { return orve_sync_snap_debug(handle_, kind, x); }

    // ---- modulation ----
    void setModSlot(std::int64_t index, const OrvaneModSlot& slot) {
        // The flat record lives in this call's stack frame, so its address is good only until
        // orve_mod_set_slot() returns.
        const OrvaneModSlotC record = slot.cStruct();
        orve_mod_set_slot(handle_, narrow(index), &record);
    }
    void clearModSlot(std::int64_t index) { orve_mod_clear_slot(handle_, narrow(index)); }
    void setBreathe(bool on, float depth) { orve_mod_set_breathe(handle_, on ? 1 : 0, depth); }
    std::pair<float, float> modTelemetry(std::int64_t slot) {
        // Both start at zero, so the caller gets a phase and a value of 0 for a slot the engine
        // writes nothing for. The pair holds the phase first, then the value.
        float phase = 0.0f;
        float value = 0.0f;
        orve_mod_read_telemetry(handle_, narrow(slot), &phase, &value);
        return {phase, value};
    }
    std::map<OrvaneModTarget, float> modTargetValues();
    std::set<OrvaneModTarget> modTargetActive();

    // ---- MIDI controller map and learn (main thread; defined in OrvaneEngineMidiCc.cpp) ----
    std::vector<OrvaneMidiCcChange> takeMidiCcChanges();
    std::vector<OrvaneMidiCcSlot> midiCcSlots();
    // Arms learn for a learnable address; false, nothing armed, otherwise.
    bool armMidiLearn(OrvaneParamAddress address);
    void cancelMidiLearn();
    std::optional<std::int64_t> takeMidiLearned();
    // A controller number no int holds changes nothing.
    void clearMidiCc(std::int64_t cc);
    void restoreMidiCc(std::int64_t cc);
    void resetMidiCcMap();
    std::string midiCcOverrides();
    void setMidiCcOverrides(std::string_view text);
    std::int64_t midiCcChannel();
    void setMidiCcChannel(std::int64_t channel); // outside the int range: any channel

    // Integers cross the flat interface as 32 bits (two's complement wrap, as the engine expects).
    static constexpr std::int32_t narrow(std::int64_t v) { return static_cast<std::int32_t>(v); }

private:
    // Limits a size instead of wrapping it as narrow() would: 3000000000 becomes 2147483647, where
    // narrow() would give the negative count -1294967296.
    static std::int32_t countOf(std::size_t n) {
        return static_cast<std::int32_t>(std::min<std::size_t>(n, INT32_MAX));
    }

    // Builds a new list on each call: allocates maxCount zeroed records, lets the engine fill
    // them, then cuts the list down to the number it reports.
    template <class Record>
    std::vector<Record> freshCopy(std::int64_t maxCount, int (*copy)(EngineHandle, Record*, int)) {
        // Rejects bad counts before the cast to an unsigned size, which would turn -1 into an
        // enormous allocation. Such a request returns an empty list without an engine call. A
        // maxCount of 0 passes and also ends up empty.
        if (maxCount < 0 || maxCount > INT32_MAX) {
            return {};
        }
        std::vector<Record> records(static_cast<std::size_t>(maxCount), Record{});
        const int n = copy(handle_, records.data(), static_cast<int>(maxCount));
        // The engine's count is held within 0..maxCount: 37 of 100 leaves 37 records, and a
        // negative answer leaves none. Without the clamp, a negative count would become a huge
        // resize.
        records.resize(static_cast<std::size_t>(std::clamp<std::int64_t>(n, 0, maxCount)));
        return records;
    }

    // The path shared by the with… methods: grow the list if needed, let the engine fill it, then
    // run the body on the filled part. The list belongs to the object and keeps its size between
    // calls, which is what spares the allocation on later frames.
    template <class Record, class Body>
    decltype(auto) withScratch(std::vector<Record>& scratch, std::int64_t capacity,
                               int (*copy)(EngineHandle, Record*, int), Body&& body) {
        // The test for a positive capacity has to come before the unsigned cast, or -1 would look
        // larger than any list. A capacity that is zero, negative or beyond the int range does not
        // stop the call; the list is used at its present size.
        if (capacity > 0 && static_cast<std::uint64_t>(capacity) > scratch.size() && capacity <= INT32_MAX) {
            scratch.assign(static_cast<std::size_t>(capacity), Record{});
        }
        // The engine is offered the whole list, not just the requested capacity. Capacity is
        // therefore a minimum size and no limit on the records: asking for 64 with a list of 256
        // can yield up to 256.
        const int n = copy(handle_, scratch.data(), countOf(scratch.size()));
        // Turns the engine's answer into a valid length: zero or a negative number gives an empty
        // span, and a number above the list's size is cut to that size. The body still runs when
        // there are no records.
        const std::size_t k = n <= 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), scratch.size());
        return std::forward<Body>(body)(std::span<const Record>(scratch.data(), k));
    }

    // The forwarding members pass this on without a check, so an adopted handle has to stay valid
    // for as long as calls are made through the object.
    EngineHandle handle_ = nullptr;
    bool ownsHandle_ = false;
    double sampleRate_ = 0.0;
    std::int64_t maxBlockSize_ = 0;
    // The starting value gives lastPlayedNote() an answer before the first note.
    std::int64_t lastPlayedNote_ = 48;
    // Only a memory of the last parallelMode(mode) call; the engine keeps its own value.
    std::int64_t parallelModeStorage_ = 0;
    bool vocalSynthOn_ = false;
    std::vector<std::string> vocalWords_;
    // Starting sizes for the scratch lists. Displays that ask for no more than these never cause
    // an allocation in withScratch(). The vector type is repeated because a member initialiser
    // cannot use parentheses directly, and braces would first be tried as a list of elements.
    std::vector<OrvaneGrainSnapshotC> snapshotScratch_ = std::vector<OrvaneGrainSnapshotC>(256);
    std::vector<OrvaneLoopTapC> loopTapScratch_ = std::vector<OrvaneLoopTapC>(8);
    std::vector<OrvaneScopePointC> scopeScratch_ = std::vector<OrvaneScopePointC>(1024);
    std::vector<OrvaneScopePointC> dryScopeScratch_ = std::vector<OrvaneScopePointC>(1024);
    std::vector<OrvaneScopePointC> excScopeScratch_ = std::vector<OrvaneScopePointC>(1024);
    std::vector<OrvaneScopePointC> cloudScopeScratch_ = std::vector<OrvaneScopePointC>(1024);
    std::vector<OrvaneScopePointC> resAScopeScratch_ = std::vector<OrvaneScopePointC>(1024);
    std::vector<OrvaneScopePointC> resBScopeScratch_ = std::vector<OrvaneScopePointC>(1024);
    std::vector<OrvaneScopePointC> reverbScopeScratch_ = std::vector<OrvaneScopePointC>(1024);
    // Four voice records to begin with; a larger capacity passed to withVoiceSnapshots() grows the
    // list.
    std::vector<OrvaneVoiceSnapshotC> voiceScratch_ = std::vector<OrvaneVoiceSnapshotC>(4);
};

// These specialisations stand after the class because a template of the namespace has to be
// specialised at namespace scope. allCases() and fromRaw() do not compile for the nested
// enumerations without them.
template <> struct EnumCases<OrvaneEngine::CloudTapeMode> {
    using M = OrvaneEngine::CloudTapeMode;
    static constexpr std::array<M, 4> values{M::stereo16, M::muLawStereo, M::mono16, M::muLawMono};
};
template <> struct EnumCases<OrvaneEngine::CloudEngineMode> {
    using M = OrvaneEngine::CloudEngineMode;
    // A mode left out here would still be accepted by the setter, but fromRaw() would not find it
    // when the engine's number is turned back into a case.
    static constexpr std::array<M, 4> values{M::granular, M::loopingDelay, M::stretch, M::spectral};
};
template <> struct EnumCases<OrvaneEngine::DelayTimeChangeMode> {
    using M = OrvaneEngine::DelayTimeChangeMode;
    static constexpr std::array<M, 2> values{M::tape, M::fade};
};

// ---- free functions on a raw handle (the plug-in's audio path) ----
inline void orvaneEngineRender(EngineHandle h, const float* input, float* left, float* right,
                               std::int32_t frames) {
    // Passes the input pointer through, unlike the member render(), which gives the engine none.
    orve_render(h, input, left, right, frames);
}
inline void orvaneNoteOn(EngineHandle h, std::int32_t note, std::int32_t velocity) {
    // Goes round the object, so a note started here does not show in lastPlayedNote().
    orve_note_on(h, note, velocity);
}
inline void orvaneNoteOff(EngineHandle h, std::int32_t note) { orve_note_off(h, note); }
inline void orvaneAllNotesOff(EngineHandle h) { orve_all_notes_off(h); }
inline void orvaneNoteOnHost(EngineHandle h, std::int32_t note, std::int32_t velocity) {
    // The host functions take the note as a float. Whole MIDI note numbers convert exactly, so the
    // note-off below arrives with the very value its note-on had.
    orve_note_on_host(h, static_cast<float>(note), velocity);
}
inline void orvaneNoteOffHost(EngineHandle h, std::int32_t note) {
    orve_note_off_host(h, static_cast<float>(note));
}
inline void orvaneAllNotesOffHost(EngineHandle h) { orve_all_notes_off_host(h); }
inline void orvaneSetTempo(EngineHandle h, float bpm) { orve_set_tempo(h, bpm); }
inline void orvaneSetHostBeatPosition(EngineHandle h, double beat) {
    orve_auto_set_host_beat_position(h, beat);
}
inline void orvaneSetHostTransportRunning(EngineHandle h, bool running) {
    // The flag crosses as 1 or 0, the same form autoSetHostTransportRunning() sends.
    orve_auto_set_host_transport_running(h, running ? 1 : 0);
}
inline std::uint32_t orvaneMidiOutDropped(EngineHandle h) { return orve_midi_out_dropped(h); }
// Drains into the caller's records; slots after the returned count are left as they were.
std::int64_t orvaneDrainMidiOut(EngineHandle h, std::span<OrvaneEngine::MidiOutEventRecord> into);

} // namespace OrvaneKit
