#pragma once
// One host parameter: its range, step, default and labels, and a 64-bit real value that the
// audio thread, the host and the editor read and write without locks.
//
// Values arrive from hosts, controllers and stored chunks, so every way in goes through
// Constrain: a non-finite value becomes the default, the value is clamped to the range and,
// for integer parameters, rounded to the step in double precision (never through an integer
// conversion of an unclamped real).

#include <atomic>
#include <string>

namespace iplug {

class IParam {
public:
    enum class EType { kNone, kInt, kDouble };
    // Only a linear mapping between plain and normalised values is needed.
    enum class EShape { kLinear };
    enum class EUnit { kCustom };

    IParam() = default;
    IParam(const IParam&) = delete;
    IParam& operator=(const IParam&) = delete;

    void InitInt(const char* name, int defaultValue, int minValue, int maxValue, const char* label = "",
                 const char* group = "");
    void InitDouble(const char* name, double defaultValue, double minValue, double maxValue, double step,
                    const char* label = "", const char* group = "", EShape shape = EShape::kLinear,
                    EUnit unit = EUnit::kCustom);

    // The stored value, exchanged atomically.
    double Value() const noexcept { return value_.load(std::memory_order_relaxed); }
    int Int() const noexcept;
    bool Bool() const noexcept { return Value() >= 0.5; }
    // Stores Constrain(value).
    void Set(double value) noexcept { value_.store(Constrain(value), std::memory_order_relaxed); }
    void SetNormalized(double normalized) noexcept { Set(FromNormalized(normalized)); }
    double GetNormalized() const noexcept { return ToNormalized(Value()); }
    void SetToDefault() noexcept { Set(default_); }

    double Constrain(double value) const noexcept;
    // Plain value to 0..1 through the shape (a zero-width range gives 0).
    double ToNormalized(double value) const noexcept;
    // 0..1 to a constrained plain value.
    double FromNormalized(double normalized) const noexcept;

    const char* GetName() const noexcept { return name_.c_str(); }
    const char* GetLabel() const noexcept { return label_.c_str(); }
    const char* GetGroup() const noexcept { return group_.c_str(); }
    double GetMin() const noexcept { return min_; }
    double GetMax() const noexcept { return max_; }
    double GetRange() const noexcept { return max_ - min_; }
    double GetStep() const noexcept { return step_; }
    double GetDefault(bool normalized = false) const noexcept {
        return normalized ? ToNormalized(default_) : default_;
    }
    EType Type() const noexcept { return type_; }
    EShape Shape() const noexcept { return shape_; }
    EUnit Unit() const noexcept { return unit_; }

    // Display text of a value: integers whole, reals with as many decimals as the step has.
    // No label is appended.
    std::string GetDisplay(double value) const;
    std::string GetDisplay() const { return GetDisplay(Value()); }
    int DisplayDecimals() const noexcept { return decimals_; }

private:
    void init(EType type, const char* name, double defaultValue, double minValue, double maxValue,
              double step, const char* label, const char* group, EShape shape, EUnit unit);

    std::string name_;
    std::string label_;
    std::string group_;
    EType type_ = EType::kNone;
    EShape shape_ = EShape::kLinear;
    EUnit unit_ = EUnit::kCustom;
    double min_ = 0.0;
    double max_ = 1.0;
    double step_ = 0.001;
    double default_ = 0.0;
    int decimals_ = 3;
    std::atomic<double> value_{0.0};
};

} // namespace iplug
