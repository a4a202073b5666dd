#pragma once
// The compact auto configuration: mode (with the arpeggio's pattern chips), clock and rate with the
// tempo row, the loop or probability fader of the mode with "New loop", and the movement section.
// Built once; every publication of the driver's configuration shows, hides and re-reads its blocks
// (the model reads the driver afresh), so an assignment made anywhere shows at once. Its one own
// value is the tempo stepper's `bpm`, taken from the patch each time it is shown.
#include "autoplay/model/AutoConfigContentModel.h"

#include <foundation/MainQueue.h>
#include <foundation/Published.h>

#include <QWidget>

#include <vector>

class QLabel;
class QVBoxLayout;

namespace MirelumeApp {

class AutoNewLoopButton;
class MovementSection;
class OrvaneChipGrid;
class OrvaneFader;
class OrvaneSelector;
class OrvaneStepper;
class OrvaneSwitch;

class AutoConfigContent final : public QWidget {
public:
    using Layout = AutoConfigContentModel::Layout;

    AutoConfigContent(AutoPlayerDriver& driver, bool includeMovement, Layout layout, bool showsModePicker,
                      QWidget* parent = nullptr);
    ~AutoConfigContent() override;

    const AutoConfigContentModel& model() const { return model_; }
    Layout arrangement() const { return layout_; }
    double bpm() const { return bpm_; }

    // The parts, for the layouts' tests (null where the arrangement has none).
    OrvaneSelector* modeSelector() const { return modeSelector_; }
    // Made when arpeggio mode first shows.
    OrvaneChipGrid* chips() const { return chips_; }
    OrvaneSwitch* syncSwitch() const { return sync_; }
    QLabel* rateCaption() const { return rateCaption_; }
    OrvaneFader* divisionFader() const { return division_; }
    OrvaneFader* freeRateFader() const { return freeRate_; }
    QWidget* bpmRow() const { return bpmRow_; }
    QLabel* bpmText() const { return bpmText_; }
    OrvaneStepper* tempoStepper() const { return stepper_; }
    // The caption over the shape fader shown: "LOOP · …" in Turing, else "PROB · …".
    QLabel* shapeCaption() const;
    OrvaneFader* loopFader() const { return loop_; }
    OrvaneFader* probabilityFader() const { return probability_; }
    AutoNewLoopButton* newLoopButton() const { return newLoop_; }
    MovementSection* movement() const { return movement_; }

    // Shows, hides and re-reads every block for the driver's current values (what a publication
    // of the configuration runs).
    void rebuild();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildModeBlock(QWidget* block, bool showsModePicker);
    void makeChips();
    void buildRateBlock(QWidget* block);
    void buildShapeBlock(QWidget* block);
    void setBpm(double bpm);
    void redrawHostTempo();

    AutoConfigContentModel model_;
    Layout layout_;
    double bpm_ = AutoConfigContentModel::kStartingBpm;

    OrvaneSelector* modeSelector_ = nullptr;
    QWidget* modeBlock_ = nullptr;
    QVBoxLayout* modeLayout_ = nullptr;
    OrvaneChipGrid* chips_ = nullptr;
    OrvaneSwitch* sync_ = nullptr;
    QWidget* syncedBox_ = nullptr;
    QWidget* freeBox_ = nullptr;
    QLabel* rateCaption_ = nullptr;
    QLabel* freeCaption_ = nullptr;
    OrvaneFader* division_ = nullptr;
    OrvaneFader* freeRate_ = nullptr;
    QWidget* bpmRow_ = nullptr;
    QLabel* bpmText_ = nullptr;
    OrvaneStepper* stepper_ = nullptr;
    QWidget* probabilityBox_ = nullptr;
    QWidget* loopBox_ = nullptr;
    QLabel* loopCaption_ = nullptr;
    QLabel* probabilityCaption_ = nullptr;
    OrvaneFader* loop_ = nullptr;
    OrvaneFader* probability_ = nullptr;
    AutoNewLoopButton* newLoop_ = nullptr;
    MovementSection* movement_ = nullptr;
    std::vector<foundation::Subscription> bag_;
    foundation::Timer hostTempoTimer_;
};

} // namespace MirelumeApp
