#pragma once
// When the visualizer's frame loop runs: only while the view is in a shown window that is exposed
// and not minimised, and the hero area is not covered by an overlay. The Qt view feeds it the
// window's events and starts or stops its timer from the answers.
namespace MirelumeApp {

class QvVizLoopState {
public:
    // What changed for the loop after a refresh.
    enum class Change { none, started, paused, resumed, stopped };

    // The view entered (true) or left (false) a shown window: the link is made or dropped.
    Change setInWindow(bool inWindow);
    Change setExposed(bool exposed);
    Change setMinimised(bool minimised);
    Change setCovered(bool covered);
    // No link starts any more (the visualizer failed for good).
    void setFatal() { fatal_ = true; }

    bool hasLink() const { return hasLink_; }
    bool paused() const { return paused_; }
    // The link exists and is not paused: frames are due.
    bool running() const { return hasLink_ && !paused_; }
    bool covered() const { return covered_; }

private:
    Change refresh();

    bool inWindow_ = false;
    bool exposed_ = true;
    bool minimised_ = false;
    bool covered_ = false;
    bool fatal_ = false;
    bool hasLink_ = false;
    bool paused_ = false;
};

} // namespace MirelumeApp
