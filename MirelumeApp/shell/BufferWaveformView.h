#pragma once
// The tape buffer's waveform with its three playheads, standing in with its inputs until the view
// lands.
#include "panels/model/BufferWaveformModel.h"
#include "shell/PanelStandIn.h"

#include <QColor>

#include <array>
#include <optional>
#include <vector>

namespace OrvaneKit {
class OrvaneEngine;
class OrvanePatch;
class ParticlesClockStore;
} // namespace OrvaneKit

namespace MirelumeApp {

struct BufferWaveformViewInputs {
    OrvaneKit::OrvaneEngine* engine = nullptr;
    OvBinding<std::vector<float>> headPos;
    OrvaneKit::OrvanePatch* patch = nullptr;
    std::int64_t loadToken = 0;
    std::optional<OvBinding<bool>> freezeOn;
    OrvaneKit::ParticlesClockStore* clockStore = nullptr;
    bool showsTapeRow = false;
    bool showsBufferSyncIndicator = false;
    BufferLengthPlacement lengthPlacement = BufferLengthPlacement::header;
    int bins = 128;
    std::array<QColor, 3> headTints{QColor(212, 164, 74), QColor(143, 216, 180), QColor(223, 106, 60)};
};

class BufferWaveformView final : public PanelStandIn<BufferWaveformViewInputs> {
public:
    explicit BufferWaveformView(BufferWaveformViewInputs inputs, QWidget* parent = nullptr)
        : PanelStandIn(QStringLiteral("BufferWaveformView"), {320, 172}, std::move(inputs), parent) {}
};

} // namespace MirelumeApp
