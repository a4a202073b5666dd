// The scale bank's manifest as any bytes: the UTF-8 check and the line reader, whose entries must
// each hold three non-empty fields taken from the text, the first not a comment.
#include "OrvaneKit/ScaleBank.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)OrvaneKit::ScaleBank::isUtf8(text);
    const auto entries = OrvaneKit::ScaleBank::parseManifest(text);
    if (entries.size() > size / 5 + 1) {
        std::abort(); // "a|b|c" is the shortest entry
    }
    for (const auto& e : entries) {
        if (e.category.empty() || e.name.empty() || e.fileName.empty() || e.category.front() == '#') {
            std::abort();
        }
        for (const auto* field : {&e.category, &e.name, &e.fileName}) {
            if (field->find('|') != std::string::npos || field->find('\n') != std::string::npos ||
                text.find(*field) == std::string_view::npos) {
                std::abort();
            }
        }
    }
    return 0;
}
