#pragma once
// The control kit's diagnostics sink: one line per call, absent by default. Writers build their
// line only when a sink is present, so diagnostics cost nothing when they are off.
#include <functional>
#include <string>

namespace MirelumeApp::DesktopControlProbe {

using Sink = std::function<void(const std::string& line)>;

// The process-wide sink (main thread only).
Sink& sink();
inline bool enabled() { return static_cast<bool>(sink()); }
inline void send(const std::string& line) {
    if (auto& s = sink()) s(line);
}

} // namespace MirelumeApp::DesktopControlProbe
