/*
 * Turns drags, resets and accessibility steps into writes of a bound value, and derives from that
 * value what the knob draws. The value itself lives behind the input callbacks; the model keeps
 * only the drag and the hover flag, so queries read the value afresh. Reset and the steps call
 * `setValue` before `onChange`, while a drag passes both to RelativeDrag.
 */
#include "kit/model/KnobModel.h"

#include "kit/model/DesktopControlProbe.h"
#include "kit/model/OvType.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace MirelumeApp {

std::string defaultPercentFormat(float value) {
    // Large enough for the most negative finite float: sign, 41 digits, percent sign and
    // terminator take 44 bytes.
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.0f%%", static_cast<double>(value) * 100.0);
    return buf;
}

DialMetrics DialMetrics::forSize(double s) {
    DialMetrics m;
    m.size = s;
    // Later sizes build on this one, floor included. At s = 48, 2.496 is raised to 3, so the
    // groove is 3 + 3.36 = 6.36 wide and the value arc 3.56.
    m.arcWidth = std::max(0.052 * s, 3.0);
    m.grooveDelta = 0.07 * s;
    m.grooveWidth = m.arcWidth + m.grooveDelta;
    m.valueWidth = std::max(m.grooveWidth - 2.8, 1.0);
    m.slotWidth = std::max(0.066 * s, 4.0);
    m.slotHeight = 0.22 * s;
    m.indicatorWidth = std::max(0.034 * s, 2.0);
    m.indicatorHeight = 0.17 * s;
    m.pointerLift = 0.255 * s;
    m.chamferWidth = std::max(0.022 * s, 1.6);
    m.trackDiameter = 0.9 * s;
    m.ringFrame = s * 0.9 + m.arcWidth + m.grooveDelta + 7.0;
    return m;
}

// Not clamped: 0.5 points straight up, and 1.2 would turn to 189 degrees.
double DialMetrics::pointerAngle(float value) { return static_cast<double>(value) * 270.0 - 135.0; }

std::string KnobModel::format(float v) const { return in_.format ? in_.format(v) : defaultPercentFormat(v); }

float KnobModel::resetTarget(const KnobEnvironment& env) const {
    // What counts is whether the lookup has an answer, so a host default of 0 still wins over the
    // knob's own.
    if (in_.externalAddress && env.paramDefaults && env.paramDefaults->lookup)
        if (auto host = env.paramDefaults->lookup(*in_.externalAddress)) return *host;
    return in_.defaultValue;
}

float KnobModel::dragUpdate(const DragUpdate& u, const KnobEnvironment& env) {
    const DragBinding binding{in_.value, in_.setValue, in_.snap, in_.onChange};
    const auto starting = [&] {
        if (env.midiLearnTouched) env.midiLearnTouched(in_.externalAddress);
    };
    return drag_.update(u, {dragGain, fineGain, shiftGain}, in_.fineEnabled, binding, env.relay.get(),
                        starting);
}

bool KnobModel::endDrag(const KnobEnvironment& env) { return drag_.end(env.relay.get()); }

float KnobModel::reset(const KnobEnvironment& env) {
    // Resolved once before any callback runs, so the write, the notification, the diagnostic line
    // and the result agree. Neither `snap` nor a clamp is applied.
    const float target = resetTarget(env);
    if (in_.setValue) in_.setValue(target);
    if (in_.onChange) in_.onChange(target);
    if (in_.onReset) in_.onReset();
    if (env.relay && env.relay->pulsed) env.relay->pulsed(DesktopControlPulse::discrete);
    if (DesktopControlProbe::enabled()) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(target));
        DesktopControlProbe::send("CTLEDIT via=doubleclick label=" + in_.label + " value=" + buf);
    }
    return target;
}

void KnobModel::increment() {
    // Limited only in the direction of travel: 0.98 goes to 1. At the end stop both callbacks
    // still run, and `snap` is not consulted.
    const float v = std::min(value() + accessibilityStep, 1.0f);
    if (in_.setValue) in_.setValue(v);
    if (in_.onChange) in_.onChange(v);
}

void KnobModel::decrement() {
    const float v = std::max(value() - accessibilityStep, 0.0f);
    if (in_.setValue) in_.setValue(v);
    if (in_.onChange) in_.onChange(v);
}

std::string KnobModel::accessibleName() const { return caption(); }

std::string KnobModel::caption() const {
    std::string name = OvType::controlName(in_.label);
    // `toupper` is undefined for negative values other than EOF, hence the cast for bytes above
    // 127.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

double KnobModel::readoutOpacity(const KnobEnvironment& env) const {
    // Checked first, so neither force flag can show a readout that is turned off.
    if (!in_.showsValueReadout) return 0.0;
    const bool shown = active() || hovering_ || in_.forceValueReadoutVisible || env.forceValueReadouts;
    if (!shown) return 0.0;
    return in_.valueReadoutDimmed ? 0.45 : 1.0;
}

std::optional<std::string> KnobModel::bubbleText() const {
    if (!active()) return std::nullopt;
    return format(value());
}

OvRgb KnobModel::pointerColor(const KnobEnvironment& env) const {
    // The tolerance keeps tiny float differences from counting as a change: 0.5005 against a
    // target of 0.5 stays neutral.
    if (active() || std::abs(value() - resetTarget(env)) > 0.001f) return OvTheme::knobFill;
    return neutralPointer;
}

KnobModel::Frame KnobModel::frame(double captionLineHeight, double readoutLineHeight) const {
    const double s = in_.size;
    double column = s + columnSpacing + captionLineHeight;
    if (in_.showsValueReadout) column += columnSpacing + readoutLineHeight;
    Frame f;
    f.width = std::max(s, minimumWidth);
    f.height = std::max(column, minimumHeight);
    f.dialLeft = (f.width - s) / 2.0;
    // Centres the column when the minimum height applies. Size 24 with a 12-point caption and no
    // readout makes 40, so the dial starts at 2 and the caption at 30 in a height of 44.
    f.dialTop = (f.height - column) / 2.0;
    f.captionTop = f.dialTop + s + columnSpacing;
    f.readoutTop = f.captionTop + captionLineHeight + columnSpacing;
    return f;
}

} // namespace MirelumeApp
