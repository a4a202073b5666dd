#pragma once
// The words the word board must never show: the block list, read from a text built into the
// program (one upper-case word per line) and enforced on every frame by the board's transit guard,
// and the corpus words that never stand alone as the board's single fallback word.
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace MirelumeApp::SplitFlapWordFilter {

// The lines of a UTF-8 text, split at every line end (LF, VT, FF, CR, CRLF, U+0085, U+2028,
// U+2029), each trimmed of Unicode white space, empty ones dropped; no case change. A text that
// is not well-formed UTF-8 gives no list.
std::vector<std::string> loadBlocklist(std::string_view text);
// The same over a file; a missing or unreadable file gives no list.
std::vector<std::string> loadBlocklistFile(const std::filesystem::path& path);

// The process's block list, read once from the built-in text.
const std::vector<std::string>& blocked();
// The built-in text itself.
std::string_view builtInBlocklistText();

// Corpus words that read badly alone; the fallback word is never one of them.
const std::unordered_set<std::string_view>& fallbackWordExclusions();

} // namespace MirelumeApp::SplitFlapWordFilter
