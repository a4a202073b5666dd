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
class VelocityBrightnessSetting;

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
    // The engine's velocity-to-brightness switch (none by default: a seam without an engine).
    virtual std::optional<bool> velocityToBrightness() const { return std::nullopt; }
    virtual void setVelocityToBrightness(bool) {}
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

// The width class a host may hand down; the strip keeps it and lays out the same either way.
enum class HorizontalSizeClass { compact, regular };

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

    // The pickers' bindings: the host's value when it gave a binding, else the strip's own (the
    // other is left alone); a change of the effective value goes through the change handling
    // (mode and fixed pitch silence the strip).
    void setMode(GlissMode mode);
    void setFixed(bool fixed);
    void setDensity(OrvaneKit::RidgeDensity density);

    // ---- tuning content and custom scales ----
    // A tuning in force whose period is not twelve degrees replaces the scale (and hides the
    // custom-scale editor).
    bool tuningReplacesScale() const;
    // The custom slot (0 to 3) whose editor the tuning content shows: the strip's scale is a
    // custom scale and no tuning replaces it; none otherwise.
    std::optional<std::int64_t> editedCustomSlot() const;
    // What runs after each save of the custom-scale editor: the driver's scale decides what the
    // patch keeps (the slot's stored list, or none for a built-in scale), the ribbon redraws and
    // the note tables are pushed.
    void customScaleSaved();

    // ---- octave and key ----
    std::int64_t rootPC() const;
    void setRootPC(std::int64_t pitchClass);
    void shiftOctave(std::int64_t delta);
    std::string keyNoteText() const;
    std::string keyAccessibilityLabel() const;

    // ---- view state the strip declares but its own layout leaves alone ----
    // The studio settings toggle: nothing in this layout sets it.
    bool showStudioSettings() const { return showStudioSettings_; }
    // A key flag of its own, apart from the key popover's anchor: read and written by nothing here.
    bool showKey() const { return showKey_; }
    // The host's width class, kept and not consulted.
    std::optional<HorizontalSizeClass> horizontalSizeClass() const { return hSizeClass_; }
    void setHorizontalSizeClass(std::optional<HorizontalSizeClass> sizeClass) { hSizeClass_ = sizeClass; }
    // The velocity-to-brightness switch, kept in the standard preferences (the suite the strip's
    // custom-scale store reads) under the engine's key; false while the key is unset or unreadable.
    bool velToBright() const;
    void setVelToBright(bool on);
    // The VELOCITY selector's binding: reads the stored preference; a write stores it through the
    // suite's one observable (so an open auto-play panel hears it in the same turn), then tells the
    // engine, in that order.
    bool velocityBinding() const { return velToBright(); }
    void setVelocityBinding(bool on);
    // The observable the strip writes the switch through, shared with the auto-play panel.
    std::shared_ptr<VelocityBrightnessSetting> velocitySetting() const;
    // Handed to the auto-play panel as its playing-options flag.
    bool autoPanelShowsPlayingOptions() const { return autoPanelShowsPlayingOptions_; }
    void setAutoPanelShowsPlayingOptions(bool show) { autoPanelShowsPlayingOptions_ = show; }
    // A local fixed pitch, carried like the host's `externalFixedMidi` and read by no rule.
    float localFixedMidi() const { return localFixedMidi_; }
    const std::shared_ptr<OrvaneKit::CustomScaleStore>& customScales() const { return in_.customScales; }
    std::optional<OrvaneKit::GlissScaleFamily> browsingFamily() const { return browsingFamily_; }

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
    bool showStudioSettings_ = false;
    bool ribbonGestureActive_ = false;
    bool thereminGestureActive_ = false;
    GlissMode localMode_ = GlissMode::notes;
    bool localFixed_ = false;
    bool showKey_ = false;
    std::optional<HorizontalSizeClass> hSizeClass_;
    OrvaneKit::RidgeDensity localDensity_ = OrvaneKit::RidgeDensity::fine;
    // velToBright lives in the preferences: see velToBright().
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
