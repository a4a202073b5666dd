#pragma once
// The performance ribbon, standing in with its inputs until the ribbon lands. Like the ribbon it
// reads the tuning model from the view environment.
#include "shell/PanelStandIn.h"

#include "model/GlissMode.h"

#include "OrvaneKit/GlissScale.h"
#include "OrvaneKit/RidgeDensity.h"

#include <functional>
#include <optional>
#include <vector>

namespace OrvaneKit {
class CustomScaleStore;
class OrvaneEngine;
} // namespace OrvaneKit

namespace MirelumeApp {

class AutoPlayerDriver;
class TuningModel;

struct GlissStripInputs {
    OrvaneKit::OrvaneEngine* engine = nullptr;
    std::vector<GlissMode> modes{GlissMode::notes, GlissMode::free, GlissMode::texture};
    GlissMode startMode = GlissMode::notes;
    std::optional<OvBinding<GlissMode>> externalMode;
    std::optional<OvBinding<bool>> externalFixed;
    std::optional<OvBinding<OrvaneKit::RidgeDensity>> externalDensity;
    std::optional<OvBinding<float>> externalFixedMidi;
    bool usesRefinedStudio = false;
    std::function<void(bool)> onGestureActiveChanged;
    AutoPlayerDriver* autoDriver = nullptr;
    OvBinding<OrvaneKit::GlissScale> scale;
    OvBinding<std::int64_t> baseNote;
    std::int64_t spanOctaves = 2;
    std::shared_ptr<OrvaneKit::CustomScaleStore> customScales;
};

class GlissStrip final : public PanelStandInBody {
public:
    explicit GlissStrip(GlissStripInputs inputs, QWidget* parent = nullptr)
        : PanelStandInBody(QStringLiteral("GlissStrip"), {1264, 96}, parent), inputs_(std::move(inputs)) {}
    const GlissStripInputs& inputs() const { return inputs_; }
    void setInputs(GlissStripInputs inputs) { inputs_ = std::move(inputs); }
    // The tuning model it plays in, from the environment.
    TuningModel* tuningModel() const;

private:
    GlissStripInputs inputs_;
};

} // namespace MirelumeApp
