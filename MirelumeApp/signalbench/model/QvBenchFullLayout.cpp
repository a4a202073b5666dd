/*
 * Holds the panel rectangles in one table and derives the smaller areas from it, so moving a panel
 * there moves what lies inside. The derived areas are worked out together on first use and handed
 * out by reference through the accessors; lanes and head cards are computed per call. `Frame::fit`
 * is independent of both and only relates the fixed design to a canvas size.
 */
#include "signalbench/model/QvBenchFullLayout.h"

#include <algorithm>

namespace MirelumeApp {

namespace {

using Panel = QvBenchFullLayout::Panel;

// Entries are looked up by the numeric value of `Panel`, so their order must match the enum's.
constexpr std::array<QvBenchFullLayout::PanelCard, QvBenchFullLayout::kPanels> kPanelCards{{
    {{12, 34, 1256, 236}, "SIGNAL FLOW", "peak / rms \u00B7 dBFS   |   select a source below to inspect"},
    {{12, 278, 560, 286}, "MODULATION", "source \u2192 destinations \u00B7 select to inspect"},
    {{580, 278, 688, 286}, "PARTICLES", ""},
    {{12, 572, 600, 152}, "NOTES & TIME", "MIDI in \u00B7 AUTO \u00B7 voices"},
    {{620, 572, 648, 152}, "SPECTRUM & STEREO", "output analysis"},
    // Shown only on the popover's own canvas; it overlaps the spectrum panel.
    {{1016, 524, 252, 226}, "SYSTEM", "audio timing"},
}};

const QvBenchRect& rectOf(Panel p) { return kPanelCards[static_cast<std::size_t>(p)].rect; }

// Later assignments read earlier ones, so the order in the constructor matters: `field` needs
// `tape`, `voiceX` needs `roll`, and `midiLog` and `autoLeds` need `lowerTop`.
struct Derived {
    double laneW, voiceX, voiceW, lowerTop;
    QvBenchRect tape, field, roll, midiLog, autoLeds, bands, gonio, histogram;

    Derived() {
        const QvBenchRect& mod = rectOf(Panel::modulation);
        const QvBenchRect& particles = rectOf(Panel::particles);
        const QvBenchRect& notes = rectOf(Panel::notes);
        const QvBenchRect& spectrum = rectOf(Panel::spectrum);
        const QvBenchRect& system = rectOf(Panel::system);
        laneW = mod.width - 20;
        tape = {particles.minX() + 40, particles.minY() + 26, particles.width - 50, 62};
        field = {tape.minX(), tape.maxY() + 32, tape.width, 90};
        roll = {notes.minX() + 10, notes.minY() + 24, 360, 82};
        voiceX = roll.maxX() + 10;
        // Takes what is left between the roll and a 10-point right margin: the roll ends at 382,
        // so voices start at 392 and are 210 wide.
        voiceW = notes.maxX() - 10 - voiceX;
        lowerTop = roll.maxY() + 16;
        midiLog = {roll.minX(), lowerTop, roll.width, notes.maxY() - 6 - lowerTop};
        autoLeds = {voiceX, lowerTop + 10, voiceW, 22};
        bands = {spectrum.minX() + 12, spectrum.minY() + 26, 420, 70};
        gonio = {spectrum.maxX() - 150 - 14, spectrum.minY() + 26, 150, 78};
        histogram = {system.minX() + 10, system.minY() + 26, system.width - 20, 66};
    }
};

// Built once, on first use (a function-local static is initialised thread-safely).
const Derived& derived() {
    static const Derived d;
    return d;
}

} // namespace

QvBenchFullLayout::Frame QvBenchFullLayout::Frame::fit(double w, double h) {
    // At least 1 point is assumed to be available, so a canvas lower than the top band does not
    // give a negative height.
    const double available = std::max(h - kTopBand, 1.0);
    Frame f;
    // The tighter direction sets the scale and the other is centred: 1600 x 766 gives scale 1, ox
    // 160 and oy 6. Below the 0.01 floor the design no longer fits and the offsets may turn
    // negative, as at width 0, where ox is -6.4.
    f.scale = std::max(0.01, std::min(w / kDesignWidth, available / kDesignHeight));
    f.ox = (w - kDesignWidth * f.scale) / 2;
    f.oy = (available - kDesignHeight * f.scale) / 2 + kTopBand;
    return f;
}

const QvBenchFullLayout::PanelCard& QvBenchFullLayout::panel(Panel which) {
    return kPanelCards[static_cast<std::size_t>(which)];
}

double QvBenchFullLayout::laneW() { return derived().laneW; }
const QvBenchRect& QvBenchFullLayout::tape() { return derived().tape; }
const QvBenchRect& QvBenchFullLayout::field() { return derived().field; }
const QvBenchRect& QvBenchFullLayout::roll() { return derived().roll; }
double QvBenchFullLayout::voiceX() { return derived().voiceX; }
double QvBenchFullLayout::voiceW() { return derived().voiceW; }
double QvBenchFullLayout::lowerTop() { return derived().lowerTop; }
const QvBenchRect& QvBenchFullLayout::midiLog() { return derived().midiLog; }
const QvBenchRect& QvBenchFullLayout::autoLeds() { return derived().autoLeds; }
const QvBenchRect& QvBenchFullLayout::bands() { return derived().bands; }
const QvBenchRect& QvBenchFullLayout::gonio() { return derived().gonio; }
const QvBenchRect& QvBenchFullLayout::histogram() { return derived().histogram; }

QvBenchRect QvBenchFullLayout::modLane(int slot) {
    const QvBenchRect& mod = rectOf(Panel::modulation);
    // Slot 7 runs from y 522.5 to 552.5, which ends inside the panel's bottom edge at 564.
    return {mod.minX() + 10, mod.minY() + 24 + 31.5 * slot, laneW(), 30};
}

QvBenchRect QvBenchFullLayout::headCard(int head) {
    const QvBenchRect& t = tape();
    // Three cards and two 8-point gaps fill the tape's width exactly: each is (638 - 16) / 3,
    // about 207.3 wide, and the next starts 646 / 3, about 215.3, further on.
    return {t.minX() + head * (t.width + 8) / 3, rectOf(Panel::particles).maxY() - 54, (t.width - 16) / 3,
            44};
}

} // namespace MirelumeApp
