#pragma once
// The English lyric front end: words of ASCII letters, apostrophes and hyphens, converted to
// phonemes and cut into syllables.
#include <memory>

#include "phonetics/english/EnglishG2P.h"
#include "phonetics/syllables/FrontEnd.h"

namespace vocalith {

class English final : public FrontEnd {
public:
    // Builds its own converter from the embedded dictionary.
    English();
    // Shares an already loaded converter.
    explicit English(std::shared_ptr<const EnglishG2P> g2p);

    // ASCII letters and the apostrophe.
    bool starts(char32_t c) const override;
    // ASCII letters, the apostrophe and the hyphen-minus.
    bool continues(char32_t c) const override;
    // Each hyphen-separated part is converted alone (weak forms off) and syllabified; the
    // parts' syllables are concatenated.
    std::vector<Syllable> word(std::string_view text) const override;

    const EnglishG2P& g2p() const noexcept { return *g2p_; }

private:
    std::shared_ptr<const EnglishG2P> g2p_;
};

} // namespace vocalith
