#pragma once
// The IPA reader uses the lyric reader's UTF-8 codec.
#include "phonetics/syllables/Utf8.h"

namespace vocalith::ipa {
using syllables::append_utf8;
using syllables::decode_utf8;
using syllables::encode_utf8;
using syllables::utf8_char_length;
} // namespace vocalith::ipa
