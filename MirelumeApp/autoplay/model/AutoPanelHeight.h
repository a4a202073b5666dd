#pragma once
// How the desktop auto-play panel learns the height of its content: every view that measures part
// of the content reports a height, the largest report wins, and nothing reported reads 0.
#include <algorithm>
#include <optional>

namespace MirelumeApp {

struct AutoPanelHeightKey {
    static constexpr double defaultValue = 0.0;
    static double reduce(double gathered, double next) { return std::max(gathered, next); }
};

// The reports of one layout pass, gathered by the key's rule.
class AutoPanelHeightReporter {
public:
    void report(double height) {
        value_ = AutoPanelHeightKey::reduce(value_.value_or(AutoPanelHeightKey::defaultValue), height);
    }
    double value() const { return value_.value_or(AutoPanelHeightKey::defaultValue); }
    bool reported() const { return value_.has_value(); }
    void reset() { value_.reset(); }

private:
    std::optional<double> value_;
};

} // namespace MirelumeApp
