// IPA text as the syllable tables spell their onsets: any bytes through the normalisation
// (composition, spelling replacements) and the segment reader, for every body. The reader may
// refuse the text, but what it reads must be consonant segments with sane timing.
#include "LyricTable.h"
#include "VocalithVoice.h"
#include "phonetics/ipa/Nfc.h"
#include "phonetics/ipa/Spelling.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = (vocalith::init(), true);
    (void)ready;
    const std::string_view text(data ? reinterpret_cast<const char*>(data) : "", data ? size : 0);
    // Normalising twice gives the same text as normalising once.
    const std::string once = vocalith::ipa::nfc(text);
    if (vocalith::ipa::nfc(once) != once) std::abort();
    vocalith::ipa::normalise(text);
    for (const double body : {0.0, 1.0}) {
        const auto segments = vocalith_ffi::segs(text, body, 0.0);
        if (!segments) continue;
        if (segments->empty()) std::abort();
        for (const auto& s : *segments)
            if (s.symbol.empty() || (s.duration && !(std::isfinite(*s.duration) && *s.duration >= 0.0)))
                std::abort();
    }
    return 0;
}
