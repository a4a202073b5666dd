#pragma once
// The reverb panel (mix, size, damping and hold), standing in with its inputs until the panel lands.
#include "shell/PanelStandIn.h"

namespace OrvaneKit {
class OrvaneEngine;
class OrvanePatch;
} // namespace OrvaneKit

namespace MirelumeApp {

struct ReverbTailPanelInputs {
    OrvaneKit::OrvaneEngine* engine = nullptr;
    OrvaneKit::OrvanePatch* patch = nullptr;
    std::int64_t loadToken = 0;
    bool compactStyle = false;
};

class ReverbTailPanel final : public PanelStandIn<ReverbTailPanelInputs> {
public:
    explicit ReverbTailPanel(ReverbTailPanelInputs inputs, QWidget* parent = nullptr)
        : PanelStandIn(QStringLiteral("ReverbTailPanel"), {400, 120}, std::move(inputs), parent) {}
};

} // namespace MirelumeApp
