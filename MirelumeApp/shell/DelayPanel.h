#pragma once
// The delay panel (mix, feedback, time, tone, SYNC and PING-PONG), standing in with its inputs until
// the panel lands.
#include "shell/PanelStandIn.h"

namespace OrvaneKit {
class OrvaneEngine;
class OrvanePatch;
} // namespace OrvaneKit

namespace MirelumeApp {

struct DelayPanelInputs {
    OrvaneKit::OrvaneEngine* engine = nullptr;
    OrvaneKit::OrvanePatch* patch = nullptr;
    std::int64_t loadToken = 0;
    bool compactStyle = false;
};

class DelayPanel final : public PanelStandIn<DelayPanelInputs> {
public:
    explicit DelayPanel(DelayPanelInputs inputs, QWidget* parent = nullptr)
        : PanelStandIn(QStringLiteral("DelayPanel"), {400, 120}, std::move(inputs), parent) {}
};

} // namespace MirelumeApp
