#pragma once
// The desktop "AUTO PLAY" panel: header with the mode selector, key row (key, scale, tuning),
// pattern section (face, clock row, rate readout), repetition (Turing only), note shape and the
// playing-options disclosure, in a scroll area 460 wide whose height follows its content up to the
// screen's ceiling. Built once: each publication of the driver, the tuning model or the velocity
// setting shows, hides and re-reads its rows (the model reads everything afresh), so a fader under
// the pointer is never replaced mid-drag. A widget of its own: whoever presents it (a popover)
// places it; the tuning popover it opens itself is the kit's popover over the caller's content.
#include "autoplay/model/AutoPlayPanelModel.h"

#include <foundation/MainQueue.h>
#include <foundation/Published.h>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <deque>
#include <vector>

class QLabel;
class QScrollArea;
class QAbstractButton;
class QMenu;
class QVBoxLayout;

namespace MirelumeApp {

class AutoFollowTransportRow;
class AutoNewLoopButton;
class DriftDegreeCellsView;
class OrvaneChipGrid;
class OrvaneFader;
class OrvaneSelector;
class OrvaneStepper;
class PanelDropdown;
class TuringPatternCellsView;
class AutoLengthStepper;
class AutoTuningButton;
class QvPopover;
class AutoDisclosureButton;

class AutoPlayPanelMac final : public QWidget {
public:
    using ContentBuilder = std::function<QWidget*(QWidget* parent)>;
    // The available height of the screen showing `editor`'s window (else the primary screen's);
    // none without any screen. Tests give any height.
    using ScreenQuery = std::function<std::optional<double>(const QWidget* editor)>;

    struct Inputs {
        AutoPlayerDriver* driver = nullptr;
        TuningModel* tuningModel = nullptr;
        AutoPanelBindings bindings;
        ContentBuilder tuningContent;
        ContentBuilder playingOptions;
        // Null: the setting over the driver's standard preferences.
        std::shared_ptr<VelocityBrightnessSetting> velocityToBrightness;
        ScreenQuery screenHeight; // none: the real screens
        QPointer<QWidget> editor; // the window whose screen sets the ceiling; none: the panel's own
    };

    static std::optional<double> realScreenHeight(const QWidget* editor);

    explicit AutoPlayPanelMac(Inputs inputs, QWidget* parent = nullptr);
    ~AutoPlayPanelMac() override;

    const AutoPlayPanelModel& model() const { return model_; }
    double bpm() const { return bpm_; }
    double ceiling() const;

    // Re-reads everything shown (what a publication runs).
    void refresh();
    // Measures the content and follows its height under the half-point rule.
    void measure();

    // ---- parts, for tests ----
    QScrollArea* scrollArea() const { return scroll_; }
    QWidget* content() const { return content_; }
    OrvaneSelector* modeSelector() const { return modeSelector_; }
    PanelDropdown* keyDropdown() const { return key_; }
    PanelDropdown* scaleDropdown() const { return scale_; }
    AutoTuningButton* tuningButton() const { return tuningButton_; }
    // The tuning popover (null until first asked for); its content is made anew on each opening.
    QvPopover* tuningPopup() const { return tuningPopup_; }
    AutoNewLoopButton* newLoopButton() const { return newLoop_; }
    TuringPatternCellsView* turingCells() const { return turingCells_; }
    QWidget* driftLane() const { return driftLane_; }
    // Made when arpeggio mode first shows.
    OrvaneChipGrid* chips() const { return chips_; }
    QWidget* lengthGroup() const { return lengthGroup_; }
    AutoLengthStepper* lengthStepper() const { return length_; }
    QLabel* rateLabel() const { return rateLabel_; }
    PanelDropdown* rateDropdown() const { return rate_; }
    OrvaneSelector* clockSelector() const { return clock_; }
    OrvaneStepper* tempoStepper() const { return tempo_; }
    QLabel* readout() const { return readout_; }
    QWidget* repetition() const { return repetition_; }
    QWidget* repetitionDivider() const { return repetitionDivider_; }
    OrvaneFader* fader(const QString& accessibilityLabel) const;
    // The readout label of a fader row by its row label ("Pitch", "Density").
    QLabel* rowReadout(const QString& rowLabel) const;
    QWidget* row(const QString& rowLabel) const;
    QLabel* accentHint() const { return accentHint_; }
    AutoDisclosureButton* disclosure() const { return disclosure_; }
    QWidget* playingOptionsColumn() const { return optionsColumn_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct FaderRow {
        QString label;
        QWidget* row = nullptr;
        QLabel* readout = nullptr;
        OrvaneFader* fader = nullptr;
        std::function<std::string()> text;
    };

    QWidget* buildHeader();
    QWidget* buildKeyRow();
    QWidget* buildPatternSection();
    void makeChips();
    QWidget* buildRepetitionSection();
    QWidget* buildNoteShapeSection();
    QWidget* buildDisclosure();
    FaderRow& addFaderRow(QWidget* owner, const QString& label, OrvaneFader* fader,
                          std::function<std::string()> text);
    OrvaneFader* configFader(const char* label, std::function<float()> get, std::function<void(float)> set,
                             float defaultValue, std::function<std::string(float)> format, QWidget* parent);
    void fillKeyMenu();
    void fillScaleMenu();
    void fillRateMenu();
    void toggleTuning();
    void setBpm(double bpm);
    void scheduleRefresh();
    void applyHeight();

    Inputs inputs_;
    AutoPlayPanelModel model_;
    double bpm_ = 120.0;
    AutoPanelHeightReporter heights_;
    bool refreshQueued_ = false;

    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    OrvaneSelector* modeSelector_ = nullptr;
    PanelDropdown* key_ = nullptr;
    PanelDropdown* scale_ = nullptr;
    AutoTuningButton* tuningButton_ = nullptr;
    QvPopover* tuningPopup_ = nullptr;
    AutoNewLoopButton* newLoop_ = nullptr;
    TuringPatternCellsView* turingCells_ = nullptr;
    QWidget* driftLane_ = nullptr;
    QWidget* patternSection_ = nullptr;
    QVBoxLayout* patternLayout_ = nullptr;
    OrvaneChipGrid* chips_ = nullptr;
    QWidget* lengthGroup_ = nullptr;
    AutoLengthStepper* length_ = nullptr;
    QLabel* rateLabel_ = nullptr;
    PanelDropdown* rate_ = nullptr;
    OrvaneSelector* clock_ = nullptr;
    OrvaneStepper* tempo_ = nullptr;
    QLabel* readout_ = nullptr;
    QWidget* repetition_ = nullptr;
    QWidget* repetitionDivider_ = nullptr;
    std::deque<FaderRow> rows_;
    QLabel* accentHint_ = nullptr;
    AutoDisclosureButton* disclosure_ = nullptr;
    QWidget* optionsColumn_ = nullptr;
    QWidget* callerOptions_ = nullptr;
    std::vector<foundation::Subscription> bag_;
    foundation::Timer hostTempoTimer_;
};

} // namespace MirelumeApp
