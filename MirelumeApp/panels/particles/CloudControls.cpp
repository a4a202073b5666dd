/*
 * Keeps the particle panel's widgets in step with a CloudControlsModel. Store subscriptions and
 * timers update the model or ask for a redraw, and refresh() then reads the model and pushes the
 * result into whichever widgets exist. Widget pointers are tested before use because a given
 * layout may lack some of them. The constructor builds, subscribes and refreshes in that order,
 * while seeding waits for the first show and is repeated when a new load token arrives.
 */
#include "panels/particles/CloudControls.h"

#include "panels/particles/MixControl.h"
#include "panels/shared/InertTreatments.h"

#include "kit/OrvaneKnob.h"

#include "OrvaneKit/CloudEngineModeStore.h"
#include "OrvaneKit/CloudModesDistribution.h"
#include "OrvaneKit/CloudSharedSizeStore.h"
#include "OrvaneKit/OrvanePatch.h"
#include "OrvaneKit/ParticlesClockSweep.h"
#include "OrvaneKit/StretchHeadsLockStore.h"

#include <QLabel>
#include <QLayout>

#include <algorithm>
#include <utility>

namespace MirelumeApp {

using OrvaneKit::ParticlesClock;
using Control = OrvaneKit::CloudControlLabels::Control;

// ---- the panel ----

CloudControls::CloudControls(CloudControlsInputs inputs, QWidget* parent)
    : QWidget(parent), model_(std::move(inputs)) {
    setObjectName(QStringLiteral("qv-cloud-controls"));
    build();
    watchStores();
    // The subscriptions skip their first delivery, so the starting state has to be pushed to the
    // widgets here.
    refresh();
}

CloudControls::~CloudControls() = default;

void CloudControls::setInputs(CloudControlsInputs inputs) {
    // Both comparisons must come before the move below, which replaces the old inputs they are
    // compared with.
    const bool newToken = inputs.loadToken != model_.inputs().loadToken;
    const bool hostChanged = inputs.hostOwnsTempo != model_.inputs().hostOwnsTempo;
    model_.setInputs(std::move(inputs));
    // The two stepper buttons are used without tests of their own, so they must exist whenever
    // bpmHeader_ does.
    if (hostChanged && bpmHeader_) {
        // The tempo header switches between its host and stepper forms.
        tempoDown_->setVisible(!model_.inputs().hostOwnsTempo);
        tempoUp_->setVisible(!model_.inputs().hostOwnsTempo);
        updateHostTempo();
    }
    // Before the first show a new token needs no reseed, because showEvent() will seed from the
    // inputs current at that time.
    if (newToken && shownOnce_) reseed();
    refresh();
}

void CloudControls::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show seeds. Showing the panel again keeps the model's state and just restarts
    // the tempo timer that hideEvent() cancelled.
    if (!shownOnce_) {
        shownOnce_ = true;
        reseed();
    }
    startHostTempoPoll();
}

void CloudControls::hideEvent(QHideEvent* event) {
    // Only the header's timer stops here; tempoPoll_ follows model_.tempoPollRuns() through
    // updateTempoPoll().
    hostTempoTimer_.cancel();
    QWidget::hideEvent(event);
}

void CloudControls::startHostTempoPoll() {
    if (!bpmHeader_) return;
    updateHostTempo();
    // While shown, the host form re-reads the engine's tempo every half second.
    hostTempoTimer_ = foundation::MainQueue::main().startTimer(CloudControlsModel::kTempoPollSeconds, [this] {
        // Ownership is tested on each tick, so a switch made by setInputs() takes effect without
        // restarting the timer.
        if (model_.inputs().hostOwnsTempo) updateHostTempo();
    });
}

void CloudControls::reseed() {
    model_.reseed();
    // Remembers the lengths just seeded, so the patch subscription does not take the same values
    // for a change at its next delivery.
    if (model_.inputs().patch) lastLoopLengths_ = model_.inputs().patch->params.get().headLoopLength;
    refresh();
}

// Serves both forms despite its name: it writes the host's tempo when the host owns it and the
// patch's tempo otherwise.
void CloudControls::updateHostTempo() {
    if (!tempoText_) return;
    tempoText_->setText(QString::fromStdString(model_.inputs().hostOwnsTempo ? model_.hostTempoText()
                                                                             : model_.patchTempoText()));
}

// A store that is absent from the inputs is simply not watched. The handlers update the model
// before calling refresh(), because refresh() only shows what the model holds at that moment.
void CloudControls::watchStores() {
    const CloudControlsInputs& in = model_.inputs();
    if (in.engineModeStore) {
        watches_.push_back(in.engineModeStore->mode.subscribe(
            [this](const std::int64_t&) {
                // The head length displays are seeded again from the patch when the mode changes,
                // before the redraw that reads them.
                if (model_.inputs().patch)
                    model_.reseedHeadLengthDisplays(model_.inputs().patch->params.get().headLoopLength);
                refresh();
            },
            {.dropFirst = 1, .dropRepeats = true}));
        watches_.push_back(
            in.engineModeStore->switching.subscribe([this](const bool&) { refresh(); }, {.dropFirst = 1}));
    }
    if (in.clockStore)
        watches_.push_back(in.clockStore->clock.subscribe([this](const ParticlesClock&) { refresh(); },
                                                          {.dropFirst = 1, .dropRepeats = true}));
    if (in.sharedSizeStore)
        watches_.push_back(in.sharedSizeStore->size.subscribe(
            [this](const float&) {
                // The followers must take over the shared length first, or the redraw would show
                // their old values.
                model_.mirrorSharedLengthToFollowers();
                refresh();
            },
            {.dropFirst = 1, .dropRepeats = true}));
    if (in.stretchLockStore)
        watches_.push_back(
            in.stretchLockStore->locked.subscribe([this](const bool&) { refresh(); }, {.dropFirst = 1}));
    if (in.patch) {
        // Stored before subscribing because the first delivery is dropped. Without it, the first
        // edit of an unrelated parameter would look like a change of loop lengths.
        lastLoopLengths_ = in.patch->params.get().headLoopLength;
        // The loop lengths with consecutive duplicates dropped.
        watches_.push_back(in.patch->params.subscribe(
            [this](const OrvaneKit::OrvanePresetParams& p) {
                // The subscription delivers the whole parameter set, so edits to other parameters
                // also arrive here and stop at this test.
                if (p.headLoopLength == lastLoopLengths_) return;
                lastLoopLengths_ = p.headLoopLength;
                model_.reseedHeadLengthDisplays(p.headLoopLength);
            },
            {.dropFirst = 1}));
    }
}

void CloudControls::updateTempoPoll() {
    if (!model_.tempoPollRuns()) {
        tempoPoll_.cancel();
        return;
    }
    // A running timer is left alone because refresh() comes through here each time. Restarting it
    // would start the period again, and refreshes 0.2 seconds apart would keep a half-second timer
    // from ever firing.
    if (tempoPoll_.active()) return;
    tempoPoll_ = foundation::MainQueue::main().startTimer(CloudControlsModel::kTempoPollSeconds,
                                                          [this] { model_.tempoTick(); });
}

// Any clock other than sync maps to the free segment. The result is null if that segment was not
// built.
CloudPill* CloudControls::clockSegment(ParticlesClock clock) const {
    return clock == ParticlesClock::sync ? syncSegment_ : freeSegment_;
}

// Reads the complete state again instead of applying a change, so it can be called repeatedly and
// from any handler.
void CloudControls::refresh() {
    if (mixWidget_) mixWidget_->refresh();
    const bool switching = model_.switching();
    const std::int64_t current = model_.engineModeSelection();
    const std::vector<std::int64_t> offered = model_.offeredModes();
    // Pills that are not offered are hidden, not deleted, so they can return later. During a
    // switch they are all disabled, but the current one stays undimmed: with current 2, pill 2
    // keeps its look while a pill for 0 is dimmed.
    for (auto& [m, pill] : pills_) {
        pill->setVisible(std::find(offered.begin(), offered.end(), m) != offered.end());
        pill->setSelected(m == current);
        pill->setEnabled(!switching);
        pill->setDimmed(switching && m != current);
    }
    if (menuButton_) {
        menuButton_->setEnabled(!switching);
        // The accessible value: the current mode's menu title.
        menuButton_->setAccessibleDescription(QString::fromStdString(CloudControlsModel::engineMenuTitle(
            current >= 0 && current < 4 ? CloudControlsModel::engineLabels[static_cast<std::size_t>(current)]
                                        : "")));
        menuButton_->update();
    }
    // Without a clock store the panel shows the free clock as selected.
    const ParticlesClock clock =
        model_.inputs().clockStore ? model_.inputs().clockStore->clock.get() : ParticlesClock::free;
    if (freeSegment_) freeSegment_->setSelected(clock == ParticlesClock::free);
    if (syncSegment_) syncSegment_->setSelected(clock == ParticlesClock::sync);
    updateTempoPoll();

    for (auto& [which, knob] : knobs_) {
        const std::string label = model_.knobLabel(which);
        // Name and geometry are touched only when the label differs, which spares the layout work
        // on ordinary refreshes.
        if (knob->model().inputs().label != label) {
            knob->model().inputs().label = label;
            knob->setAccessibleName(QString::fromStdString(knob->model().accessibleName()));
            knob->updateGeometry();
        }
        const auto control = CloudControlsModel::control(which);
        // fadedControl() gets the inert flag separately, so kInertOpacity is divided out here. An
        // inert knob whose opacity equals kInertOpacity ends up with a fade of 1.
        const double fade =
            model_.opacity(which) / (model_.inert(which) ? CloudControlsModel::kInertOpacity : 1.0);
        fadedControl(knob, model_.inert(which), fade);
        // The flat rows place every knob; the grouped bands leave out what the mode ignores.
        const bool inBands = model_.grouped() || model_.inputs().drawsBandsOnly;
        // Outside the bands a knob is always shown. Inside them it is hidden only if it maps to a
        // control that the model reports as not visible; a knob without a control stays.
        knob->setVisible(!inBands || !control || model_.visible(*control));
        knob->refresh();
    }
    const bool regular = model_.state.seedDeterministic;
    for (auto& [group, box] : groups_) box->setVisible(model_.bandShown(group));
    // In the flat rows the jitter row's visibility is left untouched.
    if (jitterRow_ && (model_.grouped() || model_.inputs().drawsBandsOnly))
        jitterRow_->setVisible(OrvaneKit::CloudModesDistribution::jitterVisible() &&
                               model_.visible(Control::jitter));
    if (headOneLength_) {
        headOneLength_->setVisible(model_.mode() == CloudControlsModel::Mode::stretch);
        headOneLength_->refresh();
    }
    if (seedCell_) {
        seedCell_->setAccessibleName(QString::fromStdString(model_.lbl(Control::seed)));
        seedCell_->setAccessibleDescription(QString::fromStdString(CloudControlsModel::seedWord(regular)));
        seedCell_->setToolTip(QString::fromStdString(CloudControlsModel::seedHelp(regular)));
        fadedControl(seedCell_, model_.seedInert(),
                     model_.grainClockOwnsOnsets() ? CloudControlsModel::kFreezeOpacity : 1.0);
        // SeedCell reads its state through a callback while painting, so it needs an explicit
        // repaint.
        seedCell_->update();
    }
    if (seedPill_) {
        // The two segments get opposite values, so exactly one is selected. Both must exist
        // whenever seedPill_ does.
        seedRegular_->setSelected(regular);
        seedScatter_->setSelected(!regular);
        fadedControl(seedPill_, model_.seedInert(),
                     model_.grainClockOwnsOnsets() ? CloudControlsModel::kFreezeOpacity : 1.0);
    }
    if (lockCell_) {
        const bool locked = model_.stretchLocked();
        // The lock cell, like the single head length control above, appears only in stretch mode.
        lockCell_->setVisible(model_.mode() == CloudControlsModel::Mode::stretch);
        lockCell_->setAccessibleDescription(QString::fromStdString(CloudControlsModel::lockState(locked)));
        lockCell_->setToolTip(QString::fromStdString(CloudControlsModel::lockHelp(locked)));
        lockCell_->update();
    }
    // The list may hold null entries, which are skipped.
    for (HeadCard* card : cards_)
        if (card) card->refresh();
    updateHostTempo();
    // Showing, hiding or relabelling knobs changes the space they need. Invalidating drops the
    // layout's cached sizes, and it comes last so that the changes above are all included.
    if (knobArea_ && knobArea_->layout()) knobArea_->layout()->invalidate();
}

} // namespace MirelumeApp
