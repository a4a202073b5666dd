#pragma once
// The knob without its widget: inputs, the vertical relative drag, the reset target and reset, the
// accessibility steps, and everything its drawing reads (caption, readout, bubble, pointer colour,
// dial metrics, frame size).
#include "model/OvTheme.h"
#include "kit/model/RelativeDrag.h"
#include "model/DesktopControlObjects.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace MirelumeApp {

// The value text controls show unless told otherwise: the value as a whole percentage.
std::string defaultPercentFormat(float value);

struct KnobInputs {
    std::string label;
    std::function<float()> value;
    std::function<void(float)> setValue;
    float defaultValue = 0.0f;
    std::function<std::string(float)> format; // empty: defaultPercentFormat
    float size = 48.0f;
    std::optional<OrvaneKit::OrvaneParamAddress> externalAddress;
    std::optional<OrvaneKit::OrvaneModTarget> movementParam;
    bool fineEnabled = true;
    std::function<void(float)> onChange;
    std::function<float(float)> snap;
    std::function<void()> onReset;
    std::function<float(float)> ringPosition;
    bool valueReadoutDimmed = false;
    bool forceValueReadoutVisible = false;
    bool showsValueReadout = true;
};

// What the knob reads from its environment at each event.
struct KnobEnvironment {
    std::shared_ptr<DesktopControlGestureRelay> relay;
    std::shared_ptr<DesktopParamDefaults> paramDefaults;
    // The MIDI-learn session's `touched`, when a session is present.
    std::function<void(std::optional<OrvaneKit::OrvaneParamAddress>)> midiLearnTouched;
    bool forceValueReadouts = false;
};

// The dial's sizes, from the knob's diameter s (points).
struct DialMetrics {
    double size = 0;
    double arcWidth = 0;    // h: the rings' arc width
    double grooveDelta = 0; // g: the rings' groove width delta
    double grooveWidth = 0; // m: track strokes and the track layer's margin
    double valueWidth = 0;  // w: the value arc
    double slotWidth = 0;   // the pointer's slot
    double slotHeight = 0;
    double indicatorWidth = 0; // the pointer's coloured indicator
    double indicatorHeight = 0;
    double pointerLift = 0;   // how far above the centre the pointer's middle sits
    double chamferWidth = 0;  // the cap's chamfer border
    double trackDiameter = 0; // the circle of the track, value arc and pointer
    double ringFrame = 0;     // side of a driven ring's square frame

    static DialMetrics forSize(double s);
    // The pointer's angle in degrees clockwise from 12 o'clock: −135 at 0, +135 at 1.
    static double pointerAngle(float value);
};

class KnobModel {
public:
    static constexpr float dragGain = 0.004f;
    static constexpr float fineGain = 0.0006f;
    static constexpr float shiftGain = 0.0004f;
    static constexpr float accessibilityStep = 0.05f;
    static constexpr double columnSpacing = 4.0;
    static constexpr double minimumWidth = 54.0;
    static constexpr double minimumHeight = 44.0;
    static constexpr OvRgb neutralPointer{201, 189, 169};

    explicit KnobModel(KnobInputs inputs) : in_(std::move(inputs)) {}

    KnobInputs& inputs() { return in_; }
    const KnobInputs& inputs() const { return in_; }
    float value() const { return in_.value ? in_.value() : 0.0f; }
    std::string format(float v) const;

    // The host's default of the knob's parameter when known, else the knob's own default.
    float resetTarget(const KnobEnvironment& env) const;

    // One drag update with the vertical translation (down positive); first update starts the drag.
    float dragUpdate(const DragUpdate& u, const KnobEnvironment& env);
    // Release or cancellation; at most once per drag.
    bool endDrag(const KnobEnvironment& env);
    const RelativeDrag& drag() const { return drag_; }
    bool active() const { return drag_.active(); }

    // Double-click or the "Reset" action: writes the reset target as is; returns it.
    float reset(const KnobEnvironment& env);

    void increment();
    void decrement();
    bool hasResetAction() const { return static_cast<bool>(in_.onReset); }
    // The accessible name and the caption's words.
    std::string accessibleName() const;
    std::string caption() const;

    bool hovering() const { return hovering_; }
    void setHovering(bool h) { hovering_ = h; }

    std::string readoutText() const { return format(value()); }
    // 0 unless active, hovered or forced; then 0.45 when dimmed, else 1.
    double readoutOpacity(const KnobEnvironment& env) const;
    // The drag bubble's text, only while a drag is open.
    std::optional<std::string> bubbleText() const;

    OvRgb captionColor() const { return active() ? OvTheme::knobFill : OvTheme::inkDim; }
    // The accent while dragged or away from the reset target, else the pale neutral.
    OvRgb pointerColor(const KnobEnvironment& env) const;

    DialMetrics metrics() const { return DialMetrics::forSize(in_.size); }
    // The frame: dial, caption and readout in a column, at least 54 × 44. Line heights are the
    // fonts' own (rounded up by the caller's layout).
    struct Frame {
        double width = 0;
        double height = 0;
        double captionTop = 0;
        double readoutTop = 0;
        double dialLeft = 0;
        double dialTop = 0;
    };
    Frame frame(double captionLineHeight, double readoutLineHeight) const;

private:
    KnobInputs in_;
    RelativeDrag drag_{-1.0};
    bool hovering_ = false;
};

} // namespace MirelumeApp
