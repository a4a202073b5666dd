#pragma once
// The built-in JSON documents are part of the program; one that does not parse is a build fault,
// so loading it stops the program with the document's file name.
#include <string_view>

namespace vocalith {

// Writes `file` (and `detail`, when not empty, after a colon) to stderr and aborts.
[[noreturn]] void stop_on_bad_document(std::string_view file, std::string_view detail) noexcept;

} // namespace vocalith
