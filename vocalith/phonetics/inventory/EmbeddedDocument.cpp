/*
 * Reports the document on stderr and aborts; the explicit lengths are needed because a string_view
 * need not end in a null.
 */
#include "phonetics/inventory/EmbeddedDocument.h"

#include <cstdio>
#include <cstdlib>

namespace vocalith {

void stop_on_bad_document(std::string_view file, std::string_view detail) noexcept {
    std::fprintf(stderr, "%.*s", static_cast<int>(file.size()), file.data());
    if (!detail.empty()) std::fprintf(stderr, ": %.*s", static_cast<int>(detail.size()), detail.data());
    std::fputc('\n', stderr);
    std::abort();
}

} // namespace vocalith
