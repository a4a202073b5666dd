#pragma once
// The auto-player's configuration as a plug-in instance keeps it: eight host parameters, plus the
// mode as a numeric code in the plug-in's auto-player shadow. Pure functions that map between the
// two; the host's own ranges and defaults live in the engine's parameter table.
#include "OrvaneKit/AutoConfig.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace MirelumeApp {

struct QvAutoInstanceState {
    QvAutoInstanceState() = delete;

    static constexpr int syncIndex = 18;
    static constexpr int divisionIndex = 19;
    static constexpr int rateFreeIndex = 20;
    static constexpr int turingLengthIndex = 57;
    static constexpr int turingLockIndex = 58;
    static constexpr int turingGateLockIndex = 59;
    static constexpr int turingRangeIndex = 60;
    static constexpr int turingDensityIndex = 61;

    static constexpr std::array<int, 8> hostParamIndices{
        syncIndex,       divisionIndex,       rateFreeIndex,    turingLengthIndex,
        turingLockIndex, turingGateLockIndex, turingRangeIndex, turingDensityIndex};

    static bool isHostParam(int index);

    // The shadow's mode code: 1 to 4 and 6 to 9 are arpeggios, 5 drift, anything else Turing.
    static OrvaneKit::AutoMode mode(std::int32_t forCode);
    // The inverse, as the engine numbers its modes.
    static std::int32_t code(const OrvaneKit::AutoMode& mode);

    // A length parameter's plain value (an index 0 to 7, rounded and clamped) as a step count;
    // none when it is not finite.
    static std::optional<std::int64_t> steps(double forLengthIndex);

    // The (host index, plain value) pairs that bring the host from `from` to `to`, by index.
    static std::vector<std::pair<int, double>> hostWrites(const OrvaneKit::AutoConfig& from,
                                                          const OrvaneKit::AutoConfig& to);

    // The configuration after the host wrote plain value `real` to `hostIndex`; none when the
    // write changes nothing, cannot be read, or is not an auto-player parameter.
    static std::optional<OrvaneKit::AutoConfig> applying(int hostIndex, double real,
                                                         const OrvaneKit::AutoConfig& to);
};

} // namespace MirelumeApp
