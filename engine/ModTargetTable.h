#pragma once
// The 52 controls the modulation slots can drive, by target number.
namespace Orvane::detail {

struct ModTargetRow {
    const char* key; // stable identifier stored in patch documents
    float min;
    float max;
    float base; // normalised value a new engine starts from
};

inline constexpr int kModTargetCount = 52;
extern const ModTargetRow kModTargetTable[kModTargetCount];
inline constexpr ModTargetRow kModTargetInvalid{"", 0.0f, 1.0f, 0.0f};

// The row of a target, or kModTargetInvalid outside 0..51.
inline const ModTargetRow& ModTargetRowFor(int target) {
    return (target >= 0 && target < kModTargetCount) ? kModTargetTable[target] : kModTargetInvalid;
}

} // namespace Orvane::detail
