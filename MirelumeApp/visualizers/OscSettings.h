#pragma once
// The oscilloscope's two preferences, "viz.osc.level" (vertical gain) and "viz.osc.speed" (time
// span), read from the standard preferences once per process, on the first oscilloscope frame, and
// held from then on: a scope that changed its scale in the middle of a take would replay unlike the
// take. Values stored by hand outside 0 … 1 are brought into it.
#include <memory>

namespace foundation {
class PreferenceSuite;
}

namespace MirelumeApp::OscSettings {

struct Levels {
    float level = 0.5f;
    float speed = 0.5f;
    bool operator==(const Levels&) const = default;
};

inline constexpr const char* levelKey = "viz.osc.level";
inline constexpr const char* speedKey = "viz.osc.speed";

// The pair as `suite` holds it: a JSON number each, 0.5 when absent or of another type, clamped
// to 0 … 1.
Levels read(const foundation::PreferenceSuite& suite);

// The process-wide pair, read from the standard preferences on the first call (under a lock, so
// any thread that encodes frames may ask).
Levels refreshed();

} // namespace MirelumeApp::OscSettings
