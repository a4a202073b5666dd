#pragma once
// What each of the particle section's fifteen controls is called, whether it does anything and how
// it relates to the tempo clock, per cloud engine mode. Pure functions; the particles clock keys its
// quantiser seats by Control.
#include "OrvaneKit/EnumSupport.h"
#include "OrvaneKit/OrvaneEngine.h"

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace OrvaneKit {

namespace CloudControlLabels {

using Mode = OrvaneEngine::CloudEngineMode;

// The first nine belong to the main cloud, the six head controls to each playhead.
enum class Control {
    position,
    size,
    density,
    feedback,
    texture,
    spread,
    tone,
    jitter,
    seed,
    headPosition,
    headSpeed,
    headDivision,
    headSync,
    headPitch,
    headPan
};
enum class LabelStyle { compact, full };
enum class SyncClass { time, pitch, size, exempt };
enum class SyncReadout { division, degree };
enum class KnobGroup { material, motion, output };

std::string_view label(Control control, Mode mode, LabelStyle style);
bool isActive(Control control, Mode mode);
// With the tape's freeze taken into account.
bool isActive(Control control, Mode mode, bool frozen);
SyncClass syncClass(Control control, Mode mode);
std::optional<SyncReadout> syncReadout(Control control, Mode mode);
bool headShowsLoopLength(Mode mode);
bool headShowsAnchorKnob(Mode mode);
bool headOwnsScanPhasor(Mode mode, int head, bool locked);
std::span<const Control> controls(KnobGroup group);
bool groupHasLiveControl(KnobGroup group, Mode mode);

// Raw texts (found by argument lookup from the kit's enumeration helpers).
constexpr std::string_view rawValue(Control control) {
    constexpr std::array<std::string_view, 15> names{
        "position", "size",         "density",   "feedback",     "texture",  "spread",    "tone",   "jitter",
        "seed",     "headPosition", "headSpeed", "headDivision", "headSync", "headPitch", "headPan"};
    return names[static_cast<std::size_t>(control)];
}
constexpr std::string_view rawValue(SyncClass c) {
    constexpr std::array<std::string_view, 4> names{"time", "pitch", "size", "exempt"};
    return names[static_cast<std::size_t>(c)];
}
constexpr std::string_view rawValue(SyncReadout r) {
    return r == SyncReadout::division ? "division" : "degree";
}
constexpr std::string_view rawValue(KnobGroup g) {
    constexpr std::array<std::string_view, 3> names{"material", "motion", "output"};
    return names[static_cast<std::size_t>(g)];
}

} // namespace CloudControlLabels

template <> struct EnumCases<CloudControlLabels::Control> {
    using C = CloudControlLabels::Control;
    static constexpr std::array<C, 15> values{C::position, C::size,         C::density,   C::feedback,
                                              C::texture,  C::spread,       C::tone,      C::jitter,
                                              C::seed,     C::headPosition, C::headSpeed, C::headDivision,
                                              C::headSync, C::headPitch,    C::headPan};
};
template <> struct EnumCases<CloudControlLabels::SyncClass> {
    using S = CloudControlLabels::SyncClass;
    static constexpr std::array<S, 4> values{S::time, S::pitch, S::size, S::exempt};
};
template <> struct EnumCases<CloudControlLabels::SyncReadout> {
    using S = CloudControlLabels::SyncReadout;
    static constexpr std::array<S, 2> values{S::division, S::degree};
};
template <> struct EnumCases<CloudControlLabels::KnobGroup> {
    using G = CloudControlLabels::KnobGroup;
    static constexpr std::array<G, 3> values{G::material, G::motion, G::output};
};

} // namespace OrvaneKit
