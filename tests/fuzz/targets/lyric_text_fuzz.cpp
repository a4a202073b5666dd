// Typed lyrics as a user gives them: any bytes up to the first NUL, read the way voice creation
// reads its words, then every lyric syllable sung on one long-lived voice (start, legato start,
// stop, and the lead times the engine asks for). Every sample must stay finite and below full
// scale. Between inputs the voice drops its gestures and lyrics and keeps running, so thousands
// of inputs a second reach the lyric reader.
#include "LyricTable.h"
#include "VocalithVoice.h"
#include "phonetics/syllables/Utf8.h"
#include "vocalith.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kFirstLyric = 1000;
constexpr std::size_t kSungSyllables = 24; // enough to reach every kind of record
constexpr int kBlock = 8;                  // short renders keep the voice's share of each input small

void check(const float* out, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(out[i]) || std::fabs(out[i]) > 1.0f) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static VocalithVoice voice = vocalith_create(48000.0, 0.3, 0.1);
    if (!voice) std::abort();
    const char* bytes = data ? reinterpret_cast<const char*>(data) : "";
    const std::string typed(bytes, data ? strnlen(bytes, size) : 0);
    const std::string text = vocalith::syllables::encode_utf8(vocalith::syllables::decode_utf8(typed));
    voice->lyrics = vocalith_ffi::build_lyric_table(text, voice->female, voice->child);

    const std::uint32_t count = vocalith_words_syllables(voice);
    float out[kBlock];
    vocalith_set_gate(voice, 1.0);
    for (std::size_t i = 0; i < count && i < kSungSyllables; ++i) {
        const int index = kFirstLyric + static_cast<int>(i);
        if (!std::isfinite(vocalith_lead_ms(voice, index)) ||
            !std::isfinite(vocalith_lead_legato_ms(voice, index)))
            std::abort();
        if (vocalith_words_word_of(voice, static_cast<int>(i)) < 0) std::abort();
        if (i % 3 == 1)
            vocalith_syllable_on_legato(voice, index);
        else
            vocalith_syllable_on(voice, index);
        vocalith_render(voice, out, kBlock);
        check(out, kBlock);
        if (i % 2 == 1) {
            vocalith_syllable_off(voice, index);
            vocalith_render(voice, out, kBlock);
            check(out, kBlock);
        }
    }
    // Start over for the next input: no gestures, no lyrics, gate closed.
    voice->engine.voice().score().clear();
    voice->lyrics.clear();
    vocalith_set_gate(voice, 0.0);
    return 0;
}
