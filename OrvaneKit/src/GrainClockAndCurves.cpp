/*
 * Converts knob and fader positions into grain rates, delay times, labels and track coordinates,
 * and remembers the latest outside write for each parameter address. The curve and fader functions
 * work from their arguments and settings alone. Only the tracker keeps state: a value and a time
 * stamp per address, which together decide whether a write is reported and whether a secondary one
 * is accepted.
 */
#include "OrvaneKit/DelayCurves.h"
#include "OrvaneKit/ExternalAutomation.h"
#include "OrvaneKit/FaderGeometry.h"
#include "OrvaneKit/GrainClock.h"

#include <foundation/MainQueue.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace OrvaneKit {

namespace GrainClock {

// Rounds to the nearest of 19 rungs, so 0.5 gives 9. NaN and both infinities give rung 0, which
// keeps the index valid for the ladder.
int index(float knob) {
    if (!std::isfinite(knob)) return 0;
    const double k = std::clamp(static_cast<double>(knob), 0.0, 1.0);
    return std::clamp(static_cast<int>(std::round(18.0 * k)), 0, 18);
}

const Rung& rung(float knob) { return ladder[static_cast<std::size_t>(index(knob))]; }

double beatsPerGrain(float knob) { return rung(knob).beats; }

std::string_view label(float knob) { return rung(knob).name; }

// Beats per second divided by beats per grain: 120 bpm at half a beat gives 4 Hz. The tiny minimum
// prevents division by zero.
double hz(float knob, double bpm) { return bpm / 60.0 / std::max(beatsPerGrain(knob), 0.000000001); }

} // namespace GrainClock

namespace DelayCurves {

// Each equal turn multiplies the time by the same factor, from 5 ms at 0 through about 117 ms at
// 0.5 to 2730 ms at 1.
float freeMs(float knob) {
    const float k = std::clamp(knob, 0.0f, 1.0f);
    return 5.0f * std::pow(546.0f, k);
}

std::string_view syncLabel(float knob) {
    int i = 15;
    // Negated so that NaN enters the branch, while infinity stays outside and keeps 15 without
    // reaching the cast.
    if (!(knob >= 1.0f)) {
        // A knob that is not a number reads as the shortest division.
        const float k = std::isnan(knob) ? 0.0f : std::max(knob, 0.0f);
        i = static_cast<int>(std::round(k * 15.0f));
    }
    return syncLabels[static_cast<std::size_t>(std::clamp(i, 0, 15))];
}

std::string format(float ms) {
    char text[64];
    if (ms < 1000.0f) {
        std::snprintf(text, sizeof text, "%.0f ms", static_cast<double>(ms));
    } else {
        std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(ms) / 1000.0);
    }
    return text;
}

} // namespace DelayCurves

ExternalAutomationTracker::ExternalAutomationTracker() : entries_(std::make_unique<Entries>()) {
    // NaN marks an address with no value yet; lastWrite turns it into nullopt.
    entries_->values.fill(std::numeric_limits<float>::quiet_NaN());
}

void ExternalAutomationTracker::record(std::uint64_t address, float rawValue) {
    if (address >= capacity) return;
    entries_->values[address] = rawValue;
    // A stamp of 0 means never written, so a real write is stamped with at least 1.
    entries_->ticks[address] = static_cast<std::uint64_t>(std::max<std::int64_t>(foundation::uptime(), 1));
}

// Yields to any write accepted in the last 0.3 seconds. Accepted secondary writes go through
// record and renew the stamp, so they hold back later secondary ones too.
void ExternalAutomationTracker::recordSecondary(std::uint64_t address, float rawValue) {
    if (address >= capacity) return;
    const std::uint64_t tick = entries_->ticks[address];
    if (tick != 0) {
        const auto now = static_cast<std::uint64_t>(std::max<std::int64_t>(foundation::uptime(), 0));
        // The stamps are unsigned nanoseconds, so subtracting a later one would wrap to a huge
        // age; such a case counts as age 0.
        const double age = now >= tick ? static_cast<double>(now - tick) / 1e9 : 0.0;
        if (age < 0.3) return;
    }
    record(address, rawValue);
}

std::optional<ExternalAutomationTracker::Write>
ExternalAutomationTracker::lastWrite(std::uint64_t address) const {
    if (address >= capacity) return std::nullopt;
    const float v = entries_->values[address];
    const std::uint64_t tick = entries_->ticks[address];
    if (!std::isfinite(v) || tick == 0) return std::nullopt;
    const auto now = static_cast<std::uint64_t>(std::max<std::int64_t>(foundation::uptime(), 0));
    return Write{v, now >= tick ? static_cast<double>(now - tick) / 1e9 : 0.0};
}

double FaderGeometry::travel() const { return std::max(trackWidth - capWidth, 0.0); }

double FaderGeometry::centreX(float v) const {
    return travel() * std::clamp(static_cast<double>(v), 0.0, 1.0) + capWidth / 2.0;
}

float FaderGeometry::value(double x) const {
    const double t = travel();
    if (!(t > 0.0)) return 0.0f;
    return static_cast<float>(std::clamp((x - capWidth / 2.0) / t, 0.0, 1.0));
}

// The change in value per unit of drag, so dragging the full travel covers 0 to 1; fine mode needs
// eight times the distance.
float FaderGeometry::dragGain(bool fine) const {
    const double t = travel();
    if (!(t > 0.0)) return 0.0f;
    return static_cast<float>((1.0 / t) * (fine ? 0.125 : 1.0));
}

double FaderGeometry::tickSpacing(int detents) const {
    if (detents < 2) return std::numeric_limits<double>::infinity();
    return travel() / static_cast<double>(detents - 1);
}

bool FaderGeometry::shouldDrawTicks(std::optional<int> detents) const {
    return detents && *detents >= 2 && tickSpacing(*detents) >= minimumTickSpacing;
}

// Five detents make four gaps, so 0.6 gives 2.4 and detent 2.
int FaderGeometry::detentIndex(float v, int detents) {
    if (detents < 2) return 0;
    const double clamped = std::isnan(v) ? 0.0 : std::clamp(static_cast<double>(v), 0.0, 1.0);
    return static_cast<int>(std::round(static_cast<double>(detents - 1) * clamped));
}

} // namespace OrvaneKit
