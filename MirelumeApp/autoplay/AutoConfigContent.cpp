/*
 * Builds the compact auto-play configuration as one column of blocks and keeps it in step with the
 * driver. The constructor makes the widgets, subscribes to the driver's configuration and ends
 * with rebuild(), which shows or hides the blocks and re-reads their values. The controls write
 * through the model, and a configuration publication brings the result back through rebuild(). The
 * tempo goes another way: bpm_ holds it, showEvent() loads it from the patch and setBpm() passes
 * it on to the model. With a host tempo no stepper is built, and a timer redraws the tempo texts
 * instead.
 */
#include "autoplay/AutoConfigContent.h"

#include "autoplay/AutoPanelControls.h"
#include "autoplay/AutoPlayStyle.h"
#include "autoplay/AutoPlayViews.h"
#include "kit/OrvaneChipGrid.h"
#include "kit/OrvaneFader.h"
#include "kit/OrvaneSelector.h"
#include "kit/OrvaneStepper.h"
#include "kit/OrvaneSwitch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

namespace MirelumeApp {

using OrvaneKit::ArpPattern;

namespace {

// The content's faders: bloom, fine on, no change hook, no snap.
OrvaneFader* contentFader(const char* label, std::function<float()> get, std::function<void(float)> set,
                          float defaultValue, std::optional<int> detents,
                          std::function<std::string(float)> format, QWidget* parent) {
    FaderInputs in;
    in.accessibilityLabel = label;
    in.value = std::move(get);
    in.setValue = std::move(set);
    in.defaultValue = defaultValue;
    in.tint = OvTheme::bloom;
    in.detents = detents;
    in.format = std::move(format);
    in.fineEnabled = true;
    return new OrvaneFader(std::move(in), parent);
}

} // namespace

AutoConfigContent::AutoConfigContent(AutoPlayerDriver& driver, bool includeMovement, Layout layout,
                                     bool showsModePicker, QWidget* parent)
    : QWidget(parent), model_(driver), layout_(layout) {
    setObjectName(QStringLiteral("qv-auto-config"));
    // Only the stacked arrangement is drawn; the others take its form.
    auto* body = autoColumn(this, 16);
    auto* modeBlock = new QWidget(this);
    buildModeBlock(modeBlock, showsModePicker);
    body->addWidget(modeBlock);
    auto* rateBlock = new QWidget(this);
    buildRateBlock(rateBlock);
    body->addWidget(rateBlock);
    auto* shapeBlock = new QWidget(this);
    buildShapeBlock(shapeBlock);
    body->addWidget(shapeBlock);
    // movement_ stays null when the section is left out, so a caller of movement() has to test it.
    if (includeMovement) {
        body->addWidget(autoDivider(this));
        movement_ = new MovementSection(driver, this);
        body->addWidget(movement_);
    }

    // The first delivery is dropped because the rebuild() that closes the constructor already
    // covers the starting state. The callback touches nearly every widget, so the subscription
    // comes after the blocks are built.
    bag_.push_back(driver.subscribeConfig([this](const auto&) { rebuild(); }, {.dropFirst = 1}));
    if (model_.hostTempo()) {
        // The host's tempo is no publication of ours: read it again twice a second.
        hostTempoTimer_ = foundation::MainQueue::main().startTimer(
            AutoConfigContentModel::kHostTempoRedrawSeconds, [this] { redrawHostTempo(); });
    }
    rebuild();
}

// The timer's closure calls into this object, so it is stopped before the members it reads are
// torn down.
AutoConfigContent::~AutoConfigContent() { hostTempoTimer_.cancel(); }

void AutoConfigContent::buildModeBlock(QWidget* block, bool showsModePicker) {
    auto* layout = autoColumn(block, 16);
    AutoPlayerDriver& driver = model_.driver();
    if (showsModePicker) {
        modeSelector_ = makeAutoModeSelector(driver, false, false, block);
        layout->addWidget(modeSelector_);
    }
    // Both are kept for makeChips(), which may run long after this and appends the grid below
    // whatever the block already holds.
    modeLayout_ = layout;
    modeBlock_ = block;
}

void AutoConfigContent::makeChips() {
    // Made when arpeggio mode first shows, on screen: a grid made hidden left chips undrawn.
    const AutoConfigContentModel* model = &model_;
    // The closures hold the address of model_. It stays fixed because a QWidget can be neither
    // copied nor moved.
    chips_ = makeArpPatternGrid(
        AutoConfigContentModel::chips(), [model] { return model->chipSelection(); },
        [model](ArpPattern p) { model->chooseChip(p); }, AutoConfigContentModel::kChipMinimum, modeBlock_);
    chips_->setObjectName(QStringLiteral("qv-auto-config-patterns"));
    modeLayout_->addWidget(chips_);
}

void AutoConfigContent::buildRateBlock(QWidget* block) {
    auto* layout = autoColumn(block, 16);
    const AutoConfigContentModel* model = &model_;
    sync_ = new OrvaneSwitch(QString::fromUtf8("SYNC \u00b7 tempo"), OrvaneSwitch::Size::small,
                             ovColor(OvTheme::bloom), true, block);
    sync_->setLabelFont(ovFont(10, OvWeight::semibold, OvFontDesign::monospaced));
    sync_->setLabelColour(ovColor(OvTheme::inkDim));
    sync_->setObjectName(QStringLiteral("qv-auto-config-sync"));
    // clicked() fires for the user's own clicks and not for setChecked(). The setChecked() in
    // rebuild() therefore cannot write the sync setting back to the model and start a loop.
    QObject::connect(sync_, &QAbstractButton::clicked, this, [model](bool on) { model->setSync(on); });
    layout->addWidget(sync_, 0, Qt::AlignLeft);

    // This box and the BPM row belong to the synced clock and freeBox_ to the free one. All three
    // are built here, and rebuild() picks which of them show.
    syncedBox_ = new QWidget(block);
    auto* synced = autoColumn(syncedBox_, 4);
    rateCaption_ = autoCaption(QString(), syncedBox_);
    synced->addWidget(rateCaption_);
    division_ = contentFader(
        "Rate division", [model] { return model->divisionPosition(); },
        [model](float v) { model->moveDivision(v); }, AutoConfigContentModel::kDivisionDefault, 16,
        [](float v) { return AutoConfigContentModel::divisionReadout(v); }, syncedBox_);
    synced->addWidget(division_);
    layout->addWidget(syncedBox_);

    bpmRow_ = new QWidget(block);
    bpmRow_->setObjectName(QStringLiteral("qv-auto-config-bpm"));
    auto* row = new QHBoxLayout(bpmRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(autoCaption(QStringLiteral("BPM"), bpmRow_));
    row->addStretch(1);
    // Under a host tempo stepper_ stays null, which is why rebuild() and setBpm() test it before
    // refreshing it.
    if (!model_.hostTempo()) {
        stepper_ = makeTempoStepper(
            QStringLiteral("BPM"), [this] { return bpm_; }, [this](double v) { setBpm(v); }, bpmRow_);
        row->addWidget(stepper_);
    }
    // Built in both cases: it shows bpm_ for a manual tempo and the model's host text otherwise.
    bpmText_ = autoCaption(QString(), bpmRow_);
    bpmText_->setObjectName(QStringLiteral("qv-auto-config-bpm-value"));
    row->addWidget(bpmText_);
    layout->addWidget(bpmRow_);

    freeBox_ = new QWidget(block);
    auto* free = autoColumn(freeBox_, 4);
    freeCaption_ = autoCaption(QString(), freeBox_);
    free->addWidget(freeCaption_);
    // The format function ignores the position it is handed and asks the model, so the text comes
    // from the model's current rate. The division fader above formats the position itself.
    freeRate_ = contentFader(
        "Rate", [model] { return model->freeRatePosition(); }, [model](float v) { model->moveFreeRate(v); },
        AutoConfigContentModel::kFreeRateDefault, std::nullopt,
        [model](float) { return model->freeRateReadout(); }, freeBox_);
    free->addWidget(freeRate_);
    layout->addWidget(freeBox_);
}

void AutoConfigContent::buildShapeBlock(QWidget* block) {
    auto* layout = autoColumn(block, 16);
    const AutoConfigContentModel* model = &model_;
    // The probability and loop boxes are alternatives. Both exist from the start so that a change
    // of mode only switches their visibility.
    probabilityBox_ = new QWidget(block);
    auto* probability = autoColumn(probabilityBox_, 4);
    probabilityCaption_ = autoCaption(QString(), probabilityBox_);
    probability->addWidget(probabilityCaption_);
    probability_ = contentFader(
        "Probability", [model] { return model->probabilityPosition(); },
        [model](float v) { model->moveProbability(v); }, AutoConfigContentModel::kProbabilityDefault,
        std::nullopt, {}, probabilityBox_);
    probability->addWidget(probability_);
    layout->addWidget(probabilityBox_);

    loopBox_ = new QWidget(block);
    auto* loop = autoColumn(loopBox_, 4);
    loopCaption_ = autoCaption(QString(), loopBox_);
    loop->addWidget(loopCaption_);
    loop_ = contentFader(
        "Loop", [model] { return model->loopPosition(); }, [model](float v) { model->moveLoop(v); },
        AutoConfigContentModel::kLoopDefault, std::nullopt, {}, loopBox_);
    loop->addWidget(loop_);
    layout->addWidget(loopBox_);
    newLoop_ = new AutoNewLoopButton(model_.driver(), block);
    layout->addWidget(newLoop_, 0, Qt::AlignLeft);
}

QLabel* AutoConfigContent::shapeCaption() const {
    return model_.showsLoop() ? loopCaption_ : probabilityCaption_;
}

void AutoConfigContent::rebuild() {
    const bool arp = model_.showsChips();
    const bool turing = model_.showsLoop();
    const bool synced = model_.synced();
    // While the widget is hidden, as it is in the constructor, the grid is left unmade.
    // showEvent() calls rebuild() again for that case, and by then isVisible() is true.
    if (arp && !chips_ && isVisible()) makeChips();
    if (chips_) {
        chips_->setVisible(arp);
        // The grid makes its chips for the part on screen; shown again, it has to look afresh.
        if (arp) chips_->body()->refreshCells();
    }
    if (modeSelector_) modeSelector_->strip()->update();
    sync_->setChecked(synced);
    syncedBox_->setVisible(synced);
    bpmRow_->setVisible(synced);
    freeBox_->setVisible(!synced);
    // Only the branch on screen is re-read. The hidden one may hold old text, which does no harm
    // because the rebuild() that shows it also refreshes it.
    if (synced) {
        rateCaption_->setText(QString::fromStdString(model_.rateCaption()));
        division_->refresh();
        bpmText_->setText(QString::fromStdString(model_.hostTempo() ? model_.hostTempoText()
                                                                    : AutoConfigContentModel::bpmText(bpm_)));
        if (stepper_) stepper_->refresh();
    } else {
        freeCaption_->setText(QString::fromStdString(model_.rateCaption()));
        freeRate_->refresh();
    }
    probabilityBox_->setVisible(!turing);
    loopBox_->setVisible(turing);
    newLoop_->setVisible(turing);
    // The same rule as for the clock: the caption and fader of the hidden box wait until their
    // mode returns.
    if (turing) {
        loopCaption_->setText(QString::fromStdString(model_.loopCaption()));
        loop_->refresh();
    } else {
        probabilityCaption_->setText(QString::fromStdString(model_.probabilityCaption()));
        probability_->refresh();
    }
}

void AutoConfigContent::redrawHostTempo() {
    // With sync off both labels are hidden, and rebuild() rewrites them when it comes back on.
    if (!model_.synced()) return;
    rateCaption_->setText(QString::fromStdString(model_.rateCaption()));
    bpmText_->setText(QString::fromStdString(model_.hostTempoText()));
}

void AutoConfigContent::setBpm(double bpm) {
    // Stored first because the stepper and the BPM text below both read bpm_; refreshing them
    // earlier would show the previous tempo.
    bpm_ = bpm;
    // Every change of the stepper's value, the one on coming on screen too, runs the tempo edit.
    model_.editTempo(bpm_);
    // With a host tempo this label belongs to rebuild() and redrawHostTempo(), so the manual value
    // must not overwrite it.
    if (!model_.hostTempo()) bpmText_->setText(QString::fromStdString(AutoConfigContentModel::bpmText(bpm_)));
    if (stepper_) stepper_->refresh();
    if (model_.synced()) rateCaption_->setText(QString::fromStdString(model_.rateCaption()));
}

void AutoConfigContent::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, for example when a minimised window is
    // restored. Returning here keeps the current bpm_ instead of reloading it from the patch.
    if (event->spontaneous()) return;
    setBpm(model_.patchTempo());
    // Catches the case where arpeggio mode was already chosen while the widget was hidden and
    // rebuild() had to put off the chips.
    if (!chips_ && model_.showsChips()) rebuild();
}

} // namespace MirelumeApp
