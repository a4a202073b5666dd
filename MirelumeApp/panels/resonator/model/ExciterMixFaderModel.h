#pragma once
// The A-to-B blend of the two exciter slots as a plain value control: where a press on the channel
// puts the value, the double-click's return to the default, and the drawing's geometry. It edits a
// bound value and reports each change; the embedder decides what a change writes.
#include <array>
#include <functional>
#include <string>

namespace MirelumeApp {

enum class ExciterMixAxis { vertical, horizontal };
inline constexpr std::array<ExciterMixAxis, 2> kAllExciterMixAxes{ExciterMixAxis::vertical,
                                                                  ExciterMixAxis::horizontal};

struct ExciterMixFaderInputs {
    std::function<float()> value;
    std::function<void(float)> setValue;
    std::function<void(float)> onChange;
    float defaultValue = 0.0f;
    ExciterMixAxis axis = ExciterMixAxis::vertical;
};

// A stretch along the channel's axis, from the A end.
struct ExciterMixSpan {
    double start = 0;
    double length = 0;
    bool operator==(const ExciterMixSpan&) const = default;
};

class ExciterMixFaderModel {
public:
    static constexpr double kTrackThickness = 6;
    static constexpr double kThumbAlong = 12;
    static constexpr double kThumbAcross = 20;
    static constexpr double kThumbRadius = 3;
    static constexpr double kMaxHorizontalChannelHeight = 20;
    static constexpr double kLetterSize = 8;

    explicit ExciterMixFaderModel(ExciterMixFaderInputs inputs) : inputs_(std::move(inputs)) {}

    const ExciterMixFaderInputs& inputs() const { return inputs_; }
    void setInputs(ExciterMixFaderInputs inputs) { inputs_ = std::move(inputs); }

    float value() const { return inputs_.value ? inputs_.value() : 0.0f; }
    // The value a pointer at `position` along a channel of `length` means: clamped to 0…1; 0 on a
    // channel with no length.
    static float valueAt(double position, double length);
    // A press or a drag movement; returns whether it changed the value (set, then reported).
    bool pointerAt(double position, double length);
    // The double-click: back to the default unless already there; returns whether it changed.
    bool restoreDefault();

    // The drawing, along the axis from the A end (a value outside 0…1 is drawn clamped).
    static double fillLength(float value, double length);
    static ExciterMixSpan fillSpan(float value, double length) { return {0, fillLength(value, length)}; }
    // The thumb's centre marks the value, so half of it lies past either end at 0 and 1.
    static ExciterMixSpan thumbSpan(float value, double length) {
        return {fillLength(value, length) - kThumbAlong / 2, kThumbAlong};
    }
    static double spacing(ExciterMixAxis axis) { return axis == ExciterMixAxis::horizontal ? 4 : 3; }

    static std::string accessibleLabel() { return "A to B blend"; }
    static std::string accessibleValue(float value);

private:
    bool write(float next);

    ExciterMixFaderInputs inputs_;
};

} // namespace MirelumeApp
