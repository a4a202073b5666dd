#pragma once
// The vocal tract in the hero area: its input only (the kit engine whose vocal telemetry it will
// draw), with the placeholder body until the voice panel's own view replaces it.
#include "shell/QvHeroPlaceholder.h"

namespace OrvaneKit {
class OrvaneEngine;
}

namespace MirelumeApp {

class QvVocalTractView final : public QvHeroPlaceholder {
public:
    explicit QvVocalTractView(OrvaneKit::OrvaneEngine& engine, QWidget* parent = nullptr);
    OrvaneKit::OrvaneEngine& engine() const { return engine_; }

private:
    OrvaneKit::OrvaneEngine& engine_;
};

} // namespace MirelumeApp
