#pragma once
// The Signal Bench in the hero area: its inputs only, with the placeholder body until the Signal
// Bench's own view replaces it. It reads `qvVizCovered` from the view environment.
#include "shell/QvHeroPlaceholder.h"

#include <memory>

struct OrvaneEngine;

namespace MirelumeApp {

class QvEngineFacade;

class QvBenchView final : public QvHeroPlaceholder {
public:
    QvBenchView(OrvaneEngine* engine, void* analysisBuffer, std::shared_ptr<QvEngineFacade> facade,
                QWidget* parent = nullptr);

    OrvaneEngine* engine() const { return engine_; }
    void* analysisBuffer() const { return analysisBuffer_; }
    const std::shared_ptr<QvEngineFacade>& facade() const { return facade_; }
    bool covered() const;

private:
    OrvaneEngine* engine_;
    void* analysisBuffer_;
    std::shared_ptr<QvEngineFacade> facade_;
};

} // namespace MirelumeApp
