/*
 * Turns the Hangul blocks of a UTF-8 run into sung syllables: it decomposes each block, applies
 * the sound changes to the whole word and then sounds it. The changes must come first, because
 * sung_syllables aborts on a coda that is not reduced.
 */
#include "phonetics/korean/Korean.h"

#include "phonetics/korean/KoreanSounds.h"
#include "phonetics/korean/SoundChanges.h"
#include "phonetics/syllables/Utf8.h"

namespace vocalith {

bool Korean::starts(char32_t c) const { return korean::is_hangul_syllable(c); }

std::vector<Syllable> Korean::word(std::string_view text) const {
    std::vector<korean::HangulSyllable> blocks;
    for (char32_t c : syllables::decode_utf8(text)) {
        if (korean::is_hangul_syllable(c)) blocks.push_back(korean::decompose(c));
    }
    korean::apply_sound_changes(blocks);
    return korean::sung_syllables(blocks);
}

} // namespace vocalith
