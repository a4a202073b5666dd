// Test hooks that build their own DSP objects or read the tape, the μ-law pair and the
// constant reporters. Hooks on an engine are meant for an idle engine, never a rendering one.
#include "dspkit/Math.h"
#include "dspkit/SampleRate.h"
#include "exciters/ExciterFrontEnd.h"
#include "exciters/ExciterSource.h"
#include "orve_handle.h"
#include "ScopedFlushDenormals.h"
#include "reson/Part.h"
#include "texture/CompactFft.h"
#include "texture/Correlator.h"
#include "texture/MuLaw.h"
#include "texture/StretchPlayer.h"
#include "texture/StretchVoice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

using Orvane::OrvaneEngineImpl;
using Orvane::ReadEngine;
using Orvane::WithEngine;

namespace {
// Doubles as the reference rate in libraryNoteFor, where a source running at 48000 needs no
// correction because log2(1) is 0.
constexpr float kDefaultRate = 48000.0f;

float rateOr48k(float rate) { return static_cast<float>(dspkit::UsableSampleRate(rate)); }
// Finiteness is tested first because std::clamp hands a NaN straight back. Infinities take the
// fallback too, so with a fallback of 0 an input of 1.7 gives 1 but +inf gives 0.
float unitOr(float x, float nonFinite) { return std::isfinite(x) ? std::clamp(x, 0.0f, 1.0f) : nonFinite; }

// The slot's note in the resonator library's 48 kHz framing for a frequency at a sample rate.
float libraryNoteFor(float hz, float rate) {
    // Written as a negated comparison so that NaN fails along with zero and negatives; the second
    // test catches +inf. Such input yields note 60 at any rate.
    if (!(hz > 0.0f) || !std::isfinite(hz)) return 60.0f;
    // The last term makes up for a source that advances per sample as if it ran at 48 kHz. 440 Hz
    // gives 69 at 48000, 81 at 24000 (an octave up, since each sample lasts twice as long) and 57
    // at 96000.
    return 69.0f + 12.0f * std::log2(hz / 440.0f) + 12.0f * std::log2(kDefaultRate / rate);
}

// Renders a source in chunks of at most 24 samples, as the voice does.
template <typename Source> void renderChunks(Source& source, float* out, int n) {
    // The last chunk carries the remainder: n = 50 renders 24, 24 and 2 samples. With n at or
    // below zero the loop body never runs.
    for (int done = 0; done < n; done += 24) {
        const int chunk = std::min(24, n - done);
        source.Render(out + done, static_cast<std::size_t>(chunk));
    }
}

void setupSource(Orvane::ExciterSource& s, int kind, float rate, float hz, float wave, float pulseWidth,
                 float speed, float smoothing) {
    // The rate set here must be the one given to libraryNoteFor below, or the note's rate
    // correction would not match the source and the pitch would be off.
    s.SetSampleRate(rate);
    s.SetKind(kind);
    s.SetWave(unitOr(wave, 0.0f));
    // A non-finite pulse width falls back to 1, while wave, speed and smoothing fall back to 0.
    s.SetPulseWidth(unitOr(pulseWidth, 1.0f));
    s.SetRate(unitOr(speed, 0.0f));
    s.SetStepSmoothing(unitOr(smoothing, 0.0f));
    s.Start(libraryNoteFor(hz, rate), 1.0f);
    s.RequestRisingEdge();
}
} // namespace

extern "C" {

// ---- μ-law ----
float orve_mu_law_decode(int code) {
    // Checked before the cast, since a negative code would turn into a huge size_t and index far
    // outside the table.
    if (code < 0 || code > 255) return 0.0f;
    return static_cast<float>(texture::lut_ulaw[static_cast<size_t>(code)]) / 32768.0f;
}

// Tries each integer sample from -d to d through encode and decode and keeps the largest absolute
// difference, scaled so that 32768 steps equal 1.0. An amplitude of 0 tests the single sample 0.
float orve_mu_law_max_error(float amplitude) {
    // Needed because std::clamp would let NaN through, and converting NaN to int is undefined.
    if (std::isnan(amplitude)) return 0.0f;
    // 0.5 gives d = 16384. An amplitude of 1 gives 32768, which does not fit int16_t, so it is
    // capped at 32767; the sweep then starts at -32767 and leaves out -32768.
    const int d = std::min(static_cast<int>(std::clamp(amplitude, 0.0f, 1.0f) * 32768.0f), 32767);
    int worst = 0;
    for (int s = -d; s <= d; ++s) {
        const int decoded = texture::lut_ulaw[texture::EncodeMuLaw(static_cast<int16_t>(s))];
        worst = std::max(worst, std::abs(decoded - s));
    }
    return static_cast<float>(worst) / 32768.0f;
}

// ---- exciter sources built on their own ----
void orve_debug_render_exciter_source_for_test(int kind, float* out, int n, float sampleRate, float frequency,
                                               float wave, float pulseWidth, float rate,
                                               float stepSmoothing) {
    if (!out || n <= 0) return;
    // A named local, so it stays in force through setup and rendering until the function returns;
    // an unnamed temporary would end at this semicolon.
    const fpenv::ScopedFlushDenormals flush;
    auto source = std::make_unique<Orvane::ExciterSource>();
    setupSource(*source, kind, rateOr48k(sampleRate), frequency, wave, pulseWidth, rate, stepSmoothing);
    renderChunks(*source, out, n);
}

// Runs at a fixed 48 kHz and 440 Hz, which is note 69. A null or empty voice is simply not
// attached, and n samples are still rendered and written.
void orve_debug_render_external_voice_source_for_test(const float* voice, int len, float* out, int n) {
    if (!out || n <= 0) return;
    const fpenv::ScopedFlushDenormals flush;
    Orvane::ExciterSource source;
    setupSource(source, Orvane::kSlotExternalVoice, kDefaultRate, 440.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    if (voice && len > 0) source.SetExternal(voice, static_cast<std::size_t>(len));
    renderChunks(source, out, n);
}

float orve_debug_exciter_source_increment_for_test(int kind, float frequency, float rate) {
    Orvane::ExciterSource source;
    setupSource(source, kind, kDefaultRate, frequency, 0.0f, 1.0f, std::isfinite(rate) ? rate : 0.0f, 0.0f);
    float scratch[24];
    // The increment is read after one full 24-sample block has been rendered, so it reflects the
    // state Render leaves behind; the audio itself is thrown away.
    source.Render(scratch, 24);
    return source.phaseIncrement();
}

// Float settings, in order: sample rate, frequency, wave, pulse width, rate, step smoothing, mix.
void orve_debug_render_exciter_front_end_for_test(int slotAKind, int slotBKind, float* out, int n,
                                                  float sampleRate, float frequency, float wave,
                                                  float pulseWidth, float rate, float stepSmoothing,
                                                  float mix) {
    if (!out || n <= 0) return;
    const fpenv::ScopedFlushDenormals flush;
    Orvane::ExciterFrontEnd frontEnd;
    const float sr = rateOr48k(sampleRate);
    // The envelope and both slots get the same checked rate, so envelope times and pitch refer to
    // the same sample clock. The envelope's own parameters stay at their defaults in this variant.
    frontEnd.envelope.SetSampleRate(sr);
    setupSource(frontEnd.slotA, slotAKind, sr, frequency, wave, pulseWidth, rate, stepSmoothing);
    setupSource(frontEnd.slotB, slotBKind, sr, frequency, wave, pulseWidth, rate, stepSmoothing);
    frontEnd.SetMix(unitOr(mix, 0.0f));
    // setupSource has already started each slot on this same note; this call starts the front end
    // that owns them, once its mix is in place.
    frontEnd.Start(libraryNoteFor(frequency, sr), 1.0f, 0);
    renderChunks(frontEnd, out, n);
}

// As above, then attack, decay, sustain and release of the envelope (seconds, level, seconds).
void orve_debug_render_exciter_front_end_with_envelope_for_test(int slotAKind, int slotBKind, float* out,
                                                                int n, float sampleRate, float frequency,
                                                                float wave, float pulseWidth, float rate,
                                                                float stepSmoothing, float mix, float attack,
                                                                float decay, float sustain, float release) {
    if (!out || n <= 0) return;
    const fpenv::ScopedFlushDenormals flush;
    Orvane::ExciterFrontEnd frontEnd;
    const float sr = rateOr48k(sampleRate);
    frontEnd.envelope.SetSampleRate(sr);
    // The four values are handed over as given, unlike the slot settings and mix, which pass
    // through unitOr.
    frontEnd.envelope.SetParams(Orvane::ExciterEnvelopeParams{attack, decay, sustain, release});
    setupSource(frontEnd.slotA, slotAKind, sr, frequency, wave, pulseWidth, rate, stepSmoothing);
    setupSource(frontEnd.slotB, slotBKind, sr, frequency, wave, pulseWidth, rate, stepSmoothing);
    frontEnd.SetMix(unitOr(mix, 0.0f));
    frontEnd.Start(libraryNoteFor(frequency, sr), 1.0f, 0);
    renderChunks(frontEnd, out, n);
}

float orve_debug_excitation_filter_mode_impulse_sign_for_test(float mode) {
    const fpenv::ScopedFlushDenormals flush;
    dspkit::Svf filter;
    float impulse[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    // Works in place on a unit impulse, so element 0 becomes the first sample of the filter's
    // impulse response. The caller gets that sample itself, not a value reduced to -1 or 1.
    reson::Part::ProcessExcitationFilterMode(filter, mode, impulse, 4);
    return impulse[0];
}

// ---- tape and texture engine ----
void orve_debug_cloud_process(OrvaneEngine* e, const float* inL, const float* inR, float* outL, float* outR,
                              int n) {
    // Rejecting n below 1 also protects the cast further down, where -1 would become an enormous
    // uint64_t count.
    if (n < 1 || !inL || !inR || !outL || !outR) return;
    const fpenv::ScopedFlushDenormals flush;
    WithEngine(
        e, [&](OrvaneEngineImpl& x) { x.texture.Process(inL, inR, outL, outR, static_cast<uint64_t>(n)); });
}
float orve_debug_cloud_loop_max_delay_samples(OrvaneEngine* e) {
    // Reports 64 samples less than the active tape length: a length of 65536 would give 65472.
    return ReadEngine(e, 0.0f,
                      [](OrvaneEngineImpl& x) { return static_cast<float>(x.texture.activeLength() - 64); });
}
void orve_debug_cloud_tape_resync_head(OrvaneEngine* e) {
    WithEngine(e, [](OrvaneEngineImpl& x) { x.texture.DebugResyncWriteHeads(); });
}
void orve_debug_cloud_tape_write_known(OrvaneEngine* e, const float* left, const float* right, int n) {
    if (!left || !right || n <= 0) return;
    WithEngine(e, [&](OrvaneEngineImpl& x) {
        // Callers come in through a C interface, so an exception must not leave this function. The
        // hook returns nothing, so a failed write gives the caller no sign.
        try {
            x.texture.DebugWriteKnownTapeSignal(left, right, n);
        } catch (...) {
        }
    });
}
float orve_debug_cloud_tape_decode_sample(OrvaneEngine* e, int channel, int index) {
    return ReadEngine(e, 0.0f,
                      [&](OrvaneEngineImpl& x) { return x.texture.DebugDecodeSample(channel, index); });
}
float orve_debug_cloud_tape_raw_int16_read(OrvaneEngine* e, int channel, int index) {
    return ReadEngine(e, 0.0f,
                      [&](OrvaneEngineImpl& x) { return x.texture.DebugRawInt16Read(channel, index); });
}
// Asks the engine's own texture object, while the _total reporter near the end returns a class
// constant and needs no engine.
int orve_debug_cloud_spectral_prime_samples(OrvaneEngine* e) {
    return ReadEngine(e, 0,
                      [](OrvaneEngineImpl& x) { return static_cast<int>(x.texture.SpectralPrimeSamples()); });
}
// The counter is global and not tied to an engine, so a test that wants its own count has to reset
// it first.
uint32_t orve_debug_tape_negative_read_count(void) { return texture::NegativeReadCount.load(); }
void orve_debug_reset_tape_negative_read_count(void) { texture::NegativeReadCount.store(0); }
// Lets a test move the counter without provoking a negative read on a tape.
void orve_debug_tape_bump_negative_read_count_for_test(void) { texture::NegativeReadCount.fetch_add(1); }

// ---- correlator ----
uint64_t orve_debug_correlator_splice_signature(void) {
    // 40 searches over a fixed pseudo-random bit pattern with varying sizes and offsets.
    static uint32_t words[texture::kCorrelatorWords];
    // The word buffer is static and the correlator is given pointers into it, so the lock must
    // cover the searches as well as the refill.
    static std::mutex guard; // the hook may be called from several test threads
    std::lock_guard<std::mutex> lock(guard);
    // Reseeded on each call, so the same bits, and hence the same signature, come out however
    // often the hook runs. The unsigned arithmetic below wraps modulo 2^32 by definition.
    uint32_t state = 0x12345678u;
    for (uint32_t& w : words) {
        state = state * 1664525u + 1013904223u;
        w = state;
    }
    texture::Correlator correlator;
    // One buffer serves both patterns: the source comes first and the other starts
    // kCorrelatorSourceWords later.
    correlator.Init(words, words + texture::kCorrelatorSourceWords);
    uint64_t hash = 0xCBF29CE484222325ull;
    for (int i = 0; i < 40; ++i) {
        // Multiplication and remainder bind before the addition, so i = 0 gives 32, i = 10 gives
        // 1002 and i = 11 gives 32 + 67 = 99.
        const int32_t size = 32 + 97 * i % 1000;
        correlator.StartSearch(size, (i * 13) % 64, 1 + i % 3);
        // The step count is fixed and does not depend on the search's progress, so changing it can
        // change the signature.
        for (int c = 0; c < 200; ++c) correlator.EvaluateNextCandidate();
        // Going through uint32_t keeps a negative match from sign-extending into the upper half of
        // the hash. Multiplying after each xor makes the order of results matter.
        hash =
            (hash ^ static_cast<uint64_t>(static_cast<uint32_t>(correlator.bestMatch()))) * 0x100000001B3ull;
    }
    return hash;
}

bool orve_debug_correlator_init_is_deterministic(void) {
    alignas(texture::Correlator) unsigned char memory[sizeof(texture::Correlator)];
    // Fills the storage with a non-zero pattern before construction, so a field that neither the
    // constructor nor Init sets would tend to show up as non-zero below.
    std::memset(memory, 0xA5, sizeof memory);
    auto* correlator = new (memory) texture::Correlator();
    uint32_t words[texture::kCorrelatorWords] = {};
    correlator->Init(words, words + texture::kCorrelatorSourceWords);
    const bool zero = correlator->offset() == 0 && correlator->increment() == 0 && correlator->size() == 0 &&
                      correlator->candidate() == 0 && correlator->bestScore() == 0 &&
                      correlator->bestMatch() == 0;
    // An object made by placement new is not destroyed automatically, so its destructor is called
    // by hand, after the last read.
    correlator->~Correlator();
    return zero;
}

// Averages the bin frequencies of the first 4096 samples at most, each weighted by its magnitude.
float orve_debug_spectral_centroid_hz(const float* samples, int n, float sampleRate) {
    if (!samples || n <= 0 || !(sampleRate > 0.0f)) return 0.0f;
    constexpr int kSize = 4096;
    // The transform keeps a running rotation phasor, so each calling thread gets its own.
    static thread_local dspkit::TextureFft fft;
    static thread_local float frame[kSize];
    static thread_local float spectrum[kSize];
    const int used = std::min(n, kSize);
    for (int i = 0; i < kSize; ++i) {
        // The window spans the samples in use, not the whole frame, so a short input fades out
        // before the zero padding. With n = 1 the single weight is 0, the frame is silent and the
        // result is 0.
        const double w = 0.5 * (1.0 - std::cos(2.0 * 3.141592653589793 * i / used));
        frame[i] = i < used ? static_cast<float>(samples[i] * w) : 0.0f;
    }
    fft.Direct(frame, spectrum);
    double weighted = 0.0, total = 0.0;
    // Starts at 1 to keep a constant offset in the input from pulling the average down. The two
    // parts of bin i lie kSize / 2 apart.
    for (int i = 1; i < kSize / 2; ++i) {
        const double m =
            std::hypot(static_cast<double>(spectrum[i]), static_cast<double>(spectrum[kSize / 2 + i]));
        // At 48000 Hz, bin 100 stands for 100 * 48000 / 4096 = 1171.875 Hz.
        weighted += static_cast<double>(i) * sampleRate / kSize * m;
        total += m;
    }
    // Silence has no weights, and dividing would give NaN.
    return total > 0.0 ? static_cast<float>(weighted / total) : 0.0f;
}

// ---- constant reporters ----
int orve_debug_wsola_max_size(void) { return texture::StretchPlayer::kMaxWindowSize; }
int orve_debug_wsola_voice_bytes(void) { return texture::kStretchVoiceBytes; }
int orve_debug_cloud_stretch_voices(void) { return Orvane::TapeTexture::kStretchVoices; }
int orve_debug_cloud_spectral_arena_bytes(void) { return Orvane::TapeTexture::kSpectralArenaBytes; }
int orve_debug_cloud_spectral_arena_bytes_per_channel(void) {
    return Orvane::TapeTexture::kSpectralArenaBytesPerChannel;
}
int orve_debug_cloud_spectral_num_textures(void) { return Orvane::TapeTexture::kSpectralTextures; }
// The size of the spectral transform object as the texture engine budgets it: its twiddle
// phasors and running value (80 bytes here) plus the bookkeeping of its owner.
int orve_debug_cloud_spectral_fft_object_bytes(void) { return 92; }
int orve_debug_cloud_spectral_voices(void) { return Orvane::TapeTexture::kSpectralVoices; }
int orve_debug_cloud_spectral_prime_samples_total(void) { return Orvane::TapeTexture::kSpectralPrimeSamples; }

} // extern "C"
