/*
 * Decides whether a skin's shader functions exist before its renderer is built. The check method
 * looks up the skin's requirement, asks available for the function names of that library source,
 * and turns a gap into a message. Names are kept per source and passes per skin, so skins that
 * share a source share one compile. Nothing here locks, so calls on one object must not overlap.
 */
#include "visualizers/gpu/VizShaderCheck.h"

#include "visualizers/gpu/CloudVizRenderer.h"
#include "visualizers/gpu/InkVizRenderer.h"
#include "visualizers/gpu/SplitFlapRenderer.h"

namespace MirelumeApp {

VizShaderCheck::VizShaderCheck(gpu::Device& device, std::shared_ptr<gpu::Library> defaultLibrary,
                               SourceLookup sources)
    : device_(device), defaultLibrary_(std::move(defaultLibrary)), sources_(sources) {}

std::string_view VizShaderCheck::inlineSource(VizShaderPreflight::LibrarySource source) {
    switch (source) {
        case VizShaderPreflight::LibrarySource::cloudInline:
            return CloudVizRenderer::shaderSource();
        case VizShaderPreflight::LibrarySource::flapInline:
            return SplitFlapRenderer::shaderSource();
        case VizShaderPreflight::LibrarySource::inkInline:
            return InkVizRenderer::shaderSource();
        case VizShaderPreflight::LibrarySource::bundleMetallib:
            return {};
    }
    // Reached only by a value outside the enumerators; it reads as an absent source.
    return {};
}

const VizShaderCheck::NameSet* VizShaderCheck::available(VizShaderPreflight::LibrarySource source) {
    if (auto found = names_.find(source); found != names_.end()) {
        return &found->second;
    }
    NameSet names;
    if (source == VizShaderPreflight::LibrarySource::bundleMetallib) {
        if (defaultLibrary_) {
            for (auto& name : defaultLibrary_->functionNames()) names.insert(name);
        }
    } else if (const std::string_view text = sources_(source); !text.empty()) {
        // This library serves only to list its functions and is released on return; the names stay
        // as copies.
        auto library = device_.makeLibrary(text);
        if (!library) {
            return nullptr; // not remembered: a later check compiles again
        }
        for (auto& name : library->functionNames()) names.insert(name);
    }
    // An empty set is remembered as well, so an absent source is looked up once. The pointer stays
    // good because std::map does not move its entries when others are added.
    return &names_.emplace(source, std::move(names)).first->second;
}

std::optional<std::string> VizShaderCheck::check(OrvaneKit::VisualizerSkinID skin) {
    if (passed_.contains(skin)) {
        return std::nullopt;
    }
    const auto requirement = VizShaderPreflight::requirement(skin);
    if (!requirement) {
        return std::nullopt;
    }
    const NameSet* names = available(requirement->source);
    if (names == nullptr) {
        return std::string(VizShaderPreflight::compileFailedMessage);
    }
    auto message = VizShaderPreflight::missingMessage(*requirement, *names);
    if (!message) {
        // Only a pass is remembered. A skin with a missing function is compared again at each
        // call, against the names already kept.
        passed_.insert(skin);
    }
    return message;
}

} // namespace MirelumeApp
