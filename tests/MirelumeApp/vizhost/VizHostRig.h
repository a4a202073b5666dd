#pragma once
// The host view's test rig: a real engine whose output a writer thread pushes into an analysis
// ring at real-time pace, playing the four-note demo phrase over and over (no audio device), and a
// helper to save what the view shows.
#include <QImage>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

#include "orvane.h"
#include "telemetry/StereoPushBuffer.h"

namespace viz_host_test {

class DemoPhraseWriter {
public:
    DemoPhraseWriter(::OrvaneEngine* engine, qvviz::AnalysisPushBuffer* ring);
    ~DemoPhraseWriter();
    DemoPhraseWriter(const DemoPhraseWriter&) = delete;
    DemoPhraseWriter& operator=(const DemoPhraseWriter&) = delete;

private:
    void run();
    ::OrvaneEngine* engine_;
    qvviz::AnalysisPushBuffer* ring_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct EngineRig {
    EngineRig();
    ~EngineRig();
    ::OrvaneEngine* engine = nullptr;
    std::unique_ptr<qvviz::AnalysisPushBuffer> ring = std::make_unique<qvviz::AnalysisPushBuffer>();
};

// Writes under build/pictures/<name>.png; returns the path.
QString savePicture(const QImage& image, const QString& name);

} // namespace viz_host_test
