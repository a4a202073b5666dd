/*
 * Works out at compile time whether a surface is shown. isVisible() looks up the surface's phone
 * release flag through enabledInIOSRelease() and hands it, with the two build flags, to resolve();
 * the named queries are shorthands for it. The EnumCases list and the text rawValue() let the
 * EnumSupport helpers list the surfaces and find one by name.
 */
#pragma once
// Which parts of the particles section a build shows. In the desktop deliverables every surface
// is visible; the phone release values matter only to a build that is not a desktop one.
#include "OrvaneKit/EnumSupport.h"

#include <array>
#include <string_view>

namespace OrvaneKit {

struct CloudModesDistribution {
    CloudModesDistribution() = delete;

    // Declaration order matters: rawValue() below uses the number as an index into its names, so
    // clock, number 4, must stay the fifth name.
    enum class Surface { chips, jitter, tape, engine, clock };

    static constexpr bool isMacOSBuild = true; // the desktop build
    static constexpr bool isDebugBuild = false;
    static constexpr bool chipsEnabledInIOSRelease = false;
    static constexpr bool jitterEnabledInIOSRelease = true;
    static constexpr bool tapeEnabledInIOSRelease = true;
    static constexpr bool engineEnabledInIOSRelease = true;
    static constexpr bool clockEnabledInIOSRelease = true;

    static constexpr bool enabledInIOSRelease(Surface surface) {
        switch (surface) {
            case Surface::chips:
                return chipsEnabledInIOSRelease;
            case Surface::jitter:
                return jitterEnabledInIOSRelease;
            case Surface::tape:
                return tapeEnabledInIOSRelease;
            case Surface::engine:
                return engineEnabledInIOSRelease;
            case Surface::clock:
                return clockEnabledInIOSRelease;
        }
        // Reached only by a number cast to Surface that matches no case; such a surface counts as
        // not enabled.
        return false;
    }
    // One true argument is enough. For chips, true || false || false shows the surface although
    // its release flag is false.
    static constexpr bool resolve(bool isMacOS, bool isDebug, bool enabledInRelease) {
        return isMacOS || isDebug || enabledInRelease;
    }
    static constexpr bool isVisible(Surface surface) {
        return resolve(isMacOSBuild, isDebugBuild, enabledInIOSRelease(surface));
    }
    static constexpr bool engineVisible() { return isVisible(Surface::engine); }
    static constexpr bool tapeVisible() { return isVisible(Surface::tape); }
    static constexpr bool chipsVisible() { return isVisible(Surface::chips); }
    static constexpr bool jitterVisible() { return isVisible(Surface::jitter); }
    static constexpr bool clockVisible() { return isVisible(Surface::clock); }
};

template <> struct EnumCases<CloudModesDistribution::Surface> {
    using S = CloudModesDistribution::Surface;
    static constexpr std::array<S, 5> values{S::chips, S::jitter, S::tape, S::engine, S::clock};
};

constexpr std::string_view rawValue(CloudModesDistribution::Surface surface) {
    constexpr std::array<std::string_view, 5> names{"chips", "jitter", "tape", "engine", "clock"};
    // The index is not checked, so the argument must be one of the five declared cases.
    return names[static_cast<std::size_t>(surface)];
}

} // namespace OrvaneKit
