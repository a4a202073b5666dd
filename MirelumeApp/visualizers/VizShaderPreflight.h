#pragma once
// Which shader library each skin needs and which functions it must hold, and the check with which
// the host refuses a skin whose functions are missing before building its renderer (so the user
// reads the first missing name instead of a bare "failed to build").
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "OrvaneKit/VisualizerSkinID.h"

namespace MirelumeApp {

struct VizShaderPreflight {
    enum class LibrarySource {
        bundleMetallib = 0, // the program's default shader library
        cloudInline = 1,    // the particle cloud's own source
        inkInline = 2,      // the ink and field fluid source
        flapInline = 3,     // the word board's source
    };

    struct Requirement {
        LibrarySource source;
        std::vector<std::string_view> functions; // in the order they are checked and reported
    };

    // None: the skin needs no library check.
    static std::optional<Requirement> requirement(OrvaneKit::VisualizerSkinID skin);

    // None when every required name is available, else the failure message.
    static std::optional<std::string> missingMessage(const Requirement& requirement,
                                                     const std::set<std::string, std::less<>>& available);

    static constexpr std::string_view compileFailedMessage = "shader source failed to compile";
};

} // namespace MirelumeApp
