#pragma once
// The horizontal fader without its widget: fixed geometry (travel, cap centre, tick marks), the
// horizontal relative drag, reset and accessibility steps.
#include "model/OvTheme.h"
#include "kit/model/RelativeDrag.h"
#include "model/DesktopControlObjects.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace MirelumeApp {

struct FaderInputs {
    std::string accessibilityLabel;
    std::function<float()> value;
    std::function<void(float)> setValue;
    float defaultValue = 0.0f;
    OvRgb tint = OvTheme::accent;
    std::optional<int> detents;
    std::function<std::string(float)> format; // empty: the whole percentage
    bool fineEnabled = true;
    std::function<void(float)> onChange;
    std::function<float(float)> snap;
};

class FaderModel {
public:
    static constexpr double rowHeight = 30.0;
    static constexpr double capWidth = 40.0;
    static constexpr double capHeight = 26.0;
    static constexpr double hitExtension = 7.0;
    static constexpr double grooveHeight = 6.0;
    static constexpr double minimumTickSpacing = 9.0;
    static constexpr double fineFactor = 0.125;
    static constexpr double shiftTravels = 0.1;
    static constexpr double bubbleLift = 20.0;

    explicit FaderModel(FaderInputs inputs) : in_(std::move(inputs)) {}

    FaderInputs& inputs() { return in_; }
    const FaderInputs& inputs() const { return in_; }
    float value() const { return in_.value ? in_.value() : 0.0f; }
    std::string format(float v) const;

    // The row's width (the fader takes all it is offered).
    void setWidth(double w) { width_ = w; }
    double width() const { return width_; }
    double travel() const;
    // The cap's centre for the bound value, clamped for drawing only.
    double capCentre() const;
    // Leading edges of the tick marks; empty unless at least three detents are spaced 9 or more.
    std::vector<double> tickLeadingEdges() const;
    // Value change per point: what the affordances get as their drag gain.
    double dragGain() const;
    DragGears gears() const;
    double accessibilityStep() const;

    float dragUpdate(const DragUpdate& u, const std::shared_ptr<DesktopControlGestureRelay>& relay);
    bool endDrag(const std::shared_ptr<DesktopControlGestureRelay>& relay);
    const RelativeDrag& drag() const { return drag_; }
    bool active() const { return drag_.active(); }

    // Double-click: the default as is, the discrete pulse and the diagnostic line.
    void reset(const std::shared_ptr<DesktopControlGestureRelay>& relay);
    void increment();
    void decrement();

    std::optional<std::string> bubbleText() const;

private:
    void step(double delta);

    FaderInputs in_;
    double width_ = 0.0;
    RelativeDrag drag_{1.0};
};

} // namespace MirelumeApp
