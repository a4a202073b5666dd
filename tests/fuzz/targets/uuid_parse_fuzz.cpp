// Any text as a take's identifier (take file names carry it): parsing accepts exactly the 8-4-4-4-12
// hexadecimal form, and what it accepts prints back as the same text in upper case.
#include "foundation/Uuid.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {
void check(bool condition) {
    if (!condition) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = foundation::Uuid::parse(text);
    bool wellFormed = text.size() == 36;
    for (std::size_t i = 0; wellFormed && i < text.size(); ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        wellFormed = hyphen ? text[i] == '-' : std::isxdigit(static_cast<unsigned char>(text[i])) != 0;
    }
    check(parsed.has_value() == wellFormed);
    if (!parsed) return 0;
    std::string upper(text);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    check(parsed->text() == upper);
    check(foundation::Uuid::parse(parsed->text()) == parsed);
    return 0;
}
