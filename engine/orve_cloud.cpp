// Particles-stage controls of the flat interface: the granular voice's texture settings and
// the tape/texture engine's cloud, heads, tempo, buffer and tape format, with the tape view's
// read-outs and the particles telemetry.
#include "ControlMath.h"
#include "ModTargets.h"
#include "dspkit/Math.h"
#include "orve_handle.h"

#include <algorithm>
#include <cmath>

using dspkit::Clamp;
using Orvane::OrvaneEngineImpl;
using Orvane::ReadEngine;
using Orvane::WithEngine;

namespace {
// Guards the per-head arrays and modulation targets: there are three heads, numbered 0 to 2.
// Functions that index an array themselves must call this first.
bool validHead(int head) { return head >= 0 && head < 3; }
// Turns the first head's target and a head index into that head's own target. It does not check
// the index, so callers run validHead before it.
int headTarget(Orvane::ModTarget head1Target, int head) { return Orvane::HeadTarget(head1Target, head); }
} // namespace

extern "C" {

// ---- granular voice ----
void orve_set_texture_mode(OrvaneEngine* e, int mode) {
    WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetTextureMode(mode); });
}
int orve_get_texture_mode(OrvaneEngine* e) {
    return ReadEngine(e, 0, [](OrvaneEngineImpl& x) { return x.textureMode.load(); });
}
void orve_set_texture_size_ms(OrvaneEngine* e, float ms) {
    WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetTextureSizeMs(ms); });
}
void orve_set_texture_density_hz(OrvaneEngine* e, float hz) {
    WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetTextureDensityHz(hz); });
}
void orve_set_texture_spread(OrvaneEngine* e, float v) {
    // Setters that go straight to x.granular limit the value here, while those that call a method
    // of the engine itself pass the caller's value on unchanged. Keep the clamp when adding
    // another direct call.
    WithEngine(e, [&](OrvaneEngineImpl& x) { x.granular.SetSpread(Clamp(v, 0.0f, 1.0f)); });
}
void orve_set_texture_position(OrvaneEngine* e, float v) {
    WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetTexturePosition(v); });
}
void orve_set_texture_jitter(OrvaneEngine* e, float ms) {
    WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetTextureJitter(ms); });
}
void orve_set_texture_pitch(OrvaneEngine* e, float semitones) {
    // The limit is two octaves either way, which in equal temperament is a pitch ratio from 1/4 to
    // 4.
    WithEngine(e,
               [&](OrvaneEngineImpl& x) { x.granular.SetPitchSemitones(Clamp(semitones, -24.0f, 24.0f)); });
}
void orve_set_texture_octave_prob(OrvaneEngine* e, float v) {
    WithEngine(e, [&](OrvaneEngineImpl& x) { x.granular.SetOctaveProbability(Clamp(v, 0.0f, 1.0f)); });
}
void orve_set_texture_cutoff(OrvaneEngine* e, float v) {
    WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetTextureCutoff(v); });
}
void orve_set_texture_resonance(OrvaneEngine* e, float v) {
    WithEngine(e, [&](OrvaneEngineImpl& x) { x.granular.SetResonance(Clamp(v, 0.0f, 1.0f)); });
}
void orve_set_texture_overlap(OrvaneEngine* e, float v) {
    // Unlike the 0..1 settings around it, overlap runs from 1 to 8, so 0 is stored as 1.
    WithEngine(e, [&](OrvaneEngineImpl& x) { x.granular.SetOverlap(Clamp(v, 1.0f, 8.0f)); });
}
void orve_set_texture_window_shape(OrvaneEngine* e, float v) {
    WithEngine(e, [&](OrvaneEngineImpl& x) { x.granular.SetWindowShape(Clamp(v, 0.0f, 1.0f)); });
}
void orve_set_texture_reverse_prob(OrvaneEngine* e, float v) {
    WithEngine(e, [&](OrvaneEngineImpl& x) { x.granular.SetReverseProbability(Clamp(v, 0.0f, 1.0f)); });
}
void orve_set_cloud_engine(OrvaneEngine* e, int engine) {
    WithEngine(e, [&](OrvaneEngineImpl& x) {
        try {
            // The exception has to be caught on this side of the C interface, since a C caller
            // cannot handle it. The function returns nothing, so a caller that needs the outcome
            // cannot learn it from this call.
            x.SetCloudEngine(engine);
        } catch (...) {
            // The reel memory could not be had: the tape engine keeps playing.
        }
    });
}

// ---- cloud ----
void orve_set_cloud_position(OrvaneEngine* e, float v) {
    WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.SetCloudPosition(v);
        // The cloud setters that have a modulation target make two calls: one gives the engine the
        // value, the other records the same value on a 0..1 scale as the base for modulation.
        // Change them together, or the base will no longer match the control.
        x.ModSetBase(Orvane::kModCloudPosition, Orvane::UnitBase(v));
    });
}
void orve_set_cloud_size(OrvaneEngine* e, float v) {
    WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.SetCloudSize(v);
        x.ModSetBase(Orvane::kModCloudSize, Orvane::UnitBase(v));
    });
}
void orve_set_cloud_density(OrvaneEngine* e, float v) {
    WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.SetCloudDensity(v);
        x.ModSetBase(Orvane::kModCloudDensity, Orvane::UnitBase(v));
    });
}
void orve_set_cloud_texture(OrvaneEngine* e, float v) {
    WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.SetCloudTexture(v);
        x.ModSetBase(Orvane::kModCloudTexture, Orvane::UnitBase(v));
    });
}
void orve_set_cloud_spread(OrvaneEngine* e, float v) {
    WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.SetCloudSpread(v);
        x.ModSetBase(Orvane::kModCloudSpread, Orvane::UnitBase(v));
    });
}
void orve_set_cloud_tone(OrvaneEngine* e, float v) {
    WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.SetCloudTone(v);
        // Tone runs from -1 to 1, so it is shifted and halved for the 0..1 base: -1 gives 0, the
        // neutral 0 gives 0.5 and 1 gives 1. The engine setter above still gets the unscaled
        // value.
        x.ModSetBase(Orvane::kModCloudTone, Orvane::UnitBase((v + 1.0f) / 2.0f));
    });
}
void orve_set_cloud_feedback(OrvaneEngine* e, float v) {
    // Feedback goes to the engine setter alone and records no modulation base, as do pitch and
    // grain beats below.
    WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetCloudFeedback(v); });
}
void orve_set_cloud_pitch(OrvaneEngine* e, float semitones) {
    WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetCloudPitch(semitones); });
}
void orve_set_cloud_scan_speed(OrvaneEngine* e, float speed) {
    WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.SetCloudScanSpeed(speed);
        // The base is stored under the first head's speed target, with the same scaling as
        // orve_set_cloud_head_speed: -200 gives 0, standstill gives 0.5 and 100 gives 0.75. A
        // change to the speed range has to be made in both places.
        x.ModSetBase(Orvane::kModHead1Speed, Orvane::UnitBase((speed + 200.0f) / 400.0f));
    });
}
void orve_set_cloud_grain_beats(OrvaneEngine* e, float beats) {
    WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetCloudGrainBeats(beats); });
}
float orve_get_cloud_grain_beats(OrvaneEngine* e) {
    return ReadEngine(e, 0.0f, [](OrvaneEngineImpl& x) { return x.texture.grainBeats.load(); });
}
void orve_set_cloud_freeze(OrvaneEngine* e, bool on) {
    WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetCloudFreeze(on); });
}
bool orve_get_cloud_freeze(OrvaneEngine* e) {
    return ReadEngine(e, false, [](OrvaneEngineImpl& x) { return x.texture.freeze.load(); });
}
void orve_set_cloud_seed_deterministic(OrvaneEngine* e, bool on) {
    WithEngine(e, [&](OrvaneEngineImpl& x) { x.texture.seedDeterministic = on; });
}
bool orve_get_cloud_seed_deterministic(OrvaneEngine* e) {
    return ReadEngine(e, false, [](OrvaneEngineImpl& x) { return x.texture.seedDeterministic.load(); });
}
void orve_set_cloud_position_jitter(OrvaneEngine* e, float v) {
    WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.SetCloudPositionJitter(v);
        x.ModSetBase(Orvane::kModCloudPositionJitter, Orvane::UnitBase(v));
    });
}
float orve_get_cloud_position_jitter(OrvaneEngine* e) {
    // The fallback of 0.2 is a working amount rather than zero; on the curve below it stands for
    // 0.02 s.
    return ReadEngine(e, 0.2f, [](OrvaneEngineImpl& x) { return x.texture.positionJitter.load(); });
}
float orve_cloud_position_jitter_seconds_for(float v) {
    // This needs no engine, so an editor can label a control value before setting it. Clamping
    // first matters because squaring would turn a negative input into a positive time.
    const float j = Clamp(v, 0.0f, 1.0f);
    // The square gives finer steps near zero: 0.2 gives 0.02 s, 0.5 gives 0.125 s and 1 gives the
    // full 0.5 s.
    return 0.5f * j * j;
}
float orve_get_cloud_position_jitter_seconds(OrvaneEngine* e) {
    return ReadEngine(e, 0.0f, [](OrvaneEngineImpl& x) {
        // The value is loaded once into a local, so both factors agree even if another thread
        // stores a new jitter in between. The curve repeats the one in
        // orve_cloud_position_jitter_seconds_for, and the two must stay equal for labels and
        // read-outs to match.
        const float j = x.texture.positionJitter;
        return 0.5f * j * j;
    });
}
float orve_get_cloud_position_jitter_span(OrvaneEngine* e) {
    return ReadEngine(e, 0.008f, [](OrvaneEngineImpl& x) { return x.GetCloudPositionJitterSpan(); });
}

// ---- heads ----
void orve_set_cloud_head_enabled(OrvaneEngine* e, int head, bool on) {
    WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetCloudHeadEnabled(head, on); });
}
bool orve_get_cloud_head_active(OrvaneEngine* e, int head) {
    // The order matters: && stops at an invalid head, so the array is not indexed outside 0..2 and
    // the answer is false.
    return ReadEngine(e, false,
                      [&](OrvaneEngineImpl& x) { return validHead(head) && x.texture.headEnabled[head]; });
}
void orve_set_cloud_head_speed(OrvaneEngine* e, int head, float speed) {
    WithEngine(e, [&](OrvaneEngineImpl& x) {
        // The return leaves only the lambda, but it skips both calls below. Without it, a bad
        // index would also reach headTarget and could select a target that belongs to something
        // else.
        if (!validHead(head)) return;
        x.SetCloudHeadSpeed(head, speed);
        // Speeds from -200 to 200 map onto 0..1, so reverse play lies below 0.5: -100 gives 0.25.
        x.ModSetBase(headTarget(Orvane::kModHead1Speed, head), Orvane::UnitBase((speed + 200.0f) / 400.0f));
    });
}
float orve_get_cloud_head_speed(OrvaneEngine* e, int head) {
    return ReadEngine(e, 0.0f, [&](OrvaneEngineImpl& x) {
        // An invalid head reads as 0, which is also what a head at standstill reports, so the
        // result cannot be used to test whether a head exists.
        return validHead(head) ? x.texture.headSpeed[head].load() : 0.0f;
    });
}
void orve_set_cloud_head_pitch(OrvaneEngine* e, int head, float semitones) {
    WithEngine(e, [&](OrvaneEngineImpl& x) {
        if (!validHead(head)) return;
        x.SetCloudHeadPitch(head, semitones);
        // The range of -24 to 24 semitones maps onto 0..1: no transposition gives 0.5 and an
        // octave up gives 36 / 48 = 0.75.
        x.ModSetBase(headTarget(Orvane::kModHead1Pitch, head), Orvane::UnitBase((semitones + 24.0f) / 48.0f));
    });
}
void orve_set_cloud_head_position(OrvaneEngine* e, int head, float v) {
    WithEngine(e, [&](OrvaneEngineImpl& x) {
        if (!validHead(head)) return;
        x.SetCloudHeadPosition(head, v);
        x.ModSetBase(headTarget(Orvane::kModHead1Position, head), Orvane::UnitBase(v));
    });
}
void orve_set_cloud_head_position_abs(OrvaneEngine* e, int head, float v) {
    WithEngine(e, [&](OrvaneEngineImpl& x) {
        if (!validHead(head)) return;
        // The setter returns the position it actually stored, which need not equal v. The base
        // below is taken from that result; using v would set the modulation base to a different
        // position than the head's own parameter.
        const float stored = x.SetCloudHeadPositionAbsolute(head, v);
        x.ModSetBase(headTarget(Orvane::kModHead1Position, head), Orvane::UnitBase(stored));
    });
}
float orve_get_cloud_head_position_param(OrvaneEngine* e, int head) {
    return ReadEngine(e, 0.0f, [&](OrvaneEngineImpl& x) {
        return validHead(head) ? x.texture.headPosition[head].load() : 0.0f;
    });
}
void orve_set_cloud_head_pan(OrvaneEngine* e, int head, float pan) {
    WithEngine(e, [&](OrvaneEngineImpl& x) {
        if (!validHead(head)) return;
        x.SetCloudHeadPan(head, pan);
        // Pan from -1 to 1 maps onto 0..1, with the centre at 0.5 and -0.5 at 0.25.
        x.ModSetBase(headTarget(Orvane::kModHead1Pan, head), Orvane::UnitBase((pan + 1.0f) / 2.0f));
    });
}
void orve_set_cloud_head_loop_length(OrvaneEngine* e, int head, float v) {
    WithEngine(e, [&](OrvaneEngineImpl& x) {
        if (!validHead(head)) return;
        x.SetCloudHeadLoopLength(head, v);
        // A negative length still reaches the engine above, but it has no place on the 0..1 scale,
        // so the base keeps its last value. A length of 0 does count and is recorded.
        if (v >= 0.0f) x.ModSetBase(headTarget(Orvane::kModHead1LoopLength, head), Orvane::UnitBase(v));
    });
}
float orve_get_cloud_head_loop_length(OrvaneEngine* e, int head) {
    return ReadEngine(e, -1.0f, [&](OrvaneEngineImpl& x) {
        // The fallback is -1 because 0 is an ordinary length; a caller can tell a missing head
        // from a zero-length loop by the sign.
        return validHead(head) ? x.texture.headLoopLength[head].load() : -1.0f;
    });
}
void orve_set_cloud_head_sync(OrvaneEngine* e, int head, bool on) {
    WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetCloudHeadSync(head, on); });
}
void orve_set_cloud_head_sync_beats(OrvaneEngine* e, int head, float beats) {
    WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetCloudHeadSyncBeats(head, beats); });
}
float orve_get_cloud_head_sync_beats(OrvaneEngine* e, int head) {
    return ReadEngine(e, 0.0f, [&](OrvaneEngineImpl& x) {
        return validHead(head) ? x.texture.headSyncBeats[head].load() : 0.0f;
    });
}
void orve_set_cloud_stretch_heads_locked(OrvaneEngine* e, bool locked) {
    WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetCloudStretchHeadsLocked(locked); });
}
bool orve_get_cloud_stretch_heads_locked(OrvaneEngine* e) {
    // The fallback is true here, unlike the other switches in this group, which fall back to
    // false.
    return ReadEngine(e, true, [](OrvaneEngineImpl& x) { return x.texture.stretchHeadsLocked.load(); });
}

// ---- tempo, buffer and tape ----
void orve_set_tempo(OrvaneEngine* e, float bpm) {
    WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetTempo(bpm); });
}
void orve_set_buffer_sync(OrvaneEngine* e, bool on) {
    WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetBufferSync(on); });
}
void orve_set_buffer_length_seconds(OrvaneEngine* e, float seconds) {
    WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetBufferLengthSeconds(seconds); });
}
void orve_set_buffer_sync_beats(OrvaneEngine* e, float beats) {
    WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetBufferSyncBeats(beats); });
}
float orve_get_buffer_length_seconds(OrvaneEngine* e) {
    return ReadEngine(e, 0.0f, [](OrvaneEngineImpl& x) { return x.texture.BufferLengthSeconds(); });
}
void orve_set_cloud_tape_mode(OrvaneEngine* e, int mode) {
    WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetCloudTapeMode(mode); });
}
int orve_get_cloud_tape_mode(OrvaneEngine* e) {
    // This reports the mode the texture stage has published, not the number last passed to the
    // setter, so callers should not assume the two match right after a change. The engine mode
    // below is read the same way.
    return ReadEngine(e, 0, [](OrvaneEngineImpl& x) { return x.texture.PublishedTapeMode(); });
}
void orve_set_cloud_engine_mode(OrvaneEngine* e, int mode) {
    WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetCloudEngineMode(mode); });
}
int orve_get_cloud_engine_mode(OrvaneEngine* e) {
    return ReadEngine(e, 0, [](OrvaneEngineImpl& x) { return x.texture.PublishedEngineMode(); });
}
float orve_get_cloud_tape_max_seconds(OrvaneEngine* e, int mode) {
    // The mode is an argument rather than the current one, so an editor can ask for the limit of
    // another tape mode without switching to it. The capacity query below works alike.
    return ReadEngine(e, 0.0f, [&](OrvaneEngineImpl& x) { return x.texture.MaxLengthSeconds(mode); });
}
float orve_get_cloud_tape_capacity_seconds(OrvaneEngine* e, int mode) {
    return ReadEngine(e, 0.0f, [&](OrvaneEngineImpl& x) { return x.texture.CapacitySeconds(mode); });
}
float orve_get_cloud_write_head(OrvaneEngine* e) {
    return ReadEngine(e, 0.0f, [](OrvaneEngineImpl& x) { return x.texture.WriteHeadNorm(); });
}
float orve_get_cloud_head_position(OrvaneEngine* e, int head) {
    return ReadEngine(e, 0.0f, [&](OrvaneEngineImpl& x) {
        // The position the head is reading now, unlike orve_get_cloud_head_position_param, which
        // returns the stored setting.
        return validHead(head) ? x.texture.HeadPositionNorm(head) : 0.0f;
    });
}
float orve_get_cloud_head_velocity(OrvaneEngine* e, int head) {
    return ReadEngine(
        e, 0.0f, [&](OrvaneEngineImpl& x) { return validHead(head) ? x.texture.HeadVelocity(head) : 0.0f; });
}
int orve_copy_cloud_waveform(OrvaneEngine* e, float* out, int points) {
    // The buffer is checked before the engine is touched, so a null buffer or a count of 0 or less
    // reads as no points copied.
    if (!out || points <= 0) return 0;
    return ReadEngine(e, 0, [&](OrvaneEngineImpl& x) { return x.texture.CopyWaveform(out, points); });
}

// ---- particles telemetry ----
int orve_copy_grain_snapshot(OrvaneEngine* e, OrvaneGrainSnapshotC* out, int capacity) {
    if (!out || capacity <= 0) return 0;
    return ReadEngine(e, 0, [&](OrvaneEngineImpl& x) -> int {
        // Engine 0 writes its grains straight into the caller's records. For the other engine, the
        // granular voice has its own snapshot type, which is converted below. The choice is made
        // once per call, so one result does not mix grains from both.
        if (x.cloudEngine == 0) return x.texture.CopyGrainSnapshot(out, capacity);
        Daradazadod::GranularVoice::GrainSnapshot grains[512];
        // The request is limited by both arrays: a capacity of 64 asks for 64 grains, and 2000
        // asks for 512, the size of the local buffer. Raise both numbers together.
        const int n = x.granular.GetGrainSnapshots(grains, std::min(capacity, 512));
        // The values are listed in the field order of OrvaneGrainSnapshotC. All its fields are
        // floats, so reordering the record would still compile and silently swap values. The
        // closing -1 fills head and marks the grain as coming from the granular voice instead of a
        // tape head.
        for (int i = 0; i < n; ++i)
            out[i] = {grains[i].position,
                      grains[i].phase,
                      grains[i].amplitude,
                      grains[i].pan,
                      grains[i].pitchRatio,
                      grains[i].size,
                      -1.0f};
        return n;
    });
}
int orve_copy_loop_telemetry(OrvaneEngine* e, OrvaneLoopTapC* out, int capacity) {
    if (!out || capacity <= 0) return 0;
    return ReadEngine(e, 0, [&](OrvaneEngineImpl& x) {
        // Loop taps belong to the tape heads, so with the granular voice selected the count is 0
        // and the caller's buffer is left as it was.
        return x.cloudEngine != 0 ? 0 : x.texture.CopyLoopTelemetry(out, capacity);
    });
}
int orve_copy_splice_events(OrvaneEngine* e, OrvaneSpliceEventC* out, int capacity) {
    if (!out || capacity <= 0) return 0;
    return ReadEngine(e, 0, [&](OrvaneEngineImpl& x) {
        // With the granular voice selected, the texture stage is not asked at all: the count is 0
        // and the buffer stays unchanged.
        return x.cloudEngine != 0 ? 0 : x.texture.CopySpliceEvents(out, capacity);
    });
}
void orve_set_viz_telemetry_enabled(OrvaneEngine* e, bool on) {
    WithEngine(e, [&](OrvaneEngineImpl& x) { x.texture.SetVizTelemetryEnabled(on); });
}
bool orve_get_viz_telemetry_enabled(OrvaneEngine* e) {
    return ReadEngine(e, false, [](OrvaneEngineImpl& x) { return x.texture.vizTelemetryEnabled.load(); });
}
float orve_get_texture_playhead(OrvaneEngine* e) {
    return ReadEngine(e, 0.0f, [](OrvaneEngineImpl& x) {
        // The playhead follows the selected engine, so its value can jump when
        // orve_set_cloud_engine switches from one to the other.
        return x.cloudEngine != 0 ? x.granular.Position() : x.texture.TexturePlayhead();
    });
}

} // extern "C"
