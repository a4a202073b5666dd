#pragma once
// The editor's hero area: the selected skin drawn live. A 60 Hz precise timer runs the frame road
// (QvVizHostCore) while the view is in a shown, exposed, unminimised window and not covered; each
// frame is drawn off screen at the view's pixel size, read back and painted. A skin that cannot be
// drawn shows its reason instead. Pointer presses and drags strum the engine.
//
// The editor makes one with its engine and analysis ring, then sets the skin (or lets it follow the
// skin selection), the covered flag while an overlay covers the hero, and the optional patch
// provider, vocal link and recording session.
#include "kit/TopLevelWatch.h"
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <foundation/Published.h>

#include "OrvaneKit/VisualizerSkinID.h"
#include "model/QvDiagLines.h"
#include "model/QvEnvironment.h"
#include "recording/QvRecordingSession.h"
#include "model/QvVizDiagnostics.h"
#include "model/QvVizLoopState.h"
#include "model/QvVizPointerStrum.h"
#include "orvane.h"
#include "visualizers/gpu/QvVizHostCore.h"

class QLabel;
class QTimer;

namespace MirelumeApp {

// The developer switches the view obeys, each on only when exactly "1".
struct QvVizHostSwitches {
    bool strumLog = false;   // QV_D4_STRUM_LOG: the engine's strum readback 20 times a second
    bool strumDrive = false; // QV_D4_STRUM_DRIVE: one scripted strum gesture after showing
    bool feedDiag = false;   // QV_VIZ_DIAG: the frame summary once a second

    static QvVizHostSwitches from(const QvEnvironment& env);
    static const QvVizHostSwitches& process();
};

class QvVizHostView : public QWidget {
public:
    static constexpr int kFramesPerSecond = 60;
    // The widget property that is true while a skin's first picture is being prepared (a window's
    // screenshot waits for it).
    static constexpr const char* kPreparingPictureProperty = "qvPreparingPicture";

    struct Options {
        // Seconds on a monotonic clock; the media clock of every frame and strum.
        std::function<double()> clock;
        // The desktop has no "reduce motion" setting to read on Linux; true asks for medium quality.
        std::function<bool()> reduceMotion;
        QvVizHostCore::DeviceSource device = [] { return gpu::Device::makeHeadless(); };
        QvVizHostSwitches switches = QvVizHostSwitches::process();
        // Where the probes' lines go.
        QvLineSink lines = writeStdoutLine;
        // Diagnostics counters and overlay; on when QV_VIZ_DIAG is.
        bool diagnostics = QvVizDiagnostics::enabled();
        // Fixed renderer seeds for pictures that replay.
        std::optional<std::uint64_t> replaySeed;
        QvVizHostCore::RendererFactory factory; // none: the renderer factory
        QvVizHostCore::LibrarySource library;   // none: the program's shader library
        // New skins' renderers are made on a thread of their own while the last picture stays
        // shown (the editor's hero); off, a skin's first frame builds it.
        bool prepareInBackground = false;
    };

    // The skins the editor may select (the host's order, without those the shader table lacks).
    static std::vector<OrvaneKit::VisualizerSkinID> selectableSkins();

    QvVizHostView(OrvaneEngine* engine, void* analysisBuffer, QWidget* parent = nullptr);
    QvVizHostView(OrvaneEngine* engine, void* analysisBuffer, Options options, QWidget* parent = nullptr);
    ~QvVizHostView() override;

    OrvaneKit::VisualizerSkinID skin() const { return core_->skin(); }
    // A change tears the old renderer down; the next frame builds the new one (or, preparing in the
    // background, asks for it and keeps the last picture until it draws).
    void setSkin(OrvaneKit::VisualizerSkinID skin);
    // Keeps the skin equal to a published selection (the editor's skin selection) from now on.
    void followSkin(foundation::Published<OrvaneKit::VisualizerSkinID>& selection);

    // The hero area is covered by an overlay: the loop pauses.
    void setCovered(bool covered);
    bool covered() const { return loop_.covered(); }

    void setPatchProvider(std::function<VizPatchState()> provider);
    void setVocalLink(std::shared_ptr<VizVocalLink> link);
    void setRecordingSession(std::shared_ptr<QvRecordingSession> session);

    // For the editor's diagnostics and for tests.
    QvVizDiagnostics& diagnostics() { return *diagnostics_; }
    const QvVizLoopState& loop() const { return loop_; }
    QvVizHostCore& core() { return *core_; }
    const QvVizPointerStrum& strum() const { return strum_; }
    std::optional<std::string> placeholderText() const { return core_->placeholder(); }
    // The last frame shown (device pixel ratio set), null before the first.
    const QImage& lastFrame() const { return frame_; }
    // The dt the last encoded frame carried.
    std::optional<float> lastFrameDt() const { return lastDt_; }
    bool timerActive() const;

    // One frame at once (what the timer calls).
    void frameStep();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(QvVizLoopState::Change change);
    void scheduleNextFrame();
    void linkFired();
    void watchWindow();
    void enteredWindow();
    void leftWindow();
    void refreshExposure();
    void probeSample();
    void driveTick();
    void layoutOverlay();
    void updatePauseDiagnostics();
    VizFloatPair unit(const QPointF& position) const;

    Options options_;
    OrvaneEngine* engine_;
    std::unique_ptr<QvVizDiagnostics> diagnostics_;
    std::unique_ptr<QvVizHostCore> core_;
    QvVizPointerStrum strum_;
    QvVizLoopState loop_;
    QTimer* link_ = nullptr;
    QTimer* strumProbe_ = nullptr;
    QTimer* strumDrive_ = nullptr;
    QLabel* overlay_ = nullptr;
    TopLevelWatch topLevelWatch_;
    QImage frame_;
    std::optional<float> lastDt_;
    double nextDue_ = 0.0; // seconds on the steady clock
    foundation::Subscription following_;
};

} // namespace MirelumeApp
