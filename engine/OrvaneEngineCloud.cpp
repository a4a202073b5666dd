// Controls of the particles stage: the granular voice's texture settings and the tape/texture
// engine's cloud, head, tempo, buffer and tape settings. Control threads store clamped values;
// the stages read them at their next block.
#include "OrvaneEngineImpl.h"

#include "dspkit/Math.h"

#include <algorithm>
#include <cmath>

namespace Orvane {

namespace {
using dspkit::Clamp;

// Rows are indexed by texture mode, and times are in milliseconds until applyDefaultTexture
// divides them by 1000.
struct TexturePreset {
    float sizeMs, densityHz, spread, jitterMs;
};
// The granular voice's starting cloud per texture mode.
constexpr TexturePreset kTexturePresets[4] = {
    {120.0f, 120.0f, 0.85f, 20.0f},
    {75.0f, 22.0f, 0.30f, 5.0f},
    {20.0f, 75.0f, 0.55f, 15.0f},
    {60.0f, 25.0f, 0.70f, 20.0f},
};

// Sync snap tables by control.
constexpr int kSnapCloudSize = 0;
constexpr int kSnapCloudDensity = 1;
constexpr int kSnapCloudPosition = 2;
// The three head tables start at these numbers and the head index is added, giving 3 to 5 for
// positions, 6 to 8 for divisions and 9 to 11 for loop lengths.
constexpr int kSnapHeadPosition = 3;
constexpr int kSnapHeadDivision = 6;
constexpr int kSnapHeadLoopLength = 9;

// Guards the per-head arrays; setters drop calls for other heads instead of clamping the index.
bool validHead(int head) { return head >= 0 && head < 3; }
} // namespace

// Overwrites size, density, spread, jitter, pitch ratio, grain budget and freeze together, so
// values set by the individual texture setters do not survive a mode change. Mode 0, for example,
// starts with 0.12 s grains and 0.02 s of jitter.
void OrvaneEngineImpl::applyDefaultTexture() noexcept {
    const int32_t mode = std::clamp(textureMode.load(), 0, 3);
    const TexturePreset& row = kTexturePresets[mode];
    granular.SetDensityHz(row.densityHz);
    granular.SetSpread(row.spread);
    const float size = row.sizeMs / 1000.0f;
    granular.SetGrainSizeSeconds(size > 0.001f ? std::min(size, 3.0f) : 0.001f);
    const float jitter = row.jitterMs / 1000.0f;
    granular.SetJitterSeconds(jitter > 0.0f ? std::min(jitter, 0.5f) : 0.0f);
    granular.ResetPitchRatio();
    granular.SetGrainBudget(48);
    // Written for every mode, so leaving mode 3 also lifts the freeze.
    granular.SetFreeze(mode == 3);
    textureSizeMs = row.sizeMs;
}

void OrvaneEngineImpl::SetTextureMode(int mode) noexcept {
    textureMode = std::clamp(mode, 0, 3);
    applyDefaultTexture();
}

void OrvaneEngineImpl::SetTextureSizeMs(float ms) noexcept {
    const float clamped = Clamp(ms, 10.0f, 250.0f);
    textureSizeMs = clamped;
    // The stored value stays in milliseconds while the voice takes seconds; 250 ms arrives as
    // 0.25.
    granular.SetGrainSizeSeconds(std::max(std::min(clamped / 1000.0f, 3.0f), 0.001f));
}

void OrvaneEngineImpl::SetTextureDensityHz(float hz) noexcept {
    granular.SetDensityHz(Clamp(hz, 20.0f, 200.0f));
}

void OrvaneEngineImpl::SetTexturePosition(float x) noexcept {
    granular.SetPlaybackPosition(Clamp(x, 0.0f, 1.0f));
}

void OrvaneEngineImpl::SetTextureJitter(float ms) noexcept {
    granular.SetJitterSeconds(std::min(Clamp(ms, 0.0f, 200.0f) / 1000.0f, 0.5f));
}

void OrvaneEngineImpl::SetTextureCutoff(float x) noexcept {
    // Exponential sweep, so equal knob moves are equal ratios: 0 gives 200 Hz, 0.5 about 1897 Hz
    // and 1 gives 18000 Hz.
    granular.SetCutoffHz(Clamp(200.0f * std::pow(90.0f, Clamp(x, 0.0f, 1.0f)), 20.0f, 20000.0f));
}

void OrvaneEngineImpl::SetTextureMix(float x) noexcept { textureMix = Clamp(x, 0.0f, 1.0f); }

void OrvaneEngineImpl::SetCloudEngine(int engine) {
    // The live reel's memory (about 58 MB) is only needed once the granular voice plays.
    if (engine == 1 && liveReel) liveReel->AllocateStorage();
    // Switched only after the storage call above, so the granular voice is not selected before its
    // reel has been asked to allocate. Values other than 1 select engine 0.
    cloudEngine = engine == 1 ? 1 : 0;
}

void OrvaneEngineImpl::SetCloudPosition(float x) noexcept {
    // Snapping comes first and the clamp bounds its result, whatever the table holds.
    texture.cloudPosition = Clamp(SyncSnap(kSnapCloudPosition, x), 0.0f, 1.0f);
}
void OrvaneEngineImpl::SetCloudSize(float x) noexcept {
    texture.cloudSize = Clamp(SyncSnap(kSnapCloudSize, x), 0.0f, 1.0f);
}
void OrvaneEngineImpl::SetCloudDensity(float x) noexcept {
    texture.cloudDensity = Clamp(SyncSnap(kSnapCloudDensity, x), 0.0f, 1.0f);
}
void OrvaneEngineImpl::SetCloudTexture(float x) noexcept { texture.cloudTexture = Clamp(x, 0.0f, 1.0f); }
void OrvaneEngineImpl::SetCloudSpread(float x) noexcept { texture.cloudSpread = Clamp(x, 0.0f, 1.0f); }
void OrvaneEngineImpl::SetCloudTone(float x) noexcept { texture.cloudTone = Clamp(x, -1.0f, 1.0f); }

void OrvaneEngineImpl::SetCloudFeedback(float x) noexcept {
    if (std::isnan(x)) return; // a feedback amount that is not a number is ignored
    // Stops short of 1 so that recirculating sound loses level on each pass; infinities land on
    // the limits.
    texture.cloudFeedback = x < 0.0f ? 0.0f : (x > 0.98f ? 0.98f : x);
}

void OrvaneEngineImpl::SetCloudPositionJitter(float x) noexcept {
    texture.positionJitter = Clamp(x, 0.0f, 1.0f);
}

// The jitter knob squared is taken as seconds and returned as a fraction of the active buffer. A
// knob at 0.5 is 0.25 s, which over a 4 s buffer gives 0.0625; buffers shorter than the jitter
// give 1. An unset rate or an empty buffer gives 0.
float OrvaneEngineImpl::GetCloudPositionJitterSpan() const noexcept {
    const double rate = sampleRate;
    const float jitter = texture.positionJitter;
    if (rate <= 0.0) return 0.0f;
    const double seconds = static_cast<double>(texture.activeLength()) / rate;
    if (seconds <= 0.0) return 0.0f;
    return static_cast<float>(std::min(1.0, static_cast<double>(jitter) * jitter / seconds));
}

void OrvaneEngineImpl::SetCloudGrainBeats(float beats) noexcept {
    // The audio thread locks the granular players to the beat while this is above 0.
    texture.grainBeats = beats > 0.0f ? beats : 0.0f;
}

void OrvaneEngineImpl::SetCloudHeadEnabled(int head, bool on) noexcept {
    if (validHead(head)) texture.headEnabled[head] = on;
}
void OrvaneEngineImpl::SetCloudHeadSpeed(int head, float speed) noexcept {
    if (validHead(head)) texture.headSpeed[head] = Clamp(speed, -200.0f, 200.0f);
}
void OrvaneEngineImpl::SetCloudHeadPitch(int head, float semitones) noexcept {
    // Accepts twice the range of the modulation table's pitch rows, which stop at 24 semitones
    // either way.
    if (validHead(head)) texture.headPitch[head] = Clamp(semitones, -48.0f, 48.0f);
}
void OrvaneEngineImpl::SetCloudHeadPosition(int head, float x) noexcept {
    if (validHead(head))
        texture.headPosition[head] = Clamp(SyncSnap(kSnapHeadPosition + head, x), 0.0f, 1.0f);
}

float OrvaneEngineImpl::SetCloudHeadPositionAbsolute(int head, float x) noexcept {
    if (!validHead(head)) return 0.0f;
    // Solves for the head position that, added to the cloud position and the head's phase, lands
    // on x. For x 0.1, cloud 0.3 and phase 0.2 the raw value -0.4 wraps to 0.6, and the three sum
    // to 1.1, which is 0.1 around the loop. The sync snap is not applied here.
    const float raw = x - texture.cloudPosition - texture.headPhase[head];
    if (!std::isfinite(raw)) return texture.headPosition[head]; // keeps NaN out of the tape arithmetic
    const float position = raw - std::floor(raw);
    texture.headPosition[head] = position;
    return position;
}

void OrvaneEngineImpl::SetCloudHeadPan(int head, float pan) noexcept {
    if (validHead(head)) texture.headPan[head] = Clamp(pan, -1.0f, 1.0f);
}

void OrvaneEngineImpl::SetCloudHeadLoopLength(int head, float x) noexcept {
    if (!validHead(head)) return;
    // Negative lengths bypass the snap table and keep their sign down to -1.
    const float snapped = x >= 0.0f ? SyncSnap(kSnapHeadLoopLength + head, x) : x;
    texture.headLoopLength[head] = Clamp(snapped, -1.0f, 1.0f);
}

void OrvaneEngineImpl::SetCloudHeadSync(int head, bool on) noexcept {
    if (validHead(head)) texture.headSync[head] = on;
}

void OrvaneEngineImpl::SetCloudHeadSyncBeats(int head, float beats) noexcept {
    // Stored as given (the editor shows it back), but a non-finite count is ignored.
    if (validHead(head) && std::isfinite(beats)) texture.headSyncBeats[head] = beats;
}

void OrvaneEngineImpl::ApplyHeadDivKnob(int head, float knob) noexcept {
    if (!validHead(head)) return;
    const int table = kSnapHeadDivision + head;
    // With no table entries there is no beat count to pick, so the head keeps the one it has.
    if (syncSnap[table].Count() <= 0) return;
    SetCloudHeadSyncBeats(head, SyncSnap(table, knob));
}

void OrvaneEngineImpl::SetTempo(float bpm) noexcept {
    // The lower bound also keeps the tempo divisions in the auto-player's step timing away from
    // zero.
    const float t = Clamp(bpm, 20.0f, 300.0f);
    texture.tempo = t;
    // A buffer length given in seconds does not depend on tempo, so only the beat-synced one is
    // worked out again.
    if (texture.bufferSync) texture.RecomputeRequestedLength();
    autoSequencer.tempoBpm = t;
}

void OrvaneEngineImpl::SetBufferSync(bool on) noexcept {
    texture.bufferSync = on;
    // Needed in both directions, since the switch changes whether beats or seconds set the length.
    texture.RecomputeRequestedLength();
}

void OrvaneEngineImpl::SetBufferLengthSeconds(float seconds) noexcept {
    texture.bufferLengthSeconds = Clamp(seconds, 0.04f, 16.0f);
    texture.RecomputeRequestedLength();
}

void OrvaneEngineImpl::SetBufferSyncBeats(float beats) noexcept {
    // The sign is dropped before clamping, so -4 beats means 4 and 0 becomes a sixteenth of a
    // beat.
    texture.bufferSyncBeats = Clamp(std::fabs(beats), 0.0625f, 64.0f);
    texture.RecomputeRequestedLength();
}

void OrvaneEngineImpl::SetCloudTapeMode(int mode) noexcept {
    // Unknown modes are ignored, not clamped, so a bad number cannot select a different mode.
    if (mode >= 0 && mode <= 3) texture.RequestTapeMode(mode);
}

void OrvaneEngineImpl::SetCloudEngineMode(int mode) noexcept {
    if (mode >= 0 && mode <= 3) texture.RequestEngineMode(mode);
}

} // namespace Orvane
