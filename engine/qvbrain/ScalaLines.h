#pragma once
// Line reading shared by everything that looks at Scala (.scl) text, so the parser and the
// quick degree-count check always agree on which line is which.
#include <string_view>
#include <vector>

namespace rz::tuning {

struct ScalaLine {
    std::string_view text; // trimmed of spaces, tabs and carriage returns
    int number;            // 1-based line number in the text, for error reports
};

// The content lines of a Scala text, split at line feeds: the description, then the note
// count, then the pitches. Comment lines ("!") are skipped everywhere. The description is the
// first line that is not a comment even when it is blank (an empty description is legal);
// after it, blank lines are skipped.
std::vector<ScalaLine> scalaContentLines(std::string_view text);

} // namespace rz::tuning
