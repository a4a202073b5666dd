// The sung voice's flat C interface. Nothing throws across it and every function accepts a
// null handle. Non-finite setter values are ignored, so one bad value cannot poison a voice.
#include "vocalith.h"

#include "ScopedFlushDenormals.h"
#include "VocalithVoice.h"
#include "VocalithVoiceCounters.h"
#include "engine/DefaultF0.h"
#include "phonetics/planner/VowelTargets.h"
#include "phonetics/syllables/ReadLyrics.h"
#include "phonetics/syllables/Utf8.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace {
using vocalith_ffi::GestureList;

std::atomic<int64_t> gCreated{0};
std::atomic<int64_t> gDestroyed{0};

constexpr int kFirstLyricIndex = 1000;
constexpr std::size_t kScheduleLimit = vocalith::engine::Engine::kScratchCapacity;

double clean_weight(double w) { return std::isfinite(w) ? std::clamp(w, 0.0, 1.0) : 0.0; }

// Written so that NaN is refused too.
bool supported_rate(double rate) {
    return rate >= VOCALITH_MIN_SAMPLE_RATE && rate <= VOCALITH_MAX_SAMPLE_RATE;
}

// Beyond what lungs can press, a setting only drives the tube network into overflow, and the
// output's peak normaliser then holds the voice near silent for minutes.
double physical_pressure(double cmh2o) { return std::clamp(cmh2o, 0.0, VOCALITH_MAX_PRESSURE_CMH2O); }

// Breathiness opens the glottis at rest by 0.1·b² cm² (times the body's scale squared): 1 is
// a fully breathy voice, more only floods the tract.
constexpr double kMaxBreathiness = 1.0;

bool has_text(std::string_view text) {
    for (char32_t c : vocalith::syllables::decode_utf8(text))
        if (!vocalith::syllables::is_space(c)) return true;
    return false;
}

// Copies a prepared list into the score, shifted to the engine's current time.
void schedule(VocalithVoiceImpl& v, const GestureList& list) noexcept {
    auto& scratch = v.engine.scratch();
    scratch.clear();
    const double t = v.engine.voice().now();
    const std::size_t count = std::min(list.size(), kScheduleLimit);
    for (std::size_t i = 0; i < count; ++i) {
        scratch.push_back(list[i]);
        scratch.back().onset += t;
        scratch.back().releaseAt += t;
    }
    v.engine.voice().score().add_all(scratch);
}

// The lyric record of an index of 1000 or more; null when the voice has no lyrics.
const vocalith_ffi::Lyric* lyric_for(const VocalithVoiceImpl& v, int index) noexcept {
    if (v.lyrics.empty()) return nullptr;
    const uint32_t offset = static_cast<uint32_t>(index) - static_cast<uint32_t>(kFirstLyricIndex);
    return &v.lyrics[offset % v.lyrics.size()];
}

void start_syllable(VocalithVoiceImpl& v, int index, bool legato) noexcept {
    const vocalith_ffi::GestureList* list = nullptr;
    if (index < kFirstLyricIndex) {
        const auto& row = v.builtin[vocalith_ffi::builtin_row(index)];
        list = legato ? &row.legato : &row.on;
    } else if (const auto* lyric = lyric_for(v, index)) {
        list = legato ? &lyric->legato : &lyric->on;
    } else {
        return; // a lyric index on a voice without lyrics does nothing
    }
    v.engine.release(vocalith_ffi::kNoteGroup);
    v.engine.release(vocalith_ffi::kNotePitchGroup);
    v.engine.release(vocalith_ffi::kOffGroup);
    schedule(v, *list);
    if (!legato) v.guard.arm();
}

void update_source(VocalithVoice voice, const vocalith::SourceUpdate& update) noexcept {
    if (voice) voice->engine.voice().set_source(update);
}

// Sets one source setting; a value that is not finite leaves the voice as it is.
void update_one(VocalithVoice voice, std::optional<double> vocalith::SourceUpdate::*field,
                double value) noexcept {
    if (!voice || !std::isfinite(value)) return;
    vocalith::SourceUpdate u;
    u.*field = value;
    voice->engine.voice().set_source(u);
}

std::optional<double> finite_or_absent(double x) {
    return std::isfinite(x) ? std::optional<double>(x) : std::nullopt;
}
} // namespace

VocalithVoiceImpl::VocalithVoiceImpl(double sampleRate, double female_, double child_)
    : engine(sampleRate, vocalith::BodyMix{female_, child_}),
      builtin(vocalith_ffi::plan_builtin_syllables(female_, child_)), female(female_), child(child_),
      guard(sampleRate) {
    engine.telemetry(telemetry);
}

namespace vocalith_ffi {
int64_t CreatedCount() noexcept { return gCreated.load(); }
int64_t DestroyedCount() noexcept { return gDestroyed.load(); }
} // namespace vocalith_ffi

extern "C" {

VocalithVoice vocalith_create_with_words(const char* words, double sample_rate, double female, double child) {
    if (!supported_rate(sample_rate)) return nullptr;
    try {
        vocalith::init();
        const std::string text =
            words ? vocalith::syllables::encode_utf8(vocalith::syllables::decode_utf8(words)) : std::string();
        auto voice =
            std::make_unique<VocalithVoiceImpl>(sample_rate, clean_weight(female), clean_weight(child));
        if (has_text(text))
            voice->lyrics = vocalith_ffi::build_lyric_table(text, voice->female, voice->child);
        gCreated.fetch_add(1);
        return voice.release();
    } catch (...) {
        return nullptr;
    }
}

VocalithVoice vocalith_create(double sample_rate, double female, double child) {
    return vocalith_create_with_words(nullptr, sample_rate, female, child);
}

void vocalith_destroy(VocalithVoice voice) {
    if (!voice) return;
    delete voice;
    gDestroyed.fetch_add(1);
}

void vocalith_render(VocalithVoice voice, float* out, int n) {
    if (!voice || !out || n <= 0) return;
    // Decaying filters and the silent tube network drift into subnormal numbers, which are slow
    // and would reach the caller's buffer; the caller's own mode is back on return.
    const fpenv::ScopedFlushDenormals flush;
    voice->engine.render(out, static_cast<std::size_t>(n));
    voice->guard.apply(out, n);
}

void vocalith_set_f0(VocalithVoice voice, double hz) {
    // The pitch glide works in log frequency: a fundamental must be positive.
    if (hz > 0.0) update_one(voice, &vocalith::SourceUpdate::f0, hz);
}

void vocalith_set_gate(VocalithVoice voice, double gate) {
    if (voice && !std::isnan(gate)) voice->engine.set_gate(gate);
}

void vocalith_set_glide(VocalithVoice voice, double glide) {
    update_one(voice, &vocalith::SourceUpdate::glide, glide);
}

void vocalith_set_pressure(VocalithVoice voice, double pressure) {
    if (std::isfinite(pressure))
        update_one(voice, &vocalith::SourceUpdate::pressure, physical_pressure(pressure));
}

void vocalith_set_tone(VocalithVoice voice, double a, double b, double c) {
    vocalith::SourceUpdate u;
    u.breathiness = finite_or_absent(std::isfinite(a) ? std::clamp(a, 0.0, kMaxBreathiness) : a);
    u.pressedness = finite_or_absent(b);
    u.vibratoDepth = finite_or_absent(c);
    update_source(voice, u);
}

void vocalith_set_vibrato_rate(VocalithVoice voice, double hz) {
    update_one(voice, &vocalith::SourceUpdate::vibratoRate, hz);
}

void vocalith_set_fast(VocalithVoice voice, int fast) {
    if (voice) voice->engine.voice().set_fast(fast != 0);
}

void vocalith_set_vowel(VocalithVoice voice, int vowel) {
    if (!voice) return;
    const auto symbol = vocalith_ffi::PRESET_VOWELS[static_cast<std::size_t>(std::clamp(vowel, 0, 4))];
    const auto pattern = vocalith::planner::vowel_artic(symbol, voice->female, voice->child);
    if (!pattern) return;
    auto& bank = voice->engine.voice().bank();
    for (std::size_t slot = 0; slot < vocalith::kArticulatorCount; ++slot) {
        const auto& value = (*pattern)[slot];
        if (!value || !std::isfinite(*value)) continue;
        const auto& limits = vocalith::kArticulatorLimits[slot];
        bank.set_rest_target(slot, std::clamp(*value, limits.minimum, limits.maximum));
    }
}

void vocalith_syllable_on(VocalithVoice voice, int index) {
    if (voice) start_syllable(*voice, index, false);
}

void vocalith_syllable_on_legato(VocalithVoice voice, int index) {
    if (voice) start_syllable(*voice, index, true);
}

void vocalith_syllable_off(VocalithVoice voice, int index) {
    if (!voice) return;
    voice->engine.release(vocalith_ffi::kNoteGroup);
    voice->engine.release(vocalith_ffi::kNotePitchGroup);
    if (index < kFirstLyricIndex)
        schedule(*voice, voice->builtin[vocalith_ffi::builtin_row(index)].off);
    else if (const auto* lyric = lyric_for(*voice, index))
        schedule(*voice, lyric->off);
}

void vocalith_syllable_resume(VocalithVoice voice, unsigned row) {
    if (voice && row < vocalith_ffi::kBuiltinCount) schedule(*voice, voice->builtin[row].resume);
}

float vocalith_lead_ms(VocalithVoice voice, int index) {
    if (!voice) return 0.0f;
    if (index < kFirstLyricIndex)
        return vocalith_ffi::BUILTIN_SYLLABLES[vocalith_ffi::builtin_row(index)].lead_ms;
    const auto* lyric = lyric_for(*voice, index);
    return lyric ? lyric->lead_ms : 0.0f;
}

float vocalith_lead_legato_ms(VocalithVoice voice, int index) {
    if (!voice) return 0.0f;
    if (index < kFirstLyricIndex)
        return vocalith_ffi::BUILTIN_SYLLABLES[vocalith_ffi::builtin_row(index)].lead_ms;
    const auto* lyric = lyric_for(*voice, index);
    return lyric ? lyric->lead_legato_ms : 0.0f;
}

float vocalith_syllable_lead_ms(int index) {
    return vocalith_ffi::BUILTIN_SYLLABLES[static_cast<std::size_t>(std::clamp(index, 0, 15))].lead_ms;
}

uint32_t vocalith_syllable_info(VocalithVoice voice, int index) {
    if (!voice) return 0;
    return vocalith_ffi::syllable_info(vocalith_ffi::builtin_row(index), voice->builtin, voice->female,
                                       voice->child);
}

double vocalith_default_f0(VocalithVoice voice) {
    return voice ? vocalith::engine::default_f0(voice->female, voice->child) : 0.0;
}

uint32_t vocalith_words_syllables(VocalithVoice voice) {
    return voice ? static_cast<uint32_t>(voice->lyrics.size()) : 0;
}

int vocalith_words_word_of(VocalithVoice voice, int i) {
    if (!voice) return -1;
    const std::size_t k = static_cast<std::size_t>(std::max(i, 0));
    return k < voice->lyrics.size() ? static_cast<int>(voice->lyrics[k].word) : -1;
}

void vocalith_telemetry(VocalithVoice voice, VocalithTelemetry* out) {
    if (!voice || !out) return;
    voice->engine.telemetry(voice->telemetry);
    vocalith::engine::fill_record(voice->telemetry, *out);
}

} // extern "C"
