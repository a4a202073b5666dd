/*
 * Scans the arguments once, left to right, into a fresh AppCommandLine, so a later usable
 * "--screenshot" replaces the path of an earlier one.
 */
#include "AppCommandLine.h"

#include <string_view>

namespace mirelume::app {

AppCommandLine ParseCommandLine(int argc, const char* const* argv) {
    AppCommandLine line;
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) continue;
        const std::string_view arg = argv[i];
        if (arg == "--screenshot") {
            // Advancing i consumes the path, so a path spelled "--no-io" is not read as an option.
            if (i + 1 < argc && argv[i + 1]) line.screenshotPath = argv[++i];
        } else if (arg == "--no-io") {
            line.noIO = true;
        }
    }
    return line;
}

} // namespace mirelume::app
