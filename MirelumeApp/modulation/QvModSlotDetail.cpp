/*
 * Builds the editor column for one modulation slot and keeps it in step with the stored slot.
 * Controls hold no authoritative value: their getters read the slot through the facade, their
 * edits go to the Rules functions, and a change of modRevision or loadToken leads back to
 * refresh(), which updates texts, faders and visibility. The callbacks look up slotIndex_ when
 * they run, not when they are built, so one set of widgets serves whichever slot is selected. The
 * preview strip also follows the preview tick while it is shown. The build helpers must run before
 * the first refresh(), because that uses the widgets they create.
 */
#include "modulation/QvModSlotDetail.h"

#include "kit/KitFonts.h"
#include "kit/OrvaneFader.h"
#include "kit/OrvaneStepper.h"
#include "kit/OrvaneSwitch.h"
#include "kit/OvColor.h"
#include "model/QvEngineFacade.h"
#include "modulation/QvModRouteEditor.h"
#include "modulation/QvModWidgets.h"
#include "modulation/model/QvModRailRules.h"
#include "modulation/model/QvModSlotDetailRules.h"
#include "modulation/model/QvModSlotSummary.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <limits>

namespace MirelumeApp {

using OrvaneKit::OrvaneModSlot;
namespace Rules = QvModSlotDetailRules;
using Kind = OrvaneModSlot::Kind;

namespace {

// Steppers here write on every click, also at a limit (the rules clamp), so the kit stepper is given
// a range it never reaches.
constexpr double kOpenRange = 1e15;

// Passing the owner to the layout's constructor installs it there, so the owner must not have a
// layout yet. Zero margins keep nested rows flush with the column around them.
QHBoxLayout* flatRow(QWidget* owner, int spacing) {
    auto* row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

} // namespace

// The strip holds a reference to a trace store it does not own, so the store must be alive
// whenever evaluate() runs.
QvModPreviewStrip::QvModPreviewStrip(std::shared_ptr<QvEngineFacade> facade, QvModValueTraceStore& trace,
                                     QWidget* parent)
    : QvModPictureView(3.0, parent), facade_(std::move(facade)), trace_(trace) {
    setObjectName(QStringLiteral("qv-mod-preview"));
    setFixedHeight(static_cast<int>(Rules::kPreviewHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// A hidden strip only remembers the index; showEvent() draws the new slot later. A visible one
// redraws at once instead of showing the old slot until the next tick.
void QvModPreviewStrip::setSlotIndex(int slotIndex) {
    slotIndex_ = slotIndex;
    if (isVisible()) evaluate(QvModTick::preview().time());
}

// Reads the slot afresh on each call, so an edit shows up without being passed in. The picture is
// made for the current width and height, which is why a resize needs another call.
void QvModPreviewStrip::evaluate(double time) {
    setPicture(QvModLivePictures::preview(QvModRailRules::slot(*facade_, slotIndex_), slotIndex_,
                                          facade_->engine(), trace_.trace, time, width(), height()));
}

// Qt can also send show events when a window is restored, so the check keeps an existing listener
// from being replaced. The direct evaluate() fills the strip without waiting for the first tick.
void QvModPreviewStrip::showEvent(QShowEvent*) {
    if (!listening_) listening_ = QvModTick::preview().listen([this](double time) { evaluate(time); });
    evaluate(QvModTick::preview().time());
}

// Emptying the optional gives up the tick listener, so a hidden strip costs no redraws; the next
// showEvent() sees it empty and listens again.
void QvModPreviewStrip::hideEvent(QHideEvent*) { listening_.reset(); }

// Resizes that arrive before the strip is visible can be skipped, because showEvent() evaluates
// with the size valid by then.
void QvModPreviewStrip::resizeEvent(QResizeEvent*) {
    if (isVisible()) evaluate(QvModTick::preview().time());
}

QvModSlotDetail::QvModSlotDetail(std::shared_ptr<QvEngineFacade> facade, int slotIndex, QWidget* parent)
    : QScrollArea(parent), facade_(std::move(facade)), slotIndex_(slotIndex) {
    setObjectName(QStringLiteral("qv-mod-detail"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);

    // Created without a parent; setWidget() below hands it to the scroll area, which then owns it
    // and, through it, the child widgets.
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);

    header_ = new QvModLabel({}, ovFont(12, OvWeight::semibold), OvTheme::inkPrimary, content);
    column->addWidget(header_);

    auto* kinds = new QWidget(content);
    auto* kindRow = flatRow(kinds, 6);
    // The loop index serves as enum value, label position and array position at once, so the order
    // of Kind, kindLabels() and kindChips_ must agree. A new kind needs all three extended along
    // with this bound.
    for (int k = 0; k < 3; ++k) {
        const auto kind = static_cast<Kind>(k);
        auto* chip = new QvModChip(
            QString::fromStdString(Rules::kindLabels()[static_cast<std::size_t>(k)]),
            ovFont(10, OvWeight::semibold),
            [this, kind] { return QvModRailRules::slot(*facade_, slotIndex_).type == kind; }, kinds);
        chip->setObjectName(QString::fromStdString(Rules::kindIdentifier(kind)));
        // The click only writes the slot. The chip's look follows from its predicate on the stored
        // type, so it cannot drift from the slot when a write comes from elsewhere.
        QObject::connect(chip, &QAbstractButton::clicked, this,
                         [this, kind] { Rules::setKind(*facade_, slotIndex_, kind); });
        kindRow->addWidget(chip);
        kindChips_[static_cast<std::size_t>(k)] = chip;
    }
    kindRow->addStretch(1);
    column->addWidget(kinds);

    // Gathers the controls that matter only while the slot is on, so refresh() can hide them with
    // one call. The route editor is added to the outer column instead and stays reachable when the
    // slot is off.
    onGroup_ = new QWidget(content);
    auto* group = new QVBoxLayout(onGroup_);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(10);
    strip_ = new QvModPreviewStrip(facade_, trace_, onGroup_);
    // The strip starts at index 0, so it needs the real index before it is first shown; otherwise
    // a detail opened on slot 2 would preview slot 0.
    strip_->setSlotIndex(slotIndex_);
    group->addWidget(strip_);
    group->addWidget(buildRateRow(onGroup_));
    shapeRow_ = buildShapeRow(onGroup_);
    group->addWidget(shapeRow_);
    euclidRow_ = buildEuclidRow(onGroup_);
    group->addWidget(euclidRow_);
    group->addWidget(buildPolarityRow(onGroup_));
    column->addWidget(onGroup_);

    column->addWidget(new QvModDivider(content));
    routes_ = new QvModRouteEditor(facade_, slotIndex_, content);
    column->addWidget(routes_);
    column->addStretch(1);
    setWidget(content);
    // Has to follow setWidget(), which switches the content's background filling on.
    content->setAutoFillBackground(false);

    foundation::SubscribeOptions changes;
    // Skips the value each subscription would report at the start, since the refresh() at the end
    // of the constructor does the first fill.
    changes.dropFirst = 1;
    // The callbacks capture a bare this pointer. bag_ is the last member declared, so it is
    // destroyed before the other members that refresh() uses.
    bag_.push_back(facade_->modRevision.subscribe([this](const std::int64_t&) { refresh(); }, changes));
    bag_.push_back(facade_->loadToken.subscribe([this](const std::int64_t&) { refresh(); }, changes));
    refresh();
}

QvModSlotDetail::~QvModSlotDetail() = default;

// Puts both faders, division and free rate, into the same row. refresh() shows just one of them
// according to the sync flag, while the readout beside them serves both modes.
QWidget* QvModSlotDetail::buildRateRow(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    sync_ = new OrvaneSwitch(QStringLiteral("SYNC"), OrvaneSwitch::Size::mini, ovColor(OvTheme::accent), true,
                             box);
    sync_->setObjectName(QStringLiteral("qv-mod-sync"));
    sync_->setLabelFont(ovFont(10));
    // Listens to clicked rather than toggled because setChecked() does not emit clicked, so
    // refresh() can set the switch without causing another write.
    QObject::connect(sync_, &QAbstractButton::clicked, this,
                     [this](bool on) { Rules::setSync(*facade_, slotIndex_, on); });
    column->addWidget(sync_, 0, Qt::AlignLeft);

    auto* faders = new QWidget(box);
    auto* row = flatRow(faders, 8);
    FaderInputs division;
    division.accessibilityLabel = "Rate division";
    // The fader works in knob positions while the slot stores beats: knob() converts on the way in
    // and setDivisionKnob() takes the position on the way out.
    division.value = [this] {
        return QvModDivisionLadder::knob(QvModRailRules::slot(*facade_, slotIndex_).divisionBeats);
    };
    division.setValue = [this](float k) { Rules::setDivisionKnob(*facade_, slotIndex_, k); };
    division.defaultValue = Rules::divisionKnobDefault();
    division.tint = OvTheme::accent;
    division.detents = QvModDivisionLadder::kCount;
    // Ignores the knob position it is given and formats the stored beats, so the text names the
    // division the slot really holds.
    division.format = [this](float) {
        return QvModSlotSummary::division(QvModRailRules::slot(*facade_, slotIndex_).divisionBeats);
    };
    division.fineEnabled = true;
    divisionFader_ = new OrvaneFader(std::move(division), faders);
    divisionFader_->setObjectName(QStringLiteral("qv-mod-division"));
    row->addWidget(divisionFader_, 1);

    FaderInputs rate;
    rate.accessibilityLabel = "Rate";
    // The same split as for the division: the slot stores hertz, the fader sees only the knob
    // position, and the two Rules functions convert between them.
    rate.value = [this] { return Rules::rateKnob(QvModRailRules::slot(*facade_, slotIndex_).rateHz); };
    rate.setValue = [this](float k) { Rules::setRateKnob(*facade_, slotIndex_, k); };
    rate.defaultValue = Rules::kRateKnobDefault;
    rate.tint = OvTheme::accent;
    rate.format = [this](float) {
        return QvModSlotSummary::rate(QvModRailRules::slot(*facade_, slotIndex_));
    };
    rate.fineEnabled = true;
    rateFader_ = new OrvaneFader(std::move(rate), faders);
    rateFader_->setObjectName(QStringLiteral("qv-mod-rate-slider"));
    row->addWidget(rateFader_, 1);

    rateReadout_ =
        new QvModLabel({}, ovFont(10, OvWeight::regular, OvFontDesign::monospaced), OvTheme::inkDim, faders);
    // The fixed width keeps the stretching faders from changing length as the text gets longer or
    // shorter; right alignment holds the text against the edge.
    rateReadout_->setFixedTextWidth(64);
    rateReadout_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(rateReadout_);
    column->addWidget(faders);
    return box;
}

QWidget* QvModSlotDetail::buildShapeRow(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = flatRow(box, 6);
    // Here the index is also the value stored in the slot's shape field, so reordering the labels
    // alone would make chips select the wrong shape. The bound matches the size of shapeChips_.
    for (int s = 0; s < 6; ++s) {
        auto* chip = new QvModChip(
            QString::fromStdString(Rules::shapeLabels()[static_cast<std::size_t>(s)]), ovFont(10),
            [this, s] { return QvModRailRules::slot(*facade_, slotIndex_).shape == s; }, box);
        chip->setObjectName(QString::fromStdString(Rules::shapeIdentifier(s)));
        QObject::connect(chip, &QAbstractButton::clicked, this,
                         [this, s] { Rules::setShape(*facade_, slotIndex_, s); });
        row->addWidget(chip);
        shapeChips_[static_cast<std::size_t>(s)] = chip;
    }
    row->addStretch(1);
    return box;
}

// Makes a stepper and its separate value label. The label is handed back through the reference
// parameter and stays empty until refresh() sets its text.
OrvaneStepper* QvModSlotDetail::stepper(QWidget* parent, const char* name, const char* identifier,
                                        QvModLabel*& label, std::function<double()> get,
                                        std::function<void(int)> step) {
    label = new QvModLabel({}, ovFont(10, OvWeight::regular, OvFontDesign::monospaced), OvTheme::inkPrimary,
                           parent);
    OrvaneStepper::Inputs in;
    in.label = QString::fromLatin1(name);
    // Turns the value proposed by the stepper into a direction and drops the number itself. With 4
    // stored, a proposed 5 calls step(+1) and a proposed 3 calls step(-1); the Rules function
    // behind step decides what is stored.
    in.value = {get, [get, step](double v) { step(v > get() ? +1 : -1); }};
    in.minimum = -kOpenRange;
    in.maximum = kOpenRange;
    in.step = 1.0;
    auto* s = new OrvaneStepper(std::move(in), parent);
    s->setObjectName(QString::fromLatin1(identifier));
    return s;
}

QWidget* QvModSlotDetail::buildEuclidRow(QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("qv-mod-euclid-row"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto* steppers = new QWidget(box);
    auto* row = flatRow(steppers, 8);
    // Reads the slot at every call instead of capturing a copy. The steppers and the morph fader
    // keep this lambda, so a captured slot would freeze their values at construction time.
    const auto stored = [this] { return QvModRailRules::slot(*facade_, slotIndex_); };
    hits_ = stepper(
        steppers, "HITS", "qv-mod-eu-hits", hitsLabel_,
        [stored] { return static_cast<double>(stored().euHits); },
        [this](int d) { Rules::stepHits(*facade_, slotIndex_, d); });
    steps_ = stepper(
        steppers, "STEPS", "qv-mod-eu-steps", stepsLabel_,
        [stored] { return static_cast<double>(stored().euSteps); },
        [this](int d) { Rules::stepSteps(*facade_, slotIndex_, d); });
    rotation_ = stepper(
        steppers, "ROTATION", "qv-mod-eu-rotation", rotationLabel_,
        [stored] { return static_cast<double>(stored().euRotation); },
        [this](int d) { Rules::stepRotation(*facade_, slotIndex_, d); });
    // Must come after the three stepper() calls, since they are what fills the label members read
    // here.
    for (auto [label, s] :
         {std::pair{hitsLabel_, hits_}, {stepsLabel_, steps_}, {rotationLabel_, rotation_}}) {
        row->addWidget(label);
        row->addWidget(s);
        row->addSpacing(8);
    }
    row->addStretch(1);
    column->addWidget(steppers);

    auto* morphBox = new QWidget(box);
    auto* morphRow = flatRow(morphBox, 8);
    morphRow->addWidget(new QvModLabel(QStringLiteral("MORPH"), ovFont(10), OvTheme::inkPrimary, morphBox));
    FaderInputs morph;
    morph.accessibilityLabel = "Euclid morph";
    // Morph needs no knob conversion: the fader handles the stored number itself, which is why its
    // format below can use the value passed in.
    morph.value = [stored] { return stored().euMorph; };
    morph.setValue = [this](float v) { Rules::setMorph(*facade_, slotIndex_, v); };
    morph.defaultValue = 0.0f;
    morph.tint = OvTheme::accent;
    morph.format = [](float v) { return Rules::morphText(v); };
    morph.fineEnabled = true;
    morph_ = new OrvaneFader(std::move(morph), morphBox);
    morph_->setObjectName(QStringLiteral("qv-mod-eu-morph"));
    morphRow->addWidget(morph_, 1);
    morphReadout_ = new QvModLabel({}, ovFont(10, OvWeight::regular, OvFontDesign::monospaced),
                                   OvTheme::inkDim, morphBox);
    morphReadout_->setFixedTextWidth(36);
    morphReadout_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    morphRow->addWidget(morphReadout_);
    column->addWidget(morphBox);
    column->addWidget(
        new QvModLabel(QString::fromStdString(Rules::kMorphHint), ovFont(9), OvTheme::inkDim, box));
    return box;
}

// Two chips present one flag. Their predicates are opposites, so one of them is always lit, and
// each click writes a fixed value rather than toggling; clicking the lit chip keeps the polarity
// as it is.
QWidget* QvModSlotDetail::buildPolarityRow(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* chips = new QWidget(box);
    auto* row = flatRow(chips, 6);
    bipolar_ = new QvModChip(
        QStringLiteral("BIPOLAR"), ovFont(10),
        [this] { return QvModRailRules::slot(*facade_, slotIndex_).bipolar; }, chips);
    bipolar_->setObjectName(QStringLiteral("qv-mod-bipolar"));
    QObject::connect(bipolar_, &QAbstractButton::clicked, this,
                     [this] { Rules::setBipolar(*facade_, slotIndex_, true); });
    unipolar_ = new QvModChip(
        QStringLiteral("UNIPOLAR"), ovFont(10),
        [this] { return !QvModRailRules::slot(*facade_, slotIndex_).bipolar; }, chips);
    unipolar_->setObjectName(QStringLiteral("qv-mod-unipolar"));
    QObject::connect(unipolar_, &QAbstractButton::clicked, this,
                     [this] { Rules::setBipolar(*facade_, slotIndex_, false); });
    row->addWidget(bipolar_);
    row->addWidget(unipolar_);
    row->addStretch(1);
    column->addWidget(chips);
    polarityHint_ = new QvModLabel({}, ovFont(9), OvTheme::inkDim, box);
    column->addWidget(polarityHint_);
    return box;
}

// The strip and the route editor keep their own index and must be told separately. slotIndex_ has
// to change before refresh(), because the getters that it triggers read it.
void QvModSlotDetail::setSlotIndex(int slotIndex) {
    if (slotIndex == slotIndex_) return;
    slotIndex_ = slotIndex;
    routes_->setSlotIndex(slotIndex);
    strip_->setSlotIndex(slotIndex);
    refresh();
}

// Labels and visibility come from one copy of the slot taken here, while chips and faders read the
// slot again through their own callbacks. The route editor is not updated from here, as it rereads
// the slot itself.
void QvModSlotDetail::refresh() {
    const OrvaneModSlot slot = QvModRailRules::slot(*facade_, slotIndex_);
    header_->setText(QString::fromStdString(Rules::header(slotIndex_)));
    for (auto* chip : kindChips_) chip->update();
    for (auto* chip : shapeChips_) chip->update();
    bipolar_->update();
    unipolar_->update();

    // For example, a synced LFO shows the shape row and the division fader and hides the Euclidean
    // row and the rate fader. When the slot is off, the whole group disappears whatever the inner
    // rows are set to.
    const bool on = slot.type != Kind::off;
    onGroup_->setVisible(on);
    shapeRow_->setVisible(slot.type == Kind::lfo);
    euclidRow_->setVisible(slot.type == Kind::euclid);
    sync_->setChecked(slot.sync);
    divisionFader_->setVisible(slot.sync);
    rateFader_->setVisible(!slot.sync);
    divisionFader_->refresh();
    rateFader_->refresh();
    rateReadout_->setText(QString::fromStdString(QvModSlotSummary::rate(slot)));
    hitsLabel_->setText(QString::fromStdString(Rules::hitsLabel(slot)));
    stepsLabel_->setText(QString::fromStdString(Rules::stepsLabel(slot)));
    rotationLabel_->setText(QString::fromStdString(Rules::rotationLabel(slot)));
    hits_->refresh();
    steps_->refresh();
    rotation_->refresh();
    morph_->refresh();
    morphReadout_->setText(QString::fromStdString(Rules::morphText(slot.euMorph)));
    polarityHint_->setText(QString::fromStdString(Rules::polarityHint(slot.type)));
    // Shows an edit at once instead of at the next tick. A hidden strip is left out because it
    // evaluates itself when shown.
    if (strip_->isVisible()) strip_->evaluate(QvModTick::preview().time());
}

} // namespace MirelumeApp
