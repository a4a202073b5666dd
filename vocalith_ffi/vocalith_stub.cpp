// Placeholder sung voice: the full flat interface with deterministic, silent
// behaviour, so the engine can create, drive and destroy voices before the
// physical voice exists.
#include "vocalith.h"
#include "VocalithStubCounters.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

// Answers each call from a small per-handle record instead of a simulation. Creation stores the
// two body weights, from which the default pitch is worked out, and the pitch setter's value comes
// back through telemetry. Rendering only writes zeros, whatever was set before. Two process-wide
// atomic counters track successful creations and deletions across all handles.
struct VocalithVoiceImpl {
    double sampleRate = 48000.0;
    double bodyA = 0.0;
    double bodyB = 0.0;
    double f0 = 110.0;
    double gate = 0.0;
};

namespace {
std::atomic<int64_t> gCreated{0};
std::atomic<int64_t> gDestroyed{0};

constexpr float kBuiltinLeadMs[16] = {80, 65, 65, 100, 95, 70, 65, 85, 80, 85, 65, 65, 100, 110, 80, 85};

// NaN and both infinities become 0, so +infinity does not clamp to 1.
double clamp01(double x) { return std::isfinite(x) ? std::clamp(x, 0.0, 1.0) : 0.0; }

float leadFor(int index) {
    if (index >= 1000) return 0.0f; // no lyric syllables in the placeholder
    // Out-of-range indices use the end rows: -3 gives 80 ms, 16 to 999 give 85 ms.
    return kBuiltinLeadMs[std::clamp(index, 0, 15)];
}
} // namespace

namespace vocalith::stub {
int64_t CreatedCount() noexcept { return gCreated.load(); }
int64_t DestroyedCount() noexcept { return gDestroyed.load(); }
} // namespace vocalith::stub

extern "C" {

VocalithVoice vocalith_create_with_words(const char*, double sampleRate, double bodyA, double bodyB) {
    // The non-throwing form turns a failed allocation into a null handle, which is not counted.
    auto* v = new (std::nothrow) VocalithVoiceImpl();
    if (!v) return nullptr;
    v->sampleRate = sampleRate;
    v->bodyA = clamp01(bodyA);
    v->bodyB = clamp01(bodyB);
    gCreated.fetch_add(1);
    return v;
}

void vocalith_destroy(VocalithVoice voice) {
    if (!voice) return;
    delete voice;
    gDestroyed.fetch_add(1);
}

void vocalith_render(VocalithVoice voice, float* out, int n) {
    // Rejecting a negative n here also stops the cast below from turning it into a huge size.
    if (!voice || !out || n <= 0) return;
    std::memset(out, 0, sizeof(float) * static_cast<size_t>(n));
}

void vocalith_set_f0(VocalithVoice voice, double hz) {
    if (voice && std::isfinite(hz)) voice->f0 = hz;
}
void vocalith_set_gate(VocalithVoice voice, double gate) {
    if (voice && std::isfinite(gate)) voice->gate = std::clamp(gate, 0.0, 1.5);
}
void vocalith_set_glide(VocalithVoice, double) {}
void vocalith_set_pressure(VocalithVoice, double) {}
void vocalith_set_tone(VocalithVoice, double, double, double) {}
void vocalith_set_vibrato_rate(VocalithVoice, double) {}
void vocalith_set_vowel(VocalithVoice, int) {}
void vocalith_syllable_on(VocalithVoice, int) {}
void vocalith_syllable_on_legato(VocalithVoice, int) {}
void vocalith_syllable_off(VocalithVoice, int) {}
void vocalith_syllable_resume(VocalithVoice, unsigned) {}

float vocalith_lead_ms(VocalithVoice voice, int index) { return voice ? leadFor(index) : 0.0f; }
float vocalith_lead_legato_ms(VocalithVoice voice, int index) { return voice ? leadFor(index) : 0.0f; }

double vocalith_default_f0(VocalithVoice voice) {
    if (!voice) return 0.0;
    const double a = voice->bodyA, b = voice->bodyB;
    // The three weights always sum to 1, and b = 1 leaves only the child share.
    const double man = (1.0 - a) * (1.0 - b), woman = a * (1.0 - b), child = b;
    // Averaging logarithms gives a geometric mean: a = 0.5, b = 0 yields sqrt(110 * 205), about
    // 150 Hz.
    return std::exp(man * std::log(110.0) + woman * std::log(205.0) + child * std::log(260.0));
}

uint32_t vocalith_words_syllables(VocalithVoice) { return 0; }
int vocalith_words_word_of(VocalithVoice, int) { return -1; }

void vocalith_telemetry(VocalithVoice voice, VocalithTelemetry* out) {
    if (!voice || !out) return;
    // Zeroing the whole record also sets section_count to 0, so no area or level entry counts as
    // valid.
    std::memset(out, 0, sizeof(*out));
    out->glottal_frequency_hz = static_cast<float>(voice->f0);
}

} // extern "C"
