#pragma once
// The particles panel without its widgets: the inputs a layout passes, the option types, the
// panel's own state, the reseed that mirrors the patch into that state and the four shared stores,
// the head value encodings and readouts, the label, visibility and dimming rules, and every edit of
// the header, the cloud knobs and the seed (the engine or a clock push first, then the patch).
#include "kit/model/OrvaneOption.h"
#include "model/OvTheme.h"

#include "OrvaneKit/CloudControlLabels.h"
#include "OrvaneKit/OrvaneEngine.h"
#include "OrvaneKit/OrvaneModTarget.h"
#include "OrvaneKit/OrvaneParamSpec.h"
#include "OrvaneKit/ParticlesClock.h"
#include "OrvaneKit/ParticlesClockState.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace OrvaneKit {
class CloudEngineModeStore;
class CloudSharedSizeStore;
class OrvanePatch;
class ParticlesClockStore;
class StretchHeadsLockStore;
} // namespace OrvaneKit

namespace MirelumeApp {

struct CloudBands {
    int rawValue = 0;
    static constexpr int material = 1;
    static constexpr int output = 2;
    static constexpr int motion = 4;
    static constexpr CloudBands all() { return {material | output | motion}; }
    constexpr bool contains(int band) const { return (rawValue & band) == band; }
    bool operator==(const CloudBands&) const = default;
};

enum class CloudSection { full, cloud, heads, playheadsRow };
enum class CloudEngineSelectorStyle { pills, menu };
enum class CloudKnobGrouping { flat, materialMotion };
enum class CloudMixPlacement { header, motionKnob, engineLine };
enum class CloudInertTreatment { dim, hide };
using CloudLabelStyle = OrvaneKit::CloudControlLabels::LabelStyle;
enum class MixSite { header, outputGroup, engineLine };

struct PitchSyncLadder {
    std::vector<float> ladder;
    std::int64_t degreesPerPeriod = 0;
};

struct CloudControlsInputs {
    OrvaneKit::OrvaneEngine* engine = nullptr;
    OvBinding<std::vector<float>> headPos;
    OrvaneKit::OrvanePatch* patch = nullptr;
    std::int64_t loadToken = 0;
    OrvaneKit::CloudEngineModeStore* engineModeStore = nullptr;
    OrvaneKit::ParticlesClockStore* clockStore = nullptr;
    OrvaneKit::CloudSharedSizeStore* sharedSizeStore = nullptr;
    OrvaneKit::StretchHeadsLockStore* stretchLockStore = nullptr;
    CloudSection section = CloudSection::full;
    std::optional<OvBinding<float>> mix;
    std::function<void()> onChipApplied = [] {};
    std::function<void()> clockRepushTuningLadder;
    std::function<PitchSyncLadder()> pitchSyncLadderContext;
    bool showsPresetChips = true;
    CloudEngineSelectorStyle engineSelectorStyle = CloudEngineSelectorStyle::pills;
    CloudKnobGrouping knobGrouping = CloudKnobGrouping::flat;
    CloudMixPlacement mixPlacement = CloudMixPlacement::header;
    CloudInertTreatment inertTreatment = CloudInertTreatment::dim;
    std::optional<std::vector<std::int64_t>> selectableEngineModes;
    bool frozen = false;
    CloudLabelStyle labelStyle = CloudLabelStyle::full;
    bool showsSubtitle = true;
    bool usesRefinedStudio = false;
    bool usesRoomyParticles = false;
    CloudBands bands = CloudBands::all();
    bool drawsBandsOnly = false;
    bool hostOwnsTempo = false;
    // The three playheads' tints, heads 1 to 3.
    std::array<OvRgb, 3> headTints{OvRgb{212, 164, 74}, OvRgb{143, 216, 180}, OvRgb{223, 106, 60}};
};

// The four ways the editor's layouts use the panel: each sets the options of its instance on inputs
// that already carry the engine, patch, load token, stores and head positions.
namespace CloudInstances {
// The studio's main panel: the cloud section, grouped, menu selector, MIX in the OUTPUT band,
// inert controls hidden, modes 0 to 2, full labels; `onChipApplied` schedules the facade's re-read.
CloudControlsInputs studioMain(CloudControlsInputs in, OvBinding<float> mix,
                               std::function<void()> onChipApplied);
// The studio's playheads row: pills, flat, mix in the header, chips requested, the tempo owned by
// the host when it supplies one.
CloudControlsInputs studioPlayheadsRow(CloudControlsInputs in, bool hostOwnsTempo);
// The compact particles page: the cloud section with compact labels, no subtitle, the page's bands.
CloudControlsInputs compactParticlesPage(CloudControlsInputs in, CloudBands bands, bool drawsBandsOnly,
                                         std::function<void()> clockRepushTuningLadder,
                                         std::function<PitchSyncLadder()> pitchSyncLadderContext);
// The compact heads page: the heads section with chips requested.
CloudControlsInputs compactHeadsPage(CloudControlsInputs in);
} // namespace CloudInstances

// What the panel keeps of its own between patches (the cloud size lives in the shared store).
struct CloudViewState {
    float position = 0.0f;
    float density = 0.6f;
    float texture = 0.5f;
    float spread = 0.7f;
    float feedback = 0.0f;
    float tone = 0.5f;
    float jitter = 0.2f;
    bool seedDeterministic = false;
    double lastPolledBpm = 120.0;
    std::array<bool, 3> headOn{true, false, false};
    std::array<float, 3> headSpeed{0.5f, 0.5f, 0.5f};
    std::array<float, 3> headPitch{0.5f, 0.5f, 0.5f};
    std::array<float, 3> headPanV{0.5f, 0.2f, 0.8f};
    std::array<bool, 3> headSync{false, false, false};
    std::array<float, 3> headDiv{0.5f, 0.5f, 0.5f};
    std::array<float, 3> headLen{0.5f, 0.5f, 0.5f};
    std::array<bool, 3> headLenFollow{true, true, true};
};

// Head values between the patch's units and the knobs (0 to 1).
namespace CloudHeadEncoding {
float speedPercent(float knob);
float speedKnob(float percent);
float pitchSemitones(float knob);
float pitchKnob(float semitones);
float panKnob(float pan);
float divisionKnob(float beats);
} // namespace CloudHeadEncoding

// The cloud knobs in the order the panel builds them.
enum class CloudKnob { mix, feedback, position, size, density, texture, spread, tone, jitter };

struct CloudKnobSpec {
    CloudKnob knob;
    float defaultValue;
    std::optional<OrvaneKit::OrvaneParamAddress> address;
    std::optional<OrvaneKit::OrvaneModTarget> movement;
    const char* identifier; // empty when the knob has none
};

// The seed icon's three dots: in a level row when regular, at uneven heights when scattered.
struct SeedScatterIconMetrics {
    static constexpr double width = 20;
    static constexpr double height = 11;
    static constexpr double dot = 3.5;
    static constexpr std::array<double, 3> xs{-6.5, 0.0, 6.5};
    static constexpr std::array<double, 3> scatterYs{-3.5, 2.5, -1.0};
};

// The six knobs of one playhead card.
enum class HeadKnob { position, speed, division, loopLength, pitch, pan };

class CloudControlsModel {
public:
    using Control = OrvaneKit::CloudControlLabels::Control;
    using Mode = OrvaneKit::OrvaneEngine::CloudEngineMode;

    static constexpr double kInertOpacity = 0.55;
    static constexpr double kFreezeOpacity = 0.35;
    static constexpr double kTempoPollSeconds = 0.5;
    static constexpr double kTempoEpsilon = 1.0;
    static const std::array<const char*, 4> engineLabels;

    explicit CloudControlsModel(CloudControlsInputs inputs) : in_(std::move(inputs)) {}

    const CloudControlsInputs& inputs() const { return in_; }
    // A layout's later inputs: the state stays as it is.
    void setInputs(CloudControlsInputs inputs) { in_ = std::move(inputs); }

    CloudViewState state;

    // ---- reseed and the follow-ups ----
    void reseed();
    void reseedHeadLengthDisplays(const std::vector<float>& lengths);
    void mirrorSharedLengthToFollowers();

    // ---- readouts and rules ----
    static std::string speedLabel(float knob);
    static std::string pitchLabel(float knob);
    static float snapPitch(float knob);
    std::string divLabel(float knob) const;
    std::optional<std::string> syncLabel(Control control, float knob) const;
    std::string headLengthLabel(float knob, bool following) const;
    std::string lbl(Control control) const;
    bool visible(Control control) const;
    bool freezeDimmed(Control control) const;
    bool grainClockOwnsOnsets() const;
    MixSite mixSite() const;
    // The body's vertical inset, whatever section it draws.
    double verticalInset() const;
    Mode mode() const;
    OrvaneKit::ParticlesClock clock() const;

    // ---- the header ----
    static std::string engineMenuTitle(const std::string& label);
    std::vector<std::int64_t> offeredModes() const;
    std::int64_t engineModeSelection() const;
    bool switching() const;
    // The mode switch of a pill or the menu; true when the store also repaired a head (the parent
    // was then told to re-read the patch).
    bool selectMode(std::int64_t mode);
    // The clock switch; true when the clock changed.
    bool selectClock(OrvaneKit::ParticlesClock clock);
    // Whether the header carries the engine menu (the body then leaves the engine line out).
    bool headerCarriesEngineMenu() const;
    bool headerShowsSubtitle() const;
    double headerInset() const;
    double headerMinimumHeight() const;
    double engineLineInset() const;
    bool tempoPollRuns() const;
    // One tick of the tempo poll.
    void tempoTick();
    double bpm() const;
    void setBpm(double bpm);
    std::string hostTempoText() const;
    std::string patchTempoText() const;

    // ---- the cloud knobs ----
    static const std::array<CloudKnobSpec, 9>& knobSpecs();
    static const CloudKnobSpec& spec(CloudKnob knob);
    static std::optional<Control> control(CloudKnob knob);
    float knobSize() const;
    std::string knobLabel(CloudKnob knob) const;
    float value(CloudKnob knob) const;
    // The knob's binding write (view state, the shared size store or the mix binding).
    void setValue(CloudKnob knob, float v);
    // What a change does after the binding write: the engine (or the clock), then the patch.
    void changed(CloudKnob knob, float v);
    std::string readout(CloudKnob knob, float v) const;
    bool inert(CloudKnob knob) const;
    // Inert dimming times freeze dimming.
    double opacity(CloudKnob knob) const;
    static std::string mixReadout(float knob);
    static std::string toneReadout(float knob);
    static std::string jitterReadout(float knob);
    static std::string percent(float knob);

    // ---- the seed ----
    void setSeed(bool deterministic);
    static std::string seedWord(bool deterministic) { return deterministic ? "REGULAR" : "SCATTER"; }
    static std::string seedHelp(bool deterministic);
    // The seed controls beside the jitter knob: inert outside granular, freeze-dimmed while the grain
    // clock owns the onsets.
    bool seedInert() const { return mode() != Mode::granular; }

    // ---- the playheads ----
    static constexpr int kHeads = 3;
    OvRgb headTint(int head) const;
    int voiceCount() const { return mode() == Mode::spectral ? 1 : 3; }
    bool headSilent(int head) const { return head >= voiceCount(); }
    bool headSynced(int head) const;
    // The studio's playheads row (not the refined variant).
    bool desktopHeads() const;
    bool headReadoutDimmed(int head) const {
        return desktopHeads() && !state.headOn[static_cast<std::size_t>(head)];
    }
    float headKnobSize(bool largeKnobs) const { return largeKnobs ? 50.0f : 44.0f; }
    static std::string headCaption(int head) { return "HEAD " + std::to_string(head + 1); }
    // "SPECTRAL IS 1 VOICE — HEAD 2 IS SILENT"; empty for a head that sounds.
    std::string silentNotice(int head) const;
    bool headShowsSyncToggle(int head) const;
    // The knobs the card shows now, in cluster order.
    std::vector<HeadKnob> headSeats(int head) const;
    bool headKnobInert(int head, HeadKnob knob) const;
    bool headKnobFreezeDimmed(HeadKnob knob) const;
    std::optional<OrvaneKit::OrvaneModTarget> headTarget(int head, HeadKnob knob) const;
    float headDefault(int head, HeadKnob knob) const;
    float headValue(int head, HeadKnob knob) const;
    void setHeadValue(int head, HeadKnob knob, float v);
    // What a change does after the binding write.
    void headChanged(int head, HeadKnob knob, float v);
    std::string headReadout(int head, HeadKnob knob, float v) const;
    // The knob's snap; identity where it has none.
    float headSnap(HeadKnob knob, float v) const;
    // Where the ring of a live modulation value r (0 to 1) is drawn; none for knobs without a ring.
    static std::optional<float> headRing(HeadKnob knob, float r);
    std::string headLabel(HeadKnob knob) const;
    // The loop-length knob's own reset: the head follows the cloud size again.
    void resetHeadLoopLength(int head);
    void toggleHeadOn(int head);
    void toggleHeadSync(int head);
    static std::string panReadout(float knob);
    static float snapSpeed(float knob);
    static float snapPan(float knob);
    static float speedRing(float r);

    // ---- the body ----
    bool grouped() const { return in_.knobGrouping == CloudKnobGrouping::materialMotion; }
    bool groupHasVisibleCell(OrvaneKit::CloudControlLabels::KnobGroup group) const;
    // Whether the grouped arrangement draws the band now.
    bool bandShown(OrvaneKit::CloudControlLabels::KnobGroup group) const;
    // Whether the MIX knob sits in the OUTPUT band.
    bool mixInOutputBand() const;
    // Whether the feedback knob sits on the engine line rather than with the cloud knobs.
    bool feedbackOnEngineLine() const;
    bool showsChips() const;
    // Spacing of the body's stack.
    double bodySpacing() const;

    // ---- the stretch lock ----
    bool stretchLocked() const;
    void setStretchHeadsLocked(bool locked);
    std::string lockTitle() const { return in_.section == CloudSection::full ? "LOCK HEADS" : "LOCK"; }
    static std::string lockState(bool locked) { return locked ? "ON" : "OFF"; }
    static std::string lockHelp(bool locked);

private:
    OrvaneKit::OrvaneEngine* engine() const { return in_.engine; }
    OrvaneKit::ParticlesClockState derivedClock() const;
    CloudControlsInputs in_;
};

} // namespace MirelumeApp
