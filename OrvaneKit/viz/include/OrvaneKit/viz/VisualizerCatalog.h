#pragma once
// The skin catalogue: every visualizer skin with what the picker shows for it, and the picker's
// sections. Immutable data built once; every function may be called from any thread.
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "OrvaneKit/EnumSupport.h"
#include "OrvaneKit/VisualizerSkinID.h"

namespace OrvaneKit {

enum class VisualizerTier { free, experimental };

// Skins that share a look and are listed together under the family's own header.
enum class VisualizerFamily { blackWhite };

template <> struct EnumCases<VisualizerFamily> {
    static constexpr std::array<VisualizerFamily, 1> values{VisualizerFamily::blackWhite};
};

constexpr std::string_view rawValue(VisualizerFamily family) {
    switch (family) {
        case VisualizerFamily::blackWhite:
            return "blackWhite";
    }
    return "blackWhite";
}

// A preview colour: red, green, blue in 0..1.
struct VisualizerColor {
    float red;
    float green;
    float blue;
    bool operator==(const VisualizerColor&) const = default;
};

struct VisualizerSkinInfo {
    VisualizerSkinID id;
    std::string title;
    std::string blurb;
    VisualizerTier tier;
    std::vector<VisualizerColor> previewPalette; // authored order, for the picker's thumbnail
    bool implemented;                            // false: no renderer of its own, hidden unless asked for
    std::optional<VisualizerFamily> family;
    bool operator==(const VisualizerSkinInfo&) const = default;
};

struct VisualizerSection {
    // free, family(f) or experimental.
    struct Kind {
        enum class Case { free, family, experimental };
        Case which = Case::free;
        VisualizerFamily family = VisualizerFamily::blackWhite; // meaningful only for Case::family

        static constexpr Kind freeTier() { return Kind{Case::free, VisualizerFamily::blackWhite}; }
        static constexpr Kind ofFamily(VisualizerFamily f) { return Kind{Case::family, f}; }
        static constexpr Kind experimentalTier() {
            return Kind{Case::experimental, VisualizerFamily::blackWhite};
        }

        constexpr bool operator==(const Kind& other) const {
            return which == other.which && (which != Case::family || family == other.family);
        }
    };

    Kind kind;
    std::string title; // also the section's identity in list diffs
    std::vector<VisualizerSkinInfo> skins;
    bool operator==(const VisualizerSection&) const = default;
};

namespace VisualizerCatalog {

inline constexpr VisualizerColor indigo{0.06f, 0.1f, 0.5f};
inline constexpr VisualizerColor royal{0.12f, 0.32f, 0.95f};
inline constexpr VisualizerColor azure{0.22f, 0.62f, 1.0f};
inline constexpr VisualizerColor ice{0.55f, 0.92f, 1.0f};
inline constexpr VisualizerColor teal{0.2f, 0.78f, 0.78f};
inline constexpr VisualizerColor amber{1.0f, 0.69f, 0.31f};

inline constexpr std::string_view kFreeSectionTitle = "SKINS";
inline constexpr std::string_view kBlackWhiteSectionTitle = "BLACK & WHITE";
inline constexpr std::string_view kExperimentalSectionTitle = "EXPERIMENTAL";

// The 49 rows in the picker's order, built on first use.
const std::vector<VisualizerSkinInfo>& all();

// The first row for the skin; a plain "Cloud" row should the table ever lack it.
VisualizerSkinInfo info(VisualizerSkinID skin);
// The same search over any list of rows (the substitute row is observable only with a short list).
VisualizerSkinInfo info(VisualizerSkinID skin, std::span<const VisualizerSkinInfo> rows);

// The picker's sections: rows that are implemented, or shown anyway, grouped free / family /
// experimental in catalogue order; an empty group gives no section.
std::vector<VisualizerSection> sections(bool includeUnimplemented,
                                        const std::set<VisualizerSkinID>& additionallyVisible);

} // namespace VisualizerCatalog

} // namespace OrvaneKit
