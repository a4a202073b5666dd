/*
 * Takes a precomposed Hangul syllable apart with arithmetic on its code point and three lookup
 * tables. decompose yields the record whose coda and initial the sound rules then edit and which
 * sung_syllables finally voices. internal_error is the shared way out when one of those later
 * stages meets a coda or letter it cannot handle.
 */
#include "phonetics/korean/HangulSyllable.h"

#include "phonetics/syllables/Utf8.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vocalith::korean {
namespace {

// decompose indexes this table with a number computed from the code point, so the order is fixed.
// kMedials and kFinals depend on their order in the same way.
constexpr std::array<char32_t, 19> kInitials = {U'ㄱ', U'ㄲ', U'ㄴ', U'ㄷ', U'ㄸ', U'ㄹ', U'ㅁ',
                                                U'ㅂ', U'ㅃ', U'ㅅ', U'ㅆ', U'ㅇ', U'ㅈ', U'ㅉ',
                                                U'ㅊ', U'ㅋ', U'ㅌ', U'ㅍ', U'ㅎ'};
constexpr std::size_t kSilentInitial = 11; // ㅇ: the syllable starts with its vowel

struct Medial {
    std::string_view glide;
    std::string_view vowel;
};

constexpr std::array<Medial, 21> kMedials = {{
    {"", "a"},  {"", "ɛ"},  {"j", "a"}, {"j", "ɛ"}, {"", "ʌ"},  {"", "e"},  {"j", "ʌ"},
    {"j", "e"}, {"", "o"},  {"w", "a"}, {"w", "ɛ"}, {"w", "e"}, {"j", "o"}, {"", "u"},
    {"w", "ʌ"}, {"w", "e"}, {"w", "i"}, {"j", "u"}, {"", "ɯ"},  {"ɰ", "i"}, {"", "i"},
}};

// Finals as up to two letters; a double final is stored as its two letters.
constexpr std::array<std::array<char32_t, 2>, 28> kFinals = {{
    {0, 0},         {U'ㄱ', 0},     {U'ㄲ', 0},     {U'ㄱ', U'ㅅ'}, {U'ㄴ', 0},     {U'ㄴ', U'ㅈ'},
    {U'ㄴ', U'ㅎ'}, {U'ㄷ', 0},     {U'ㄹ', 0},     {U'ㄹ', U'ㄱ'}, {U'ㄹ', U'ㅁ'}, {U'ㄹ', U'ㅂ'},
    {U'ㄹ', U'ㅅ'}, {U'ㄹ', U'ㅌ'}, {U'ㄹ', U'ㅍ'}, {U'ㄹ', U'ㅎ'}, {U'ㅁ', 0},     {U'ㅂ', 0},
    {U'ㅂ', U'ㅅ'}, {U'ㅅ', 0},     {U'ㅆ', 0},     {U'ㅇ', 0},     {U'ㅈ', 0},     {U'ㅊ', 0},
    {U'ㅋ', 0},     {U'ㅌ', 0},     {U'ㅍ', 0},     {U'ㅎ', 0},
}};

} // namespace

// Each initial spans 588 code points, 21 vowels times 28 finals. For 한, U+D55C, o is 10588:
// initial 18 is ㅎ, medial 0 is a and final 4 is ㄴ. Below U+AC00 the unsigned subtraction wraps to
// a huge index, so callers check the range first.
HangulSyllable decompose(char32_t c) {
    const std::uint32_t o = static_cast<std::uint32_t>(c) - 0xAC00u;
    const std::size_t initial = o / 588;
    const std::size_t medial = (o % 588) / 28;
    const std::size_t final = o % 28;

    HangulSyllable s;
    s.initial = initial == kSilentInitial ? 0 : kInitials[initial];
    // Both views point at string literals, so the record may outlive this call.
    s.glide = kMedials[medial].glide;
    s.vowel = kMedials[medial].vowel;
    for (char32_t letter : kFinals[final]) {
        if (letter != 0) s.coda.push_back(letter);
    }
    return s;
}

void internal_error(std::string_view what, char32_t letter) {
    std::string message = "internal error: ";
    message += what;
    if (letter != 0) syllables::append_utf8(message, letter);
    std::fprintf(stderr, "%s\n", message.c_str());
    std::abort();
}

} // namespace vocalith::korean
