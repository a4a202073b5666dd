#pragma once
// The desktop auto-play panel without Qt: its frame and height rule, and for every control the
// text it shows, whether it is there or enabled, and what it writes (the driver's configuration,
// the caller's key, scale and disclosure bindings, or the patch and engine for tempo and
// vocalize). Nothing is cached: each call reads the driver, the tuning model and the patch afresh.
#include "autoplay/model/AutoPanelHeight.h"
#include "autoplay/model/VelocityBrightnessSetting.h"
#include "model/AutoPlayerDriver.h"

#include <OrvaneKit/AutoDivision.h>
#include <OrvaneKit/AutoMode.h>
#include <OrvaneKit/AutoTuringLength.h>
#include <OrvaneKit/GlissScale.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace MirelumeApp {

class TuningModel;

// The caller's values the panel edits without owning them.
struct AutoPanelBindings {
    std::function<std::int64_t()> rootPitchClass;
    std::function<void(std::int64_t)> setRootPitchClass;
    std::function<OrvaneKit::GlissScale()> scale;
    std::function<void(OrvaneKit::GlissScale)> setScale;
    std::function<bool()> showsPlayingOptions;
    std::function<void(bool)> setShowsPlayingOptions;
};

class AutoPlayPanelModel {
public:
    static constexpr double kWidth = 460;
    static constexpr double kInitialContentHeight = 650;
    static constexpr double kNoScreenCeiling = 660;
    static constexpr double kScreenMargin = 140;
    static constexpr double kMinimumCeiling = 320;
    static constexpr double kHeightTolerance = 0.5;
    static constexpr double kChipMinimum = 92;
    static constexpr double kFreeTimeTolerance = 0.0005;

    AutoPlayPanelModel(AutoPlayerDriver& driver, TuningModel* tuning, AutoPanelBindings bindings,
                       std::shared_ptr<VelocityBrightnessSetting> velocityToBrightness);

    AutoPlayerDriver& driver() const { return driver_; }
    TuningModel* tuningModel() const { return tuning_; }
    VelocityBrightnessSetting* velocityToBrightness() const { return velocity_.get(); }

    // ---- frame ----
    // The tallest the panel may be: the screen's available height less 140, at least 320; 660
    // without a screen.
    static double ceiling(std::optional<double> availableScreenHeight);
    // Follows a measured content height only when it moved by more than half a point; true then.
    bool reportContentHeight(double height);
    double contentHeight() const { return contentHeight_; }
    double panelHeight(double ceiling) const { return std::min(ceiling, contentHeight_); }

    // ---- mode and pattern ----
    bool isTuring() const;
    OrvaneKit::AutoMode::Kind face() const { return driver_.config().mode.kind; }
    // The mode's pattern; `up` in Turing and drift.
    OrvaneKit::ArpPattern arpPattern() const;
    // Assigns `arp(pattern)`, also when that is the mode already.
    void chooseArp(OrvaneKit::ArpPattern pattern) const;
    static const std::vector<std::pair<std::string, OrvaneKit::ArpPattern>>& chips();

    // ---- key, scale, tuning ----
    std::string keyTitle() const;
    static std::vector<std::string> keyNames();
    std::int64_t rootPitchClass() const;
    void chooseKey(std::int64_t pitchClass) const;
    struct ScaleSection {
        std::string title;
        std::vector<std::pair<std::string, OrvaneKit::GlissScale>> rows;
    };
    static std::vector<ScaleSection> scaleSections();
    OrvaneKit::GlissScale scale() const;
    void chooseScale(OrvaneKit::GlissScale scale) const;
    // A bank entry other than the standard one, or a custom Scala text.
    bool tuningActive() const;
    // Active, installed, and not twelve degrees a period: the scale dropdown gives way.
    bool tuningReplacesScale() const;
    std::string scaleTitle() const;
    std::string tuningLabel() const;

    // ---- length ----
    OrvaneKit::AutoTuringLength lengthRung() const;
    std::string lengthText() const;            // "8"
    std::string lengthAccessibleValue() const; // "8 steps"
    bool canShorten() const;
    bool canLengthen() const;
    void stepLength(int delta) const;

    // ---- clock and rate ----
    bool sync() const { return driver_.config().sync; }
    void setSync(bool sync) const;
    OrvaneKit::AutoDivision division() const { return driver_.config().division; }
    void chooseDivision(OrvaneKit::AutoDivision division) const;
    static std::string secondsLabel(double seconds); // "%.3g s"
    std::string rateTitle() const;
    static const std::vector<double>& freeTimes();
    bool freeTimeChecked(double seconds) const;
    void chooseFreeTime(double seconds) const;

    // ---- readouts ----
    enum class Readout { standalone, hostSynced, hostFree };
    Readout readout() const;
    std::string readoutText(double bpm) const; // "120 BPM  ·  every 0.5 s"
    std::string freeReadout() const;           // "every 0.75 s"
    std::string standaloneLine(double bpm) const;
    // What the readout row shows now (the engine's tempo in a host, `bpm` in the application).
    std::string readoutLine(double bpm) const;
    // The tempo edit of the standalone stepper.
    bool editTempo(double bpm) const;

    // ---- faders ----
    static std::string percent(float value); // halves away from zero: 0.125 → "13%"
    static std::string held(float value);    // "85% held"
    float lock() const { return driver_.config().lock; }
    void setLock(float v) const;
    float gateLock() const { return driver_.config().gateLock; }
    void setGateLock(float v) const;
    float range() const { return driver_.config().range; }
    void setRange(float v) const;
    float probability() const { return driver_.config().probability; }
    void setProbability(float v) const;
    float density() const { return 1.0f - driver_.config().restProb; }
    void setDensity(float v) const;
    float accent() const;
    void setAccent(float v) const;
    std::string gateReadout() const;
    bool showsVocalize() const;
    float vocalize() const;
    // Announces the driver's change, writes the patch, then the engine.
    void setVocalize(float v) const;
    bool showsAccentHint() const;

    // ---- disclosure ----
    bool playingOptionsOpen() const;
    void togglePlayingOptions() const;

private:
    template <class Edit> void assign(Edit&& edit) const {
        OrvaneKit::AutoConfig next = driver_.config();
        edit(next);
        driver_.setConfig(std::move(next));
    }

    AutoPlayerDriver& driver_;
    TuningModel* tuning_;
    AutoPanelBindings bindings_;
    std::shared_ptr<VelocityBrightnessSetting> velocity_;
    double contentHeight_ = kInitialContentHeight;
};

} // namespace MirelumeApp
