#pragma once
// The host's shader preflight on a device: for each library source, the set of function names it
// offers (filled on first use), checked against the skin's requirement.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <gpu/Gpu.h>

#include "visualizers/VizShaderPreflight.h"

namespace MirelumeApp {

class VizShaderCheck {
public:
    using SourceLookup = std::string_view (*)(VizShaderPreflight::LibrarySource);

    // `defaultLibrary` may be null (no default library loaded: every bundle skin then fails).
    // `sources` gives the inline texts (tests hand in a broken one).
    VizShaderCheck(gpu::Device& device, std::shared_ptr<gpu::Library> defaultLibrary,
                   SourceLookup sources = &VizShaderCheck::inlineSource);

    // None when the skin may be built, else the message the host shows after
    // "Visualizer unavailable: ".
    std::optional<std::string> check(OrvaneKit::VisualizerSkinID skin);

    // The inline source text of a library source; empty when that skin family has none yet
    // (an absent source has no functions, so its skins fail with "missing", not "failed to compile").
    static std::string_view inlineSource(VizShaderPreflight::LibrarySource source);

private:
    using NameSet = std::set<std::string, std::less<>>;
    const NameSet* available(VizShaderPreflight::LibrarySource source);

    gpu::Device& device_;
    std::shared_ptr<gpu::Library> defaultLibrary_;
    SourceLookup sources_;
    std::map<VizShaderPreflight::LibrarySource, NameSet> names_;
    std::set<OrvaneKit::VisualizerSkinID> passed_;
};

} // namespace MirelumeApp
