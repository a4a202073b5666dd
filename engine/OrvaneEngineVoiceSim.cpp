// The sung-voice pool: settings, rebuilding voices off the audio thread and handing them
// over through atomic slots, and the telemetry block the vocal-tract view reads.
#include "OrvaneEngineImpl.h"

#include "dspkit/Math.h"

#include <cmath>
#include <cstring>

namespace Orvane {

void OrvaneEngineImpl::SetVoiceSimBody(float a, float b) {
    const float ca = dspkit::Clamp(a, 0.0f, 1.0f);
    const float cb = dspkit::Clamp(b, 0.0f, 1.0f);
    // Compared after clamping, so moving from 1.2 to 1.5 counts as no change and skips a costly
    // rebuild.
    if (ca == voiceBodyA && cb == voiceBodyB) return;
    voiceBodyA = ca;
    voiceBodyB = cb;
    // Below the minimum rate the settings are stored without building voices.
    if (sampleRate >= kSungVoiceMinRate) voiceSimRebuild();
}

void OrvaneEngineImpl::SetVoiceSimWords(const char* text) {
    // Null is treated as empty text, and setting the same words again does nothing.
    const char* words = text ? text : "";
    if (voiceWords == words) return;
    voiceWords = words;
    // The old map does not fit the new words; voiceSimRebuild fills it again from the first voice.
    syllableToWord.clear();
    if (sampleRate >= kSungVoiceMinRate) voiceSimRebuild();
}

// Builds each voice completely before publishing it, because the audio thread may take it the
// moment it is in the pending slot. Allocation and destruction both happen here, away from that
// thread.
void OrvaneEngineImpl::voiceSimRebuild() {
    const double rate = sampleRate;
    const double a = voiceBodyA, b = voiceBodyB;
    for (int k = 0; k < kSungVoices; ++k) {
        VocalithVoice voice = vocalith_create_with_words(voiceWords.c_str(), rate, a, b);
        if (!voice) continue; // out of memory: the slot keeps its current voice
        vocalith_set_fast(voice, 1);
        if (k == 0) {
            const auto n = static_cast<int32_t>(vocalith_words_syllables(voice));
            syllableToWord.resize(static_cast<size_t>(n));
            for (int32_t i = 0; i < n; ++i)
                syllableToWord[static_cast<size_t>(i)] = vocalith_words_word_of(voice, i);
        } else {
            // Different warm-up lengths keep the four voices from starting in phase.
            float scratch[64] = {};
            // Renders 16, 32 and 48 frames, within the 64 of scratch. A pool of more than five
            // voices would need a larger buffer.
            vocalith_render(voice, scratch, 16 * k);
        }
        SungVoiceSlot& slot = sungVoices[k];
        // The exchange gives each pointer a single owner: a voice the audio thread never took
        // comes back here to be destroyed.
        if (VocalithVoice stale = slot.pending.exchange(voice)) vocalith_destroy(stale);
        // Emptying this slot also lets takePendingSungVoices accept the voice just stored.
        if (VocalithVoice retired = slot.retired.exchange(nullptr)) vocalith_destroy(retired);
    }
}

// Writes one record between two increments of the sequence, which ReadVoiceSimTelemetry uses to
// detect a torn copy. Without a voice, only the first two floats change.
void OrvaneEngineImpl::voiceSimPublishTelemetry(bool fromVoice, int voicesRendered, int vowel) noexcept {
    const int v = std::clamp(reportedVoice, 0, kSungVoices - 1);
    SungVoiceSlot& slot = sungVoices[v];
    voiceTelemetrySequence.fetch_add(1, std::memory_order_acq_rel); // odd: being written
    if (fromVoice && slot.live) {
        VocalithTelemetry record{};
        vocalith_telemetry(slot.live, &record);
        voiceTelemetry[2] = static_cast<float>(record.section_count);
        voiceTelemetry[3] = static_cast<float>(record.pharynx_count);
        const float scalars[5] = {record.pharynx_length_cm, record.oral_length_cm,
                                  record.glottal_frequency_hz, record.voicing, record.output_level};
        for (int i = 0; i < 5; ++i) voiceTelemetry[4 + i] = scalars[i];
        voiceTelemetry[9] = slot.gateOpen() ? 1.0f : 0.0f;
        voiceTelemetry[10] = static_cast<float>(slot.currentSyllable);
        voiceTelemetry[11] = static_cast<float>(vowel);
        // Masked to 24 bits because a float holds whole numbers exactly only up to 2^24.
        voiceTelemetry[12] = static_cast<float>(static_cast<uint32_t>(slot.lastTrigger) & 0xFFFFFFu);
        // The record's arrays are copied bit for bit; the view knows their meaning.
        const float* arrays[4] = {record.areas, record.levels, record.flow_scope, record.area_scope};
        // The arrays fill indices 16 to 335, so the telemetry buffer must hold at least 336
        // floats; 13 to 15 are not written here.
        const int sizes[4] = {64, 64, 96, 96};
        int offset = 16;
        for (int a = 0; a < 4; ++a)
            for (int i = 0; i < sizes[a]; ++i) voiceTelemetry[offset++] = arrays[a][i];
        voiceTelemetry[0] = 1.0f;
    } else {
        voiceTelemetry[0] = 0.0f;
    }
    voiceTelemetry[1] = static_cast<float>(voicesRendered);
    voiceTelemetrySequence.fetch_add(1, std::memory_order_acq_rel); // even: consistent
}

// Copies without locking and tries up to eight times. On false, the destination may hold a partial
// or mixed record and should be ignored.
bool OrvaneEngineImpl::ReadVoiceSimTelemetry(float* destination) const noexcept {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const uint32_t before = voiceTelemetrySequence.load(std::memory_order_acquire);
        if (before % 2 != 0) continue;
        for (int i = 0; i < kVoiceTelemetryFloats; ++i) destination[i] = voiceTelemetry[i];
        // An unchanged even number means no write overlapped the copy. Zero means nothing has been
        // published yet.
        if (voiceTelemetrySequence.load(std::memory_order_acquire) == before) return before != 0;
    }
    return false;
}

// Uses the same hash as syllableForChoice, so for amounts from 0 to 1 a look-ahead key picks what
// an equal choice would pick at the onset.
int voiceSimPickSyllable(float amount, int seed) noexcept {
    if (!(amount > 0.005f)) return -1;
    uint32_t h = static_cast<uint32_t>(seed) * 0x9E3779B1u + 0x9E3779B9u;
    auto shuffle = [](uint32_t x) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    h = shuffle(h);
    const float u1 = static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
    if (u1 >= std::pow(amount, 0.7f)) return -1;
    h = shuffle(h);
    const float u2 = static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
    const int k = std::min(static_cast<int>(16.0f * u2), 15);
    // The number of syllables in use: an amount of 0.25 gives 3 + 2 = 5, so a draw of 12 wraps to
    // 2. Amounts above 1 stay at 16.
    const int limit = static_cast<int>(14.0f * std::min(amount, 1.0f)) + 2;
    return k < limit ? k : k % limit;
}

} // namespace Orvane
