#pragma once
// The gliss strip without its widgets: the play state of the one pointer, the pitch grid built
// afresh on every read (scale, base note, span, density, the tuning's table, the driver's custom
// intervals), the octave shift and root pitch class, the key button's texts, and the touch play
// that turns drag events into engine notes and releases them on every path. Main thread only.
#include "kit/model/OrvaneOption.h"
#include "model/GlissMode.h"

#include <OrvaneKit/GlissGrid.h>
#include <OrvaneKit/GlissScale.h>
#include <OrvaneKit/RidgeDensity.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace OrvaneKit {
class CustomScaleStore;
class OrvaneEngine;
} // namespace OrvaneKit

namespace MirelumeApp {

class AutoPlayerDriver;
class TuningModel;

// The mode of a stored raw value: 0 notes, 1 free, 2 texture, none from 3 on (and below 0).
std::optional<GlissMode> glissModeFromRaw(int raw);
// The diagnostic line's names: "NOTES", "FREE", "TEXTURE".
std::string_view glissModeName(GlissMode mode);

// What the strip plays through: the kit engine in the product, a recording fake in unit tests.
class GlissNotes {
public:
    virtual ~GlissNotes() = default;
    virtual void noteOn(float note, std::int64_t velocity) = 0;
    virtual void noteOff(float note) = 0;
    virtual void allNotesOff() = 0;
    virtual void setResonatorNote(float note) = 0;
    virtual bool vocalSynthOn() const = 0;
};

// The kit engine, held weakly: once the engine is gone (the plug-in may free it right after the
// editor closes) every call does nothing.
std::shared_ptr<GlissNotes> glissNotesOver(std::weak_ptr<OrvaneKit::OrvaneEngine> engine);

// One diagnostic line per drag event, built only while a sink is set (process-wide).
namespace GlissDesktopProbe {
using Sink = std::function<void(const std::string&)>;
void setSink(Sink sink);
bool hasSink();
void emit(const std::string& line);
} // namespace GlissDesktopProbe

enum class AutoPanelAnchor { none, key, play };

struct FingerState {
    std::optional<double> touchNorm;
    std::optional<float> gateNote;
    std::int64_t lastDegree = -1;
    std::int64_t lastRidge = -1;
    float lastTexPitch = -1.0f;
    double lastX = 0;
};

struct GlissStripModelInputs {
    std::shared_ptr<GlissNotes> notes;
    std::vector<GlissMode> modes{GlissMode::notes, GlissMode::free, GlissMode::texture};
    GlissMode startMode = GlissMode::notes;
    std::optional<OvBinding<GlissMode>> externalMode;
    std::optional<OvBinding<bool>> externalFixed;
    std::optional<OvBinding<OrvaneKit::RidgeDensity>> externalDensity;
    std::optional<OvBinding<float>> externalFixedMidi; // carried, read nowhere
    bool usesRefinedStudio = false;
    std::function<void(bool)> onGestureActiveChanged;
    std::shared_ptr<AutoPlayerDriver> autoDriver;
    OvBinding<OrvaneKit::GlissScale> scale;
    OvBinding<std::int64_t> baseNote;
    std::int64_t spanOctaves = 2;
    // The tuning whose table may replace the grid's pitches; none plays equal temperament.
    TuningModel* tuningModel = nullptr;
    // The custom-scale slots; none makes one over the standard preferences.
    std::shared_ptr<OrvaneKit::CustomScaleStore> customScales;
    // Where the texture plucks' velocities and delays are drawn from.
    std::uint64_t randomSeed = std::random_device{}();
};

class GlissStripModel {
public:
    static constexpr std::int64_t lowestBase = 24;
    static constexpr std::int64_t highestBase = 84;
    static constexpr double maxPluckDelay = 0.01;

    explicit GlissStripModel(GlissStripModelInputs inputs);

    const GlissStripModelInputs& inputs() const { return in_; }
    // The tuning read by the grid, as the host's environment hands it down (none: equal temperament).
    void setTuningModel(TuningModel* tuning) { in_.tuningModel = tuning; }

    // ---- effective values and the grid ----
    GlissMode mode() const;
    bool fixed() const;
    OrvaneKit::RidgeDensity density() const;
    OrvaneKit::GlissGrid grid() const;

    // Local values, used when no external binding is given; a change of the effective value
    // silences the strip.
    void setLocalMode(GlissMode mode);
    void setLocalFixed(bool fixed);
    void setLocalDensity(OrvaneKit::RidgeDensity density) { localDensity_ = density; }
    GlissMode localMode() const { return localMode_; }
    bool localFixed() const { return localFixed_; }
    OrvaneKit::RidgeDensity localDensity() const { return localDensity_; }

    // ---- octave and key ----
    std::int64_t rootPC() const;
    void setRootPC(std::int64_t pitchClass);
    void shiftOctave(std::int64_t delta);
    std::string keyNoteText() const;
    std::string keyAccessibilityLabel() const;

    // ---- popovers ----
    AutoPanelAnchor autoPanelAnchor() const { return anchor_; }
    bool showKeyPanel() const { return anchor_ == AutoPanelAnchor::key; }
    void setShowKeyPanel(bool show) { anchor_ = show ? AutoPanelAnchor::key : AutoPanelAnchor::none; }
    bool showAutoPanel() const { return anchor_ == AutoPanelAnchor::play; }
    void setShowAutoPanel(bool show) { anchor_ = show ? AutoPanelAnchor::play : AutoPanelAnchor::none; }
    // The key button: forgets the browsed family, then opens the key popover.
    void pressKey();

    // ---- touch play ----
    void handleDrag(double x, double width);
    void handleRelease();
    void releaseGatedNotes();
    void releaseParkedFingers();
    void releaseAll();

    // ---- hooks of the strip's body ----
    void appeared();
    // The ribbon's drag gesture began (true) or ended / was cancelled (false).
    void setRibbonGestureActive(bool active);
    // The host's mode or fixed switch changed (external bindings): silences the strip.
    void effectiveModeChanged() { releaseAll(); }
    void effectiveFixedChanged() { releaseAll(); }
    void scaleChanged() { releaseGatedNotes(); }
    // Runs the hooks above for whatever the host changed since the last look (its mode, fixed
    // switch or scale binding); the widgets call it before each drag event and drawing.
    void noticeHostChanges();
    void disappeared();

    // ---- state, read by the widgets and tests ----
    std::optional<double> touchNorm() const { return touchNorm_; }
    std::optional<float> gateNote() const { return gateNote_; }
    std::optional<float> fixedGate() const { return fixedGate_; }
    std::int64_t lastDegree() const { return lastDegree_; }
    std::int64_t lastRidge() const { return lastRidge_; }
    float lastTexPitch() const { return lastTexPitch_; }
    double lastX() const { return lastX_; }
    bool gestureActive() const { return gestureB(); }
    // The touch markers' positions: the finger table by identifier, else the single pointer.
    std::vector<double> markerNorms() const;
    int scaleRevision() const { return scaleRevision_; }
    void bumpScaleRevision() { ++scaleRevision_; }

private:
    bool gestureA() const { return ribbonGestureActive_ || !fingerNorms_.empty(); }
    bool gestureB() const { return gestureA() || thereminGestureActive_; }
    void gestureChanged(bool wasA, bool wasB);
    float ridgePitch(const OrvaneKit::GlissGrid& grid, std::int64_t ridge) const;
    void schedulePluck(float pitch, std::int64_t velocity, double delay);

    GlissStripModelInputs in_;
    bool ribbonGestureActive_ = false;
    bool thereminGestureActive_ = false;
    GlissMode localMode_ = GlissMode::notes;
    bool localFixed_ = false;
    OrvaneKit::RidgeDensity localDensity_ = OrvaneKit::RidgeDensity::fine;
    std::optional<double> touchNorm_;
    std::optional<float> gateNote_;
    std::int64_t lastDegree_ = -1;
    std::int64_t lastRidge_ = -1;
    float lastTexPitch_ = -1.0f;
    double lastX_ = 0;
    std::optional<int> activeFinger_;
    std::map<int, FingerState> parkedFingers_;
    std::map<int, double> fingerNorms_;
    double lastEventTime_ = 0;
    AutoPanelAnchor anchor_ = AutoPanelAnchor::none;
    bool autoPanelShowsPlayingOptions_ = false;
    float localFixedMidi_ = 60.0f;
    std::optional<float> fixedGate_;
    int scaleRevision_ = 0;
    std::optional<OrvaneKit::GlissScaleFamily> browsingFamily_;
    std::mt19937_64 random_;
    GlissMode seenMode_ = GlissMode::notes;
    bool seenFixed_ = false;
    OrvaneKit::GlissScale seenScale_ = OrvaneKit::GlissScale::dorian;
};

} // namespace MirelumeApp
