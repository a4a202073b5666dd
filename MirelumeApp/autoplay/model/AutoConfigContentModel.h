#pragma once
// The compact auto configuration content without Qt: what it shows for the driver's current
// configuration (blocks, captions, fader positions and readouts) and what each control writes.
// Every configuration edit assigns the driver a copy with one field replaced, so the driver stores
// and pushes it; the tempo edit writes the patch and the engine directly. Nothing is cached: each
// call reads the driver afresh, so a configuration assigned elsewhere shows at the next redraw.
#include "model/AutoPlayerDriver.h"

#include <OrvaneKit/AutoMode.h>

#include <string>
#include <utility>
#include <vector>

namespace MirelumeApp {

// The auto-player views' tempo edit: clamps to 20..300 in single precision (no number at all: 20);
// nothing when the patch holds that already, else writes `tempoBpm`, sets the engine's tempo and
// sweeps the particles clock, in that order. True when it wrote.
bool autoTempoEdit(AutoPlayerDriver& driver, double bpm);

class AutoConfigContentModel {
public:
    // Only `stacked` is laid out; the others arrange as `stacked`.
    enum class Layout { stacked, row, column };

    static constexpr double kMinimumBpm = 20.0;
    static constexpr double kMaximumBpm = 300.0;
    static constexpr double kStartingBpm = 120.0;
    static constexpr double kHostTempoRedrawSeconds = 0.5;
    static constexpr double kChipMinimum = 66.0;
    static constexpr float kDivisionDefault = 0.6666667f;
    static constexpr float kFreeRateDefault = 0.39624062f;
    static constexpr float kLoopDefault = 0.85f;
    static constexpr float kProbabilityDefault = 1.0f;

    explicit AutoConfigContentModel(AutoPlayerDriver& driver) : driver_(driver) {}

    AutoPlayerDriver& driver() const { return driver_; }

    // ---- what shows ----
    bool showsChips() const; // arpeggio mode
    bool showsLoop() const;  // Turing: "Loop" and "New loop"; else "Probability"
    bool synced() const;     // "Rate division" and the tempo row; else "Rate"
    bool hostTempo() const { return driver_.hasLiveHostTempo(); }

    // ---- mode ----
    static const std::vector<std::pair<std::string, OrvaneKit::ArpPattern>>& chips();
    // The mode's pattern; `up` outside arpeggio mode.
    OrvaneKit::ArpPattern chipSelection() const;
    void chooseChip(OrvaneKit::ArpPattern pattern) const;

    // ---- clock and rate ----
    void setSync(bool sync) const;
    // "RATE · 1/4 · every 0.5 s" (the engine's tempo in a host, else the patch's) or
    // "RATE · every 0.75 s".
    std::string rateCaption() const;
    float divisionPosition() const;
    void moveDivision(float position) const;
    static std::string divisionReadout(float position);
    // A stored step of 0 or less has no position: drawn at the left end, nothing written.
    float freeRatePosition() const;
    void moveFreeRate(float position) const;
    std::string freeRateReadout() const;

    // ---- loop or probability ----
    std::string loopCaption() const;
    float loopPosition() const;
    void moveLoop(float position) const;
    std::string probabilityCaption() const;
    float probabilityPosition() const;
    void moveProbability(float position) const;

    // ---- tempo ----
    double patchTempo() const;
    // "HOST · 97.0": the engine's auto-player tempo.
    std::string hostTempoText() const;
    static std::string bpmText(double bpm); // "%.0f"
    bool editTempo(double bpm) const { return autoTempoEdit(driver_, bpm); }

private:
    template <class Edit> void assign(Edit&& edit) const {
        OrvaneKit::AutoConfig next = driver_.config();
        edit(next);
        driver_.setConfig(std::move(next));
    }

    AutoPlayerDriver& driver_;
};

} // namespace MirelumeApp
