#pragma once
// Routes a build through one source and sprinkles faint "resting" grains over its frame, so the
// particle picture never goes completely empty. The resting grains depend only on their serial
// number, so their sequence carries on across skins and engine modes.
#include <cstdint>
#include <vector>

#include "VizTelemetryFrame.h"

namespace rzviz {

class TelemetryRouter {
public:
    // No build adds more resting grains than this, whatever dt it is given.
    static constexpr float kMaxRestingGrainsPerBuild = 4096.0f;

    // Resets the frame and empties the grain list (its storage is kept).
    void beginBuild() noexcept;
    // Appends the grains owed for this build's dt. Only a finite dt of 0 or more is counted.
    void appendRestingBed(const TelemetryContext& context) noexcept;

    TelemetrySource* source = nullptr;
    bool restingBed = true;
    const float restingBaseRate = 3.0f;   // grains per second at zero energy
    const float restingEnergyRate = 6.0f; // extra grains per second per unit of energy
    const float restingMaxRate = 10.0f;
    const float restingAmplitude = 0.22f;
    VizTelemetryFrame frame;
    std::vector<VizGrainT> grainList;
    float restingAccumulator = 0.0f;
    std::uint32_t restingSerial = 0;
};

// The resting grain of a serial number.
VizGrainT restingGrain(std::uint32_t serial, float amplitude) noexcept;

} // namespace rzviz
