/*
 * Plays a parsed script from a queue of phases. A successful start fills the queue once and calls
 * advance, which handles phases until it meets a wait; that wait's timer calls advance again on
 * the main queue. The position in the script is therefore simply what is left in the queue. The
 * marks "script-start" and "script-end" frame the run.
 */
#include "model/QvUIScriptRunner.h"

#include <algorithm>
#include <string>
#include <utility>

namespace MirelumeApp {

namespace {

// A wait of 0 still yields to the run loop once; one longer than a day is a typing error.
constexpr double kShortestWait = 0.001;

} // namespace

void QvScriptedRun::mark(std::string_view label, const QvDiagOutput& output) {
    std::string line = "QVPHASE ";
    line += output.stampNow();
    line += " label=";
    line += label;
    output.line(line);
}

bool QvUIScriptRunner::scriptedIn(const QvEnvironment& env) {
    return envValue(env, "QV_UI_SCRIPT").has_value();
}

bool QvUIScriptRunner::scripted() {
    static const bool value = scriptedIn(processEnvironment());
    return value;
}

QvUIScriptRunner& QvUIScriptRunner::shared() {
    static QvUIScriptRunner runner;
    return runner;
}

QvUIScriptRunner::QvUIScriptRunner(QvDiagOutput output) : output_(std::move(output)) {}

bool QvUIScriptRunner::start(std::string_view text) {
    auto parsed = QvUIScript::parse(text);
    // A text without phases does not use up the single start: started_ stays false and a later
    // call can still succeed.
    if (started_ || parsed.empty()) return false;
    // Set before advance runs, so a start made while a phase is being handled is refused and
    // cannot replace the queue.
    started_ = true;
    remaining_.assign(std::make_move_iterator(parsed.begin()), std::make_move_iterator(parsed.end()));
    QvScriptedRun::mark("script-start", output_);
    advance();
    return true;
}

void QvUIScriptRunner::advance() {
    timer_.cancel();
    while (!remaining_.empty()) {
        // Taken off the queue before it is acted on, so the advance after a wait begins with the
        // phase that follows it.
        const QvUIScriptPhase phase = std::move(remaining_.front());
        remaining_.pop_front();
        switch (phase.kind) {
            case QvUIScriptPhase::Kind::wait: {
                const double seconds = std::clamp(phase.seconds, kShortestWait, kLongestOutsideInterval);
                // A one-shot: the firing cancels the repeat before going on; destroying the
                // runner cancels it, so the job never outlives `this`.
                timer_ = foundation::MainQueue::main().startTimer(seconds, [this] { advance(); });
                return;
            }
            case QvUIScriptPhase::Kind::mark:
                QvScriptedRun::mark(phase.text, output_);
                phases_.send(phase);
                break;
            case QvUIScriptPhase::Kind::big:
                if (resizeBig_) resizeBig_();
                phases_.send(phase);
                break;
            default:
                phases_.send(phase);
                break;
        }
    }
    // Reached only with an empty queue, so a trailing wait delays it: "big;wait:2" prints the end
    // mark about two seconds after the resize.
    QvScriptedRun::mark("script-end", output_);
}

} // namespace MirelumeApp
