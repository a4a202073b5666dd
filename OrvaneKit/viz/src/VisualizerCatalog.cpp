// Lookup and the picker's sections over the catalogue rows.
#include "OrvaneKit/viz/VisualizerCatalog.h"

#include "VisualizerCatalogRows.h"

namespace OrvaneKit::VisualizerCatalog {

// The rows live until the program ends and are const, so references and pointers into them stay
// valid; sections() relies on that.
const std::vector<VisualizerSkinInfo>& all() {
    // A function-local static: initialised once, safely, whichever thread asks first.
    static const std::vector<VisualizerSkinInfo> rows = detail::makeCatalogRows();
    return rows;
}

// The first row with the id wins, and the caller gets a copy that does not depend on the lifetime
// of rows.
VisualizerSkinInfo info(VisualizerSkinID skin, std::span<const VisualizerSkinInfo> rows) {
    for (const VisualizerSkinInfo& row : rows) {
        if (row.id == skin) {
            return row;
        }
    }
    // A skin without a row still yields something to show: a built-in cloud entry, which needs no
    // row and so works with an empty span too.
    return VisualizerSkinInfo{
        VisualizerSkinID::cloud, "Cloud", "", VisualizerTier::free, {indigo}, true, std::nullopt};
}

VisualizerSkinInfo info(VisualizerSkinID skin) { return info(skin, all()); }

std::vector<VisualizerSection> sections(bool includeUnimplemented,
                                        const std::set<VisualizerSkinID>& additionallyVisible) {
    // Pointers avoid copying rows that may end up in no section.
    std::vector<const VisualizerSkinInfo*> visible;
    for (const VisualizerSkinInfo& row : all()) {
        // One reason is enough: an unimplemented row still shows when its id is in
        // additionallyVisible.
        if (row.implemented || includeUnimplemented || additionallyVisible.contains(row.id)) {
            visible.push_back(&row);
        }
    }

    using Kind = VisualizerSection::Kind;
    struct Definition {
        Kind kind;
        std::string_view title;
        // The lambdas below capture nothing, so they convert to this plain function pointer.
        bool (*rule)(const VisualizerSkinInfo&);
    };
    // Each rule is applied on its own: a row matching two rules would be listed twice.
    const Definition definitions[] = {
        {Kind::freeTier(), kFreeSectionTitle,
         [](const VisualizerSkinInfo& r) { return r.tier == VisualizerTier::free; }},
        {Kind::ofFamily(VisualizerFamily::blackWhite), kBlackWhiteSectionTitle,
         [](const VisualizerSkinInfo& r) { return r.family.has_value(); }},
        {Kind::experimentalTier(), kExperimentalSectionTitle,
         [](const VisualizerSkinInfo& r) { return r.tier == VisualizerTier::experimental && !r.family; }},
    };

    std::vector<VisualizerSection> result;
    // Sections come out in the order of the definitions, and the skins in each keep catalogue
    // order.
    for (const Definition& definition : definitions) {
        VisualizerSection section{definition.kind, std::string(definition.title), {}};
        for (const VisualizerSkinInfo* row : visible) {
            if (definition.rule(*row)) {
                section.skins.push_back(*row);
            }
        }
        // A section without visible skins is left out, so callers get no bare title.
        if (!section.skins.empty()) {
            result.push_back(std::move(section));
        }
    }
    return result;
}

} // namespace OrvaneKit::VisualizerCatalog
