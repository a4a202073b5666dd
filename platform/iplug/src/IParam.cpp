#include "iplug/IParam.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace iplug {
namespace {

std::string text(const char* s) { return s ? std::string(s) : std::string(); }

double finiteOr(double v, double fallback) noexcept { return std::isfinite(v) ? v : fallback; }

// Decimals needed to show a multiple of `step` exactly: 0.001 → 3, 0.1 → 1, 1 → 0.
int decimalsOfStep(double step) noexcept {
    if (!(step > 0.0) || !std::isfinite(step)) return 0;
    for (int d = 0; d < 12; ++d) {
        const double scaled = step * std::pow(10.0, d);
        if (std::fabs(scaled - std::round(scaled)) < 1e-9 * std::max(1.0, scaled)) return d;
    }
    return 12;
}

} // namespace

void IParam::InitInt(const char* name, int defaultValue, int minValue, int maxValue, const char* label,
                     const char* group) {
    init(EType::kInt, name, defaultValue, minValue, maxValue, 1.0, label, group, EShape::kLinear,
         EUnit::kCustom);
}

void IParam::InitDouble(const char* name, double defaultValue, double minValue, double maxValue, double step,
                        const char* label, const char* group, EShape shape, EUnit unit) {
    init(EType::kDouble, name, defaultValue, minValue, maxValue, step, label, group, shape, unit);
}

void IParam::init(EType type, const char* name, double defaultValue, double minValue, double maxValue,
                  double step, const char* label, const char* group, EShape shape, EUnit unit) {
    type_ = type;
    name_ = text(name);
    label_ = text(label);
    group_ = text(group);
    shape_ = shape;
    unit_ = unit;
    // A malformed declaration still yields a usable parameter: finite, ordered bounds and a
    // positive step.
    minValue = finiteOr(minValue, 0.0);
    maxValue = finiteOr(maxValue, minValue);
    if (maxValue < minValue) std::swap(minValue, maxValue);
    min_ = minValue;
    max_ = maxValue;
    step_ = (std::isfinite(step) && step > 0.0) ? step : (type == EType::kInt ? 1.0 : 0.001);
    decimals_ = type == EType::kInt ? 0 : decimalsOfStep(step_);
    // The default itself is constrained against the new range (its own fallback is the minimum).
    default_ = min_;
    default_ = Constrain(finiteOr(defaultValue, min_));
    value_.store(default_, std::memory_order_relaxed);
}

int IParam::Int() const noexcept {
    // Value() is always constrained, hence finite and inside the declared range.
    return static_cast<int>(std::lround(std::clamp(Value(), -2147483648.0, 2147483647.0)));
}

double IParam::Constrain(double value) const noexcept {
    if (!std::isfinite(value)) return default_;
    double v = std::clamp(value, min_, max_);
    if (type_ == EType::kInt) {
        // std::round rounds halves away from zero and stays in double precision.
        v = std::round(v / step_) * step_;
        v = std::clamp(v, min_, max_);
    }
    return v;
}

double IParam::ToNormalized(double value) const noexcept {
    const double range = max_ - min_;
    if (!(range > 0.0)) return 0.0;
    const double v = std::isfinite(value) ? value : default_;
    return std::clamp((v - min_) / range, 0.0, 1.0);
}

double IParam::FromNormalized(double normalized) const noexcept {
    if (!std::isfinite(normalized)) return default_;
    const double n = std::clamp(normalized, 0.0, 1.0);
    return Constrain(min_ + n * (max_ - min_));
}

std::string IParam::GetDisplay(double value) const {
    const double v = Constrain(value);
    char buf[64];
    if (type_ == EType::kInt)
        std::snprintf(buf, sizeof buf, "%.0f", v);
    else
        std::snprintf(buf, sizeof buf, "%.*f", decimals_, v);
    // "-0" and "-0.0" read as zero.
    std::string s(buf);
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

} // namespace iplug
