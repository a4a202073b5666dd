/*
 * Wraps the C engine handle in a C++ object: 64-bit arguments are narrowed or clamped to the
 * engine's types, and raw results become records, enums, maps and sets. The calls go straight
 * through the one handle, which is fixed at construction. A little state is kept beside it, such
 * as the last played note and the split words, so that later queries can be answered from it. The
 * two MIDI drains do the same conversion, one into a new vector and one into storage the caller
 * provides.
 */
#include "OrvaneKit/OrvaneEngine.h"

#include "OrvaneKit/VocalWords.h"

#include <foundation/PreferenceSuite.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace OrvaneKit {

OrvaneEngine::OrvaneEngine(double sampleRate, std::int64_t maxBlockSize)
    : sampleRate_(sampleRate), maxBlockSize_(maxBlockSize) {
    handle_ = orve_create(narrow(maxBlockSize), sampleRate);
    if (handle_ == nullptr) {
        // Without an engine the editor has nothing to show or play; there is no way to go on.
        std::fputs("OrvaneEngine: orve_create returned null\n", stderr);
        std::fflush(stderr);
        std::abort();
    }
    ownsHandle_ = true;
    const auto prefs = foundation::PreferenceSuite::standard();
    // A missing preference suite and a missing value both count as off, and the engine's own
    // setting is then left alone.
    if (prefs && prefs->boolean(velocityToBrightnessKey).value_or(false)) {
        orve_set_velocity_brightness(handle_, true);
    }
}

// The adopted handle stays the property of whoever made it: the destructor skips it, so it must
// outlive this object. The velocity preference is not applied here either, unlike in the creating
// constructor.
OrvaneEngine::OrvaneEngine(Adopting, EngineHandle handle, double sampleRate, std::int64_t maxBlockSize)
    : handle_(handle), ownsHandle_(false), sampleRate_(sampleRate), maxBlockSize_(maxBlockSize) {}

OrvaneEngine::~OrvaneEngine() {
    if (ownsHandle_) {
        orve_destroy(handle_);
    }
}

void OrvaneEngine::prepare(double sampleRate, std::int64_t maxBlockSize) {
    sampleRate_ = sampleRate;
    maxBlockSize_ = maxBlockSize;
    orve_prepare(handle_, sampleRate, narrow(maxBlockSize));
}

// Runs the engine for a block and throws the audio away. Both buffers are allocated on each call,
// and a count that is negative or beyond 32 bits renders nothing.
void OrvaneEngine::renderSilentBlock(std::int64_t frames) {
    if (frames < 0 || frames > std::numeric_limits<std::int32_t>::max()) {
        return;
    }
    std::vector<float> left(static_cast<std::size_t>(frames), 0.0f);
    std::vector<float> right(static_cast<std::size_t>(frames), 0.0f);
    orve_render(handle_, nullptr, left.data(), right.data(), static_cast<std::int32_t>(frames));
}

void OrvaneEngine::noteOn(float note, std::int64_t velocity) {
    // Rounding a NaN or an infinity has no integer result: the last note stays as it was.
    if (std::isfinite(note)) {
        constexpr float limit = 9.2e18f; // inside the 64-bit range
        lastPlayedNote_ = static_cast<std::int64_t>(std::round(std::clamp(note, -limit, limit)));
    }
    // The engine gets the note unrounded: for 60.4 it receives 60.4, while lastPlayedNote_ holds
    // 60.
    orve_note_on_f(handle_, note, narrow(velocity));
}

std::vector<OrvaneEngine::MidiOutEventRecord> OrvaneEngine::drainMidiOut(std::int64_t max) {
    if (max < 0 || max > std::numeric_limits<std::int32_t>::max()) {
        return {};
    }
    std::vector<CMidiOutEvent> events(static_cast<std::size_t>(max), CMidiOutEvent{});
    const int n = orve_drain_midi_out(handle_, events.data(), static_cast<int>(max));
    // The clamp turns a negative result into an empty list and keeps the loop inside the buffer if
    // the engine reports more than max.
    const std::size_t count = static_cast<std::size_t>(std::clamp<std::int64_t>(n, 0, max));
    std::vector<MidiOutEventRecord> records;
    records.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const CMidiOutEvent& e = events[i];
        records.push_back({e.note, e.note_id, e.velocity, e.source, e.kind, e.frame_offset});
    }
    return records;
}

std::int64_t orvaneDrainMidiOut(EngineHandle h, std::span<OrvaneEngine::MidiOutEventRecord> into) {
    // Called on the audio thread: drain through a small stack buffer instead of allocating.
    constexpr std::size_t chunk = 32;
    CMidiOutEvent events[chunk];
    std::size_t written = 0;
    while (written < into.size()) {
        // A span of 70 records is filled by requests for 32, 32 and 6, so the engine is never
        // asked for more than the span can still take.
        const std::size_t want = std::min(chunk, into.size() - written);
        const int n = orve_drain_midi_out(h, events, static_cast<int>(want));
        const std::size_t got = n <= 0 ? 0 : std::min(static_cast<std::size_t>(n), want);
        for (std::size_t i = 0; i < got; ++i) {
            const CMidiOutEvent& e = events[i];
            into[written + i] = {e.note, e.note_id, e.velocity, e.source, e.kind, e.frame_offset};
        }
        written += got;
        // A short chunk means the engine had no more events to give, and a zero or negative result
        // ends the loop the same way.
        if (got < want) {
            break;
        }
    }
    return static_cast<std::int64_t>(written);
}

void OrvaneEngine::setVocalSynth(bool on) {
    vocalSynthOn_ = on && vocalSynthAvailable();
    orve_set_voice_sim_follow_knobs(handle_, true);
    orve_set_voice_sim(handle_, on);
}

void OrvaneEngine::setVocalBody(float body) {
    // Lower half of the knob: man to woman; upper half: towards a child.
    const float first = std::clamp(2.0f * body, 0.0f, 1.0f);
    // A body of 0.25 gives 0.5 and 0, the middle 0.5 gives 1 and 0, and 0.75 gives 1 and 0.5, so
    // the second value starts to move only when the first is full.
    const float second = std::clamp(2.0f * body - 1.0f, 0.0f, 1.0f);
    orve_set_voice_sim_body(handle_, first, second);
}

void OrvaneEngine::setVocalWords(std::optional<std::string_view> text) {
    // The copy supplies the terminating zero that a string_view need not have. The same text feeds
    // both vocalWordsOf and the engine, because vocalWord uses the engine's word index to look
    // into vocalWords_. No text is passed on as an empty string.
    const std::string whole(text.value_or(std::string_view{}));
    vocalWords_ = vocalWordsOf(whole);
    orve_set_voice_sim_words(handle_, whole.c_str());
}

std::optional<std::string> OrvaneEngine::vocalWord(std::int64_t forSyllable) {
    const int w = orve_voice_sim_words_word_of(handle_, narrow(forSyllable));
    // The engine's index is checked on both sides, so a negative answer or one past the split
    // words yields no word.
    if (w >= 0 && static_cast<std::size_t>(w) < vocalWords_.size()) {
        return vocalWords_[static_cast<std::size_t>(w)];
    }
    return std::nullopt;
}

bool OrvaneEngine::vocalTelemetry(std::vector<float>& into) {
    // The buffer only grows: a caller that passes the same vector again pays for the allocation
    // once, and a larger one keeps its size.
    if (into.size() < VocalBoardReading::frameSize) {
        into.assign(VocalBoardReading::frameSize, 0.0f);
    }
    return orve_voice_sim_telemetry(handle_, into.data(), countOf(into.size())) != 0;
}

VocalBoardReading OrvaneEngine::vocalBoardReading(std::vector<float>& scratch) {
    // The telemetry call must come first, since it sizes and fills scratch before decode reads it.
    // Its success flag travels along to decode.
    const bool ok = vocalTelemetry(scratch);
    const int syllables = orve_voice_sim_words_syllables(handle_);
    return VocalBoardReading::decode(scratch, ok, syllables, [this](std::int64_t syllable) -> std::int64_t {
        return orve_voice_sim_words_word_of(handle_, narrow(syllable));
    });
}

OrvaneEngine::CloudTapeMode OrvaneEngine::getCloudTapeMode() {
    // A raw value that matches no case reads as stereo16 instead of failing.
    return fromRaw<CloudTapeMode>(orve_get_cloud_tape_mode(handle_)).value_or(CloudTapeMode::stereo16);
}

OrvaneEngine::CloudEngineMode OrvaneEngine::getCloudEngineMode() {
    return fromRaw<CloudEngineMode>(orve_get_cloud_engine_mode(handle_)).value_or(CloudEngineMode::granular);
}

void OrvaneEngine::autoSetTuringLength(std::int64_t length) {
    // Clamping keeps the sign and the order of huge lengths. A plain cast would turn 4294967297
    // into 1.
    const auto clamped = std::clamp<std::int64_t>(length, std::numeric_limits<std::int32_t>::min(),
                                                  std::numeric_limits<std::int32_t>::max());
    orve_auto_set_turing_length(handle_, static_cast<std::int32_t>(clamped));
}

void OrvaneEngine::setSyncSnapTable(std::int32_t kind, std::span<const std::pair<float, float>> pairs) {
    // The engine takes keys and values as two parallel arrays, so each pair must land at the same
    // index in both.
    std::vector<float> keys;
    std::vector<float> values;
    keys.reserve(pairs.size());
    values.reserve(pairs.size());
    for (const auto& [key, value] : pairs) {
        keys.push_back(key);
        values.push_back(value);
    }
    orve_set_sync_snap_table(handle_, kind, keys.data(), values.data(), countOf(pairs.size()));
}

std::map<OrvaneModTarget, float> OrvaneEngine::modTargetValues() {
    std::array<float, kOrvaneModTargetCount> values{};
    orve_mod_read_target_values(handle_, values.data(), kOrvaneModTargetCount);
    std::map<OrvaneModTarget, float> result;
    for (OrvaneModTarget t : allCases<OrvaneModTarget>()) {
        // The array is indexed by the raw value of the target, so every raw value must lie below
        // kOrvaneModTargetCount. A case added to the enum has to keep to that.
        result.emplace(t, values[static_cast<std::size_t>(rawValue(t))]);
    }
    return result;
}

std::set<OrvaneModTarget> OrvaneEngine::modTargetActive() {
    // The flags start at zero, so a target the engine does not write counts as inactive. The
    // indexing follows the same rule as in modTargetValues.
    std::array<std::uint8_t, kOrvaneModTargetCount> flags{};
    orve_mod_read_target_active(handle_, flags.data(), kOrvaneModTargetCount);
    std::set<OrvaneModTarget> result;
    for (OrvaneModTarget t : allCases<OrvaneModTarget>()) {
        if (flags[static_cast<std::size_t>(rawValue(t))] != 0) {
            result.insert(t);
        }
    }
    return result;
}

} // namespace OrvaneKit
