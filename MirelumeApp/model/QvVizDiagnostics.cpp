/*
 * Reports the host's public counters in two forms, a log line and a short overlay text, both built
 * from the values at the moment of the call. A timer owned by the object runs logTick every
 * second, which prints the line and then refreshes the overlay. Switched off, the object starts no
 * timer and leaves the overlay alone, though both texts can still be asked for.
 */
#include "model/QvVizDiagnostics.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <utility>

namespace MirelumeApp {

namespace {

constexpr double kMebibyte = 1024.0 * 1024.0;

} // namespace

bool QvVizDiagnostics::enabledIn(const QvEnvironment& env) { return envSwitchOn(env, "QV_VIZ_DIAG"); }

bool QvVizDiagnostics::enabled() {
    static const bool value = enabledIn(processEnvironment());
    return value;
}

std::optional<std::uint64_t> QvVizDiagnostics::residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t sizePages = 0;
    std::uint64_t residentPages = 0;
    // The total size is read only to get to the second number, the resident size. Both count
    // pages: 2560 pages of 4096 bytes give 10485760 bytes, which logLine prints as 10.0MB.
    if (!(statm >> sizePages >> residentPages)) return std::nullopt;
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pageSize <= 0) return std::nullopt;
    return residentPages * static_cast<std::uint64_t>(pageSize);
}

QvVizDiagnostics::QvVizDiagnostics(bool on, QvDiagOutput output) : on_(on), output_(std::move(output)) {
    if (on_) {
        updateOverlayText();
        resume();
    }
}

std::string QvVizDiagnostics::overlayText() const {
    std::string text = "frame " + std::to_string(frameCount) + "  draw " + std::to_string(drawCallCount) +
                       "  " + skinName + " b" + std::to_string(rendererBuildCount);
    if (skinFailureCount >= 1) text += "  fail " + std::to_string(skinFailureCount);
    if (occlusionPaused) text += "  PAUSED";
    return text;
}

void QvVizDiagnostics::updateOverlayText() const {
    if (on_ && overlay) overlay(overlayText());
}

void QvVizDiagnostics::resume() {
    // Calling this while the timer runs changes nothing, so repeated calls neither add a second
    // timer nor delay the next line.
    if (!on_ || logTimer_.active()) return;
    // The timer dies with this object, so its job never outlives it.
    logTimer_ = foundation::MainQueue::main().startTimer(1.0, [this] { logTick(); });
}

std::string QvVizDiagnostics::logLine(std::optional<std::uint64_t> rss) const {
    const double rssMB = rss ? static_cast<double>(*rss) / kMebibyte : 0.0;
    // Prints as 0.0 until the host has set the callback, so a zero can also mean that the figure
    // is not available.
    const double gpuMB = deviceAllocatedBytes ? static_cast<double>(deviceAllocatedBytes()) / kMebibyte : 0.0;
    char head[96];
    std::snprintf(head, sizeof head,
                  "QVVIZDIAG %s frame=%lld draw=%lld paused=%d skin=", output_.stampNow().c_str(), frameCount,
                  drawCallCount, occlusionPaused ? 1 : 0);
    char tail[224];
    std::snprintf(tail, sizeof tail,
                  " change=%lld build=%lld teardown=%lld fail=%lld rss=%.1fMB gpu=%.1fMB covered=%d",
                  skinChangeCount, rendererBuildCount, rendererTeardownCount, skinFailureCount, rssMB, gpuMB,
                  covered ? 1 : 0);
    // The skin name is joined outside the fixed buffers, so a long one cannot push the counters
    // after it out of the line.
    return std::string(head) + skinName + tail;
}

void QvVizDiagnostics::logTick() {
    output_.line(logLine(residentBytes()));
    updateOverlayText();
}

} // namespace MirelumeApp
