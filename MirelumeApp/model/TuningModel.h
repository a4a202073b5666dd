#pragma once
// The editor's microtuning: the scale bank shipped beside the program, one Scala scale the user
// imported, and (while either is chosen) a running MTS-ESP master. It turns the choice, the
// auto-player's root and scale and the reference pitch of A4 into the engine's tuned tables (the
// auto-player's, the layer voice's and the snapping ladder), keeps the choice in the standard
// preferences and hands the facade the four values the host state keeps.
//
// Main thread only, except the MIDI tuning map, which a MIDI input calls on its own thread: it
// reads only the tuning box, a table of atomics the main thread refreshes at every composed push.
#include <OrvaneKit/GlissScale.h>
#include <OrvaneKit/OrvaneEngine.h>
#include <OrvaneKit/OrvanePresetParams.h>
#include <OrvaneKit/OrvaneTuning.h>

#include <foundation/MainQueue.h>
#include <foundation/PreferenceSuite.h>
#include <foundation/Published.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace OrvaneKit {
class OrvaneMIDIInput;
}

namespace MirelumeApp {

class AutoPlayerDriver;

// What the MIDI tuning map reads: the retuned pitch (fractional MIDI) of every note and whether a
// tuning is in force. Written on the main thread, read on any; each value is one atomic, so a
// reader sees a note's old or new pitch, never a torn one.
class MidiTuningBox {
public:
    static constexpr int noteCount = 128;

    MidiTuningBox();
    // Main thread. Returns whether any value changed.
    bool store(std::span<const float, noteCount> pitches);
    void clear();

    // Any thread, lock-free.
    bool tuned() const noexcept { return tuned_.load(std::memory_order_acquire); }
    // The note's pitch while tuned, else the note itself; notes outside 0..127 pass unchanged.
    float pitch(int note) const noexcept;

private:
    std::array<std::atomic<float>, noteCount> pitch_;
    std::atomic<bool> tuned_{false};
};

class TuningModel final : public foundation::ObservableObject,
                          public std::enable_shared_from_this<TuningModel> {
public:
    struct BankEntry {
        std::string id; // fresh each time the bank is loaded
        std::string category;
        std::string name;
        std::string fileName;

        bool operator==(const BankEntry&) const = default;
    };

    struct PersistenceFields {
        std::string bankName;
        std::string customScaleName;
        std::string customScaleText;
        double referenceA4 = 440.0;

        bool operator==(const PersistenceFields&) const = default;
    };

    static constexpr std::string_view refA4Key = "tuning.refA4";
    static constexpr std::string_view scaleKey = "tuning.scale";
    static constexpr std::string_view customSclKey = "tuning.customScl";
    static constexpr std::string_view customNameKey = "tuning.customName";
    static constexpr std::string_view olderRootKey = "tuning.root";
    static constexpr double lowestRestoredA4 = 415.0;
    static constexpr double highestRestoredA4 = 466.0;
    static constexpr double refreshInterval = 1.0;

    struct Services {
        // The standard preferences; null means foundation's standard suite.
        std::shared_ptr<foundation::PreferenceSuite> preferences;
        // Where the bank lives; none means the folder "scales" beside the module holding this code.
        std::optional<std::filesystem::path> scalesFolder;
    };

    // In order: initial values, the bank, the start state (the host state when `restored` carries
    // one, else the standard preferences), the driver's microtonal hook, then activation when a
    // non-standard tuning is in force. The driver and the MIDI input are held weakly.
    static std::shared_ptr<TuningModel> make(std::shared_ptr<OrvaneKit::OrvaneEngine> engine,
                                             std::weak_ptr<AutoPlayerDriver> driver,
                                             std::weak_ptr<OrvaneKit::OrvaneMIDIInput> midiInput,
                                             const OrvaneKit::OrvanePresetParams* restored,
                                             Services services = {});
    ~TuningModel();
    TuningModel(const TuningModel&) = delete;
    TuningModel& operator=(const TuningModel&) = delete;

    // ---- published ----
    foundation::Published<std::vector<BankEntry>> bankEntries{this};
    // 0: "STANDARD"; 1 and up: a bank scale; -1: the custom scale.
    foundation::Published<std::int64_t> selectedIndex{this, 0};
    foundation::Published<std::optional<std::string>> customScaleName{this};
    // Every assignment (an equal value too) stores it and re-pushes the tables when tuned.
    foundation::Published<double> referenceA4{this, 440.0};

    // ---- actions ----
    // Ignored outside the bank; otherwise drops the custom scale and selects (again, too).
    void selectBankScale(std::int64_t index);
    // Nothing happens unless the text has a readable degree count.
    void loadCustomScl(const std::string& text, const std::string& name);

    // ---- reading ----
    // A bank scale or a custom scale is in force.
    bool isActive() const { return selectedIndex.get() != 0 || customSclText_.has_value(); }
    std::string currentLabel() const;
    // The tuned pitches of a grid from `baseNote` (which becomes the key until the next push);
    // none in Standard or before the first activation.
    std::optional<std::vector<float>> gridTable(std::int64_t baseNote, OrvaneKit::GlissScale scale,
                                                std::int64_t spanOctaves);
    float resonatorNote(std::int64_t base) const;
    PersistenceFields hostPersistenceFields() const;
    const std::optional<std::string>& customSclText() const { return customSclText_; }
    const OrvaneKit::OrvaneTuning* tuning() const { return tuning_.get(); }
    const std::shared_ptr<MidiTuningBox>& midiTuningBox() const { return box_; }
    bool refreshRunning() const { return refreshTimer_.active(); }
    const std::optional<std::filesystem::path>& scalesFolder() const { return scalesFolder_; }

    // The retuning function a MIDI input takes: reads only the box, so any thread may call it.
    static std::function<float(int)> tuningMapOver(std::shared_ptr<const MidiTuningBox> box);

    // ---- engine pushes ----
    enum class Push { autoTable, layerTable, ladder };
    // Told of every table sent to the engine, after it was sent (tests and diagnostics).
    using PushObserver = std::function<void(Push, std::span<const float>)>;
    void setPushObserver(PushObserver observer) { pushObserver_ = std::move(observer); }

    // The tuned tables for the driver's root, scale and span (callers decide whether a tuning is
    // in force).
    void pushComposedTable();

    // The bank from `folder` (manifest rules as shipped), STANDARD first.
    static std::vector<BankEntry> loadBank(const std::optional<std::filesystem::path>& folder);

private:
    TuningModel(std::shared_ptr<OrvaneKit::OrvaneEngine> engine, std::weak_ptr<AutoPlayerDriver> driver,
                std::weak_ptr<OrvaneKit::OrvaneMIDIInput> midiInput, Services services);

    void restore();
    void restoreFromHostState(const OrvaneKit::OrvanePresetParams& params);
    void activate();
    void deactivate();
    void pushTuningLadder(std::span<const float> ladder);
    void persistSelection();
    void persistAndReapply();
    std::optional<std::string> currentScaleFile() const;
    std::optional<std::string> sclText(const std::optional<std::string>& file) const;
    void startMtsRefresh();
    void installMidiTuningMap();
    void notePush(Push kind, std::span<const float> values) const;

    std::shared_ptr<OrvaneKit::OrvaneEngine> engine_;
    std::weak_ptr<AutoPlayerDriver> driver_;
    std::unique_ptr<OrvaneKit::OrvaneTuning> tuning_;
    std::optional<std::string> customSclText_;
    foundation::Timer refreshTimer_;
    std::weak_ptr<OrvaneKit::OrvaneMIDIInput> midiInput_;
    std::shared_ptr<MidiTuningBox> box_ = std::make_shared<MidiTuningBox>();
    bool suppressPersistence_ = false;

    std::shared_ptr<foundation::PreferenceSuite> preferences_;
    std::optional<std::filesystem::path> scalesFolder_;
    foundation::Subscription referenceWatch_;
    PushObserver pushObserver_;
};

} // namespace MirelumeApp
