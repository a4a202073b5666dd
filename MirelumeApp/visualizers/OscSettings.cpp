#include "visualizers/OscSettings.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <foundation/PreferenceSuite.h>

namespace MirelumeApp::OscSettings {

namespace {

float unitValue(const foundation::PreferenceSuite& suite, const char* key) {
    const auto stored = suite.real(key);
    if (!stored) return 0.5f;
    const auto v = static_cast<float>(*stored);
    // A level of 7 would make a gain of 10^13, a negative speed a span longer than the window.
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.5f;
}

// Nothing in the program advances `generation`, so the first read holds for the process.
struct Cache {
    std::mutex lock;
    long generation = 0;
    long cachedGeneration = -1;
    Levels cached;
};

Cache& cache() {
    static Cache instance;
    return instance;
}

} // namespace

Levels read(const foundation::PreferenceSuite& suite) {
    return {unitValue(suite, levelKey), unitValue(suite, speedKey)};
}

Levels refreshed() {
    Cache& c = cache();
    const std::lock_guard<std::mutex> held(c.lock);
    if (c.generation == c.cachedGeneration) return c.cached;
    c.cachedGeneration = c.generation;
    c.cached = read(*foundation::PreferenceSuite::standard());
    return c.cached;
}

} // namespace MirelumeApp::OscSettings
