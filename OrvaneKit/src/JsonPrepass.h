#pragma once
// A scan of untrusted JSON text before it is parsed. nlohmann-json rejects a whole document for
// one number beyond the double range, though such a number is well-formed JSON; the tolerant
// readers want only that value to be unreadable, so the scan rewrites those numbers as null. It
// also measures nesting, so a document can be refused before a deep tree is built.
#include <cstddef>
#include <string>
#include <string_view>

namespace OrvaneKit::json_prepass {

struct Result {
    std::size_t maxDepth = 0; // deepest nesting of arrays and objects outside strings
    bool rewritten = false;   // text holds the document with overflowing numbers as null
    std::string text;
};

Result scan(std::string_view document);

} // namespace OrvaneKit::json_prepass
