#pragma once
// Runs a UI script once per process: phases in order, waits on the main queue, every phase but a
// wait published to whoever applies it (the studio layout), marks printed as QVPHASE lines.
#include "model/QvDiagLines.h"
#include "model/QvEnvironment.h"
#include "model/QvPassthrough.h"
#include "model/QvUIScript.h"

#include <foundation/MainQueue.h>

#include <deque>
#include <functional>
#include <string_view>

namespace MirelumeApp {

// The phase label line every scripted milestone prints, whatever switch is on.
struct QvScriptedRun {
    // "QVPHASE t=%.2fs label=<label>".
    static void mark(std::string_view label, const QvDiagOutput& output = {});
};

class QvUIScriptRunner {
public:
    // A UI script is running in this process when QV_UI_SCRIPT exists, whatever its value. Meanwhile
    // the skin and the maximised visualizer are not persisted.
    static bool scripted();
    static bool scriptedIn(const QvEnvironment& env);

    // The process's runner.
    static QvUIScriptRunner& shared();

    explicit QvUIScriptRunner(QvDiagOutput output = {});
    QvUIScriptRunner(const QvUIScriptRunner&) = delete;
    QvUIScriptRunner& operator=(const QvUIScriptRunner&) = delete;

    // What "big" resizes, set by the application's shell: it resizes the window holding the editor
    // and prints the QVWINDOW line. The plug-in leaves it unset, so "big" in a host's window resizes
    // nothing and prints nothing (its phase is still published).
    void setBigWindowResize(std::function<void()> resize) { resizeBig_ = std::move(resize); }

    QvPassthrough<QvUIScriptPhase>& phases() { return phases_; }

    // Parses and starts the script; false, and nothing happens, when one was started already or
    // the text gives no phase.
    bool start(std::string_view text);

    bool started() const { return started_; }
    std::size_t remainingCount() const { return remaining_.size(); }

private:
    void advance();

    QvDiagOutput output_;
    QvPassthrough<QvUIScriptPhase> phases_;
    std::deque<QvUIScriptPhase> remaining_;
    foundation::Timer timer_;
    bool started_ = false;
    std::function<void()> resizeBig_;
};

} // namespace MirelumeApp
