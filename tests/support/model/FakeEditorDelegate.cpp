/*
 * Turns edits from the UI into text events, plain values in the fake port and calls into the
 * engine, and carries host changes the other way, to the registered receiver. Both directions
 * share the port's values; UI edits are written quietly and leave the host-dirty bits alone, while
 * host changes set them.
 */
#include "model/FakeEditorDelegate.h"

#include "ApplyParam.h"
#include "ParamTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace MirelumeTest {

namespace {

std::string valueText(double v) {
    // Fixed at four decimals, so 0.52 is recorded as 0.5200 and `count` must be given that exact
    // text.
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", v);
    return text;
}

// Lets the engine's parameter application read values from the port; the context must point to a
// FakePluginPort.
double readFromPort(void* context, int index) {
    return static_cast<FakePluginPort*>(context)->paramValue(static_cast<unsigned>(index));
}

} // namespace

void FakeEditorDelegate::note(const std::string& event) {
    if (record)
        record(event);
    else
        events_.push_back(event);
}

int FakeEditorDelegate::count(const std::string& event) const {
    return static_cast<int>(std::count(events_.begin(), events_.end(), event));
}

void FakeEditorDelegate::beginInformHostOfParamChangeFromUI(int index) {
    note("begin(" + std::to_string(index) + ")");
}

void FakeEditorDelegate::sendParameterValueFromUI(int index, double normalized) {
    note("send(" + std::to_string(index) + ", " + valueText(normalized) + ")");
    if (index < 0 || static_cast<unsigned>(index) >= MirelumeApp::kHostParamCount) return;
    const auto row = static_cast<unsigned>(index);
    const double lo = port_.paramMin(row);
    const double hi = port_.paramMax(row);
    // With a range of -12 to 12, 0.75 gives -12 + 0.75 × 24 = 6. On a stepped row from 0 to 3, 0.5
    // gives 1.5, which rounds to 2.
    double plain = lo + std::clamp(normalized, 0.0, 1.0) * (hi - lo);
    if (qvbrain::kParams[row].stepped) plain = std::round(plain);
    port_.setParamValueQuietly(row, plain);
    // Comes after the port is updated, so a read through the callback already sees the new value.
    if (engine_) qvbrain::applyParam(engine_, index, plain, &readFromPort, &port_);
}

void FakeEditorDelegate::endInformHostOfParamChangeFromUI(int index) {
    note("end(" + std::to_string(index) + ")");
}

double FakeEditorDelegate::getParameterMin(int index) { return port_.paramMin(static_cast<unsigned>(index)); }
double FakeEditorDelegate::getParameterMax(int index) { return port_.paramMax(static_cast<unsigned>(index)); }

double FakeEditorDelegate::getParameterDefault(int index) {
    if (const auto it = defaults_.find(index); it != defaults_.end()) return it->second;
    return port_.paramDefault(static_cast<unsigned>(index));
}

void FakeEditorDelegate::hostChanges(int index, double plain) {
    port_.setHostParamValue(static_cast<unsigned>(index), plain);
    const double lo = port_.paramMin(static_cast<unsigned>(index));
    const double hi = port_.paramMax(static_cast<unsigned>(index));
    if (auto* receiver = receiver_.load())
        receiver->hostParamChanged(index, hi > lo ? (plain - lo) / (hi - lo) : 0.0);
}

} // namespace MirelumeTest
