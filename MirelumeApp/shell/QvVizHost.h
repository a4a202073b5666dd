#pragma once
// The visualizer host in the hero area, as the root view places it: its inputs only, with the
// placeholder body (the skin's raw value) until the visualizer host view replaces it. It reads
// `qvVizCovered` from the view environment (the studio layout sets it while an overlay covers it).
#include "shell/QvHeroPlaceholder.h"

#include "OrvaneKit/VisualizerSkinID.h"
#include "visualizers/VizFrameInput.h"

#include <functional>
#include <memory>

struct OrvaneEngine;

namespace MirelumeApp {

class QvRecordingSession;

class QvVizHost final : public QvHeroPlaceholder {
public:
    struct Inputs {
        OrvaneEngine* engine = nullptr;
        void* analysisBuffer = nullptr;
        QvRecordingSession* recordingSession = nullptr;
        OrvaneKit::VisualizerSkinID skinID = OrvaneKit::VisualizerSkinID::cloud;
        std::function<VizPatchState()> patchProvider;
        std::shared_ptr<VizVocalLink> vocalLink;
    };

    explicit QvVizHost(Inputs inputs, QWidget* parent = nullptr);

    const Inputs& inputs() const { return inputs_; }
    bool covered() const;

private:
    Inputs inputs_;
};

} // namespace MirelumeApp
