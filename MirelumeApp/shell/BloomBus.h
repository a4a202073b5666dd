#pragma once
// The bloom, drone and layer return-bus panel, standing in with its inputs until the panel lands.
#include "shell/PanelStandIn.h"

namespace OrvaneKit {
class OrvaneEngine;
class OrvanePatch;
} // namespace OrvaneKit

namespace MirelumeApp {

struct BloomBusInputs {
    OrvaneKit::OrvaneEngine* engine = nullptr;
    OrvaneKit::OrvanePatch* patch = nullptr;
    std::int64_t loadToken = 0;
    bool usesKnobTier = false;
    bool compactStyle = false;
    bool columnStyle = false;
};

class BloomBus final : public PanelStandIn<BloomBusInputs> {
public:
    explicit BloomBus(BloomBusInputs inputs, QWidget* parent = nullptr)
        : PanelStandIn(QStringLiteral("BloomBus"), {360, 150}, std::move(inputs), parent) {}
};

} // namespace MirelumeApp
