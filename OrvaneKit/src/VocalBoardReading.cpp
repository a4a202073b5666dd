/*
 * Turns one telemetry frame of floats into what the vocal board shows: whether it is active, the
 * note serial, and either a lyric word index or a syllable or vowel name. A frame that is too
 * short yields a default reading.
 */
#include "OrvaneKit/VocalBoardReading.h"

#include "OrvaneKit/OrvaneEngine.h"

#include <algorithm>
#include <cmath>

namespace OrvaneKit {

namespace {
// Telemetry slots hold floats standing for integers; a non-finite one reads as -1.
std::int64_t slotInteger(float v) {
    // Tested before the cast, because converting NaN or an out-of-range float to an integer is
    // undefined.
    if (!std::isfinite(v)) {
        return -1;
    }
    constexpr float bound = 1073741824.0f; // 2^30
    return static_cast<std::int64_t>(std::trunc(std::clamp(v, -bound, bound)));
}
} // namespace

VocalBoardReading VocalBoardReading::decode(std::span<const float> frame, bool ok,
                                            std::int64_t wordsSyllables,
                                            const std::function<std::int64_t(std::int64_t)>& wordOf) {
    VocalBoardReading reading;
    if (frame.size() < frameSize) {
        return reading;
    }
    reading.active = ok && frame[0] > 0.5f;
    reading.noteSerial = static_cast<std::uint32_t>(std::max<std::int64_t>(slotInteger(frame[12]), 0));
    reading.phraseMode = reading.active && wordsSyllables > 0;
    const std::int64_t syllable = slotInteger(frame[10]);
    if (syllable >= 1000) { // syllables of the lyric text are numbered from 1000
        reading.sungText.clear();
        // Slot value 1003 asks wordOf for syllable 3; without a set slot 9 or a callback the word
        // is -1.
        reading.sungWord = frame[9] > 0.5f && wordOf ? wordOf(syllable - 1000) : -1;
        return reading;
    }
    reading.sungWord = -1;
    if (syllable >= 0 && syllable <= 15) {
        reading.sungText = OrvaneEngine::vocalSyllableNames[static_cast<std::size_t>(syllable)];
    } else {
        // The clamp keeps the index inside the vowel table whatever the slot holds.
        const std::int64_t vowel = std::clamp<std::int64_t>(slotInteger(frame[11]), 0, 4);
        reading.sungText = OrvaneEngine::vocalVowelNames[static_cast<std::size_t>(vowel)];
    }
    return reading;
}

} // namespace OrvaneKit
