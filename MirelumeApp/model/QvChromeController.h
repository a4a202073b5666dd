#pragma once
// What the studio layout does with its chrome bar and its arrangement, as a model it only has to
// feed with events: the size it got, hover events, the maximise toggle. The chrome over a maximised
// hero hides 3 s after the pointer last moved and shows again when it moves; an idle clock on the
// main queue (restarted whenever the chrome flag flips and whenever the hero is maximised or
// restored) makes that decision, so the time the full arrangement was shown before never counts.
// Main thread only.
#include "model/QvDiagLines.h"
#include "model/QvLayoutMode.h"
#include "model/QvUIScriptRunner.h"

#include <foundation/MainQueue.h>
#include <foundation/PreferenceSuite.h>
#include <foundation/Published.h>

#include <functional>
#include <memory>
#include <optional>

namespace MirelumeApp {

class QvChromeController {
public:
    static constexpr const char* kMaximizedKey = "orvane.desktop.vizMaximized";

    struct Setup {
        // Where the maximise flag is kept (the editor suite); none keeps nothing.
        std::shared_ptr<foundation::PreferenceSuite> defaults;
        QvRouteTrace trace = QvRouteTrace::process();
        // While a UI script runs the maximise flag is not kept.
        std::function<bool()> scripted = [] { return QvUIScriptRunner::scripted(); };
    };

    QvChromeController(bool heroMaximized, Setup setup);
    ~QvChromeController() { idleClock_.cancel(); }
    QvChromeController(const QvChromeController&) = delete;
    QvChromeController& operator=(const QvChromeController&) = delete;

    // The layout shows the chrome exactly when this is true.
    foundation::Published<bool> chromeVisible{nullptr, true};

    const std::shared_ptr<QvChromeAutoHideBox>& box() const { return box_; }
    bool heroMaximized() const { return heroMaximized_; }
    bool idleClockRunning() const { return idleClock_.active(); }

    // The layout got a size (first shown, or resized): its arrangement, with the LAYOUTV2 line the
    // first time and whenever the size changed.
    QvLayoutMode layout(double width, double height);
    // The layout appeared or went: the idle clock runs only while it is shown.
    void appeared() { restartIdleClock(); }
    void disappeared() { idleClock_.cancel(); }
    // A continuous-hover event over the hero; only the active phase over a maximised hero counts.
    void hover(bool activePhase);
    // The hero was maximised or restored.
    void setHeroMaximized(bool maximized);

private:
    static double now();
    void markActivity();
    void synchronise();
    void restartIdleClock();
    void runIdleClock();

    Setup setup_;
    std::shared_ptr<QvChromeAutoHideBox> box_ = std::make_shared<QvChromeAutoHideBox>();
    bool heroMaximized_;
    std::optional<std::pair<double, double>> lastSize_;
    foundation::Timer idleClock_;
};

} // namespace MirelumeApp
