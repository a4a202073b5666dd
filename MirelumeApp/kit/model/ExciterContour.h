#pragma once
// The exciter's contour — onset delay, then attack, decay, sustain and release — as five
// normalised values (0…1) held by the caller: the stages and handles, the display units the
// exciter panel's numeric fields use (milliseconds from the kit's time curves, percent for
// sustain), the readouts, the plot geometry and the four-handle drag. The drag never talks to the
// engine: after each value it stores it calls the caller's `commit` with the stage and the value.
#include "kit/model/OrvaneOption.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace MirelumeApp {

enum class ExciterContourStage { delay, attack, decay, sustain, release };
inline constexpr std::array<ExciterContourStage, 5> kExciterContourStages{
    ExciterContourStage::delay, ExciterContourStage::attack, ExciterContourStage::decay,
    ExciterContourStage::sustain, ExciterContourStage::release};

// `decayAndSustain` moves two values at once: decay across, sustain up and down.
enum class ExciterContourHandle { delay, attack, decayAndSustain, release };
inline constexpr std::array<ExciterContourHandle, 4> kExciterContourHandles{
    ExciterContourHandle::delay, ExciterContourHandle::attack, ExciterContourHandle::decayAndSustain,
    ExciterContourHandle::release};

// The exciter panel's controls and the groups of its advanced-settings sheet, in the panel's
// order. No behaviour of their own.
enum class ExciterPanelControl {
    exciterKind,
    shapingA,
    shapingB,
    slotBAndMix,
    contourGraphic,
    spread,
    contourDelay,
    contourAttack,
    contourDecay,
    contourSustain,
    contourRelease,
    filterCutoff,
    filterResonance,
    filterMode,
    filterKeyTrack,
    motorDepth,
    scale,
    voicing,
    dryParity,
    voiceWidth,
};
inline constexpr std::array<ExciterPanelControl, 20> kExciterPanelControls{
    ExciterPanelControl::exciterKind,     ExciterPanelControl::shapingA,
    ExciterPanelControl::shapingB,        ExciterPanelControl::slotBAndMix,
    ExciterPanelControl::contourGraphic,  ExciterPanelControl::spread,
    ExciterPanelControl::contourDelay,    ExciterPanelControl::contourAttack,
    ExciterPanelControl::contourDecay,    ExciterPanelControl::contourSustain,
    ExciterPanelControl::contourRelease,  ExciterPanelControl::filterCutoff,
    ExciterPanelControl::filterResonance, ExciterPanelControl::filterMode,
    ExciterPanelControl::filterKeyTrack,  ExciterPanelControl::motorDepth,
    ExciterPanelControl::scale,           ExciterPanelControl::voicing,
    ExciterPanelControl::dryParity,       ExciterPanelControl::voiceWidth};

enum class ExciterSheetGroup { contourFine, filterSetup, motor, voicing, diagnostic };
inline constexpr std::array<ExciterSheetGroup, 5> kExciterSheetGroups{
    ExciterSheetGroup::contourFine, ExciterSheetGroup::filterSetup, ExciterSheetGroup::motor,
    ExciterSheetGroup::voicing, ExciterSheetGroup::diagnostic};

struct ExciterDisplayRange {
    float lower = 0;
    float upper = 0;
};

// Milliseconds for the time stages (from the kit curve's ends), percent for sustain.
ExciterDisplayRange displayRange(ExciterContourStage stage);
// "DLY", "A", "D", "S", "R".
std::string_view readoutAbbreviation(ExciterContourStage stage);

// A stage's value in display units (seconds × 1000 through the stage's curve, level × 100).
float exciterContourDisplayValue(ExciterContourStage stage, float normalized);
// Display units to the normalised value: clamped to the display range, then the curve's inverse.
float exciterContourNormalized(ExciterContourStage stage, float display);
// "45ms", "4.00s", "50%".
std::string exciterContourReadout(ExciterContourStage stage, float normalized);
// A time in milliseconds as the readouts write it: whole milliseconds below one second (decided on
// the unrounded value, so 999.6 reads "1000ms"), else seconds with two decimals.
std::string exciterTimeText(double milliseconds);
// A binding in display units over a normalised one: every write stores the normalised value and
// calls `commit` with it, even when it is unchanged.
OvBinding<float> exciterContourDisplayBinding(ExciterContourStage stage, OvBinding<float> normalized,
                                              std::function<void(float)> commit);

// A value as the plot draws it: clamped to 0…1, a value that is not a number as 0.
float contourClamped(float value);

struct ContourPoint {
    double x = 0;
    double y = 0;
    bool operator==(const ContourPoint&) const = default;
};

struct ExciterContourValues {
    float delay = 0;
    float attack = 0;
    float decay = 0;
    float sustain = 0;
    float release = 0;
    float of(ExciterContourStage stage) const;
};

// The contour in a plot `width` × `height` (y grows downwards, the top is full level). Each of the
// four timed segments gets at most a fifth of the width, the sustain hold exactly a fifth.
struct ExciterContourGeometry {
    ExciterContourGeometry(const ExciterContourValues& values, double width, double height);

    double segment = 0; // a fifth of the width, 0 when the width is negative
    double x1 = 0, x2 = 0, x3 = 0, x4 = 0, x5 = 0, yS = 0;
    // p0 … p5: the plot's bottom-left, the end of the delay, the attack peak, the end of the decay,
    // the end of the sustain hold and the end of the release.
    std::array<ContourPoint, 6> points;
    ContourPoint handle(ExciterContourHandle handle) const;
};

struct ExciterContourInputs {
    OvBinding<float> delay;
    OvBinding<float> attack;
    OvBinding<float> decay;
    OvBinding<float> sustain;
    OvBinding<float> release;
    std::function<void(ExciterContourStage, float)> commit;
    // The envelope stages have no effect: only the delay handle can be dragged.
    bool moot = false;
    double plotHeight = 60;
};

// The drag over the plot: the handle nearest the drag's start is picked at its first change and
// kept until the drag ends or is cancelled.
class ExciterContourDrag {
public:
    explicit ExciterContourDrag(ExciterContourInputs inputs);

    const ExciterContourInputs& inputs() const { return inputs_; }
    void setMoot(bool moot) { inputs_.moot = moot; }
    ExciterContourValues values() const;
    float value(ExciterContourStage stage) const;

    // The handle nearest `start`; a tie goes to the earlier handle (delay, attack, decay-and-sustain,
    // release). Moot handles count too.
    static ExciterContourHandle nearestHandle(const ExciterContourValues& values, ContourPoint start,
                                              double width, double height);

    // One change of the live drag, which started at `start` and is now at `location`.
    void change(ContourPoint start, ContourPoint location, double width, double height);
    // The drag ended or was cancelled.
    void end() { grabbed_.reset(); }
    std::optional<ExciterContourHandle> grabbed() const { return grabbed_; }

    // One drag step of a handle to a point: stores (and commits) only values that change.
    void apply(ExciterContourHandle handle, ContourPoint point, double width, double height);

private:
    void store(ExciterContourStage stage, float value);
    const OvBinding<float>& binding(ExciterContourStage stage) const;

    ExciterContourInputs inputs_;
    std::optional<ExciterContourHandle> grabbed_;
};

} // namespace MirelumeApp
