#pragma once
// A partial articulation: an optional target for each of the 17 articulators, in control-vector
// slot order. An absent field means "no opinion": whoever applies the patch keeps its own value.
#include <array>
#include <cstddef>
#include <optional>

#include "anatomy/human/BodyMix.h"
#include "control/articulators/ControlVector.h"

namespace vocalith {

struct ArticPatch {
    std::optional<double> jaw{};
    std::optional<double> tbX{};
    std::optional<double> tbY{};
    std::optional<double> ttX{};
    std::optional<double> ttY{};
    std::optional<double> ttCurl{};
    std::optional<double> root{};
    std::optional<double> lipAp{};
    std::optional<double> lipProt{};
    std::optional<double> lipWidth{};
    std::optional<double> labiodental{};
    std::optional<double> velum{};
    std::optional<double> larynx{};
    std::optional<double> epilarynx{};
    std::optional<double> ventricular{};
    std::optional<double> lateral{};
    std::optional<double> dorsum{};

    static constexpr std::size_t kFieldCount = kArticulatorCount;

    // Field by articulator slot (0..16, as `Slot::jaw` .. `Slot::dorsum`). Out-of-range indices
    // are a programming error.
    std::optional<double>& operator[](std::size_t field) noexcept;
    const std::optional<double>& operator[](std::size_t field) const noexcept;

    // Number of present fields.
    std::size_t count() const noexcept;
    bool empty() const noexcept { return count() == 0; }

    friend bool operator==(const ArticPatch&, const ArticPatch&) = default;
};

// Every field the patch holds replaces the base's; the others keep the base's (present or absent).
ArticPatch apply_patch(const ArticPatch& base, const ArticPatch& patch) noexcept;

// Blends one patch per body (male, female, child) field by field: over the bodies whose weight is
// above 0 and whose patch has the field, the weight-averaged value; absent when no such body has
// it. A null patch pointer counts as a patch with no fields.
ArticPatch blend_patches(const std::array<const ArticPatch*, 3>& bodies, const BodyWeights& weights) noexcept;

} // namespace vocalith
