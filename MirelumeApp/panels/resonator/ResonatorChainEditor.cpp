// The resonator panel's chain editor face, hosted full-window by the exciter editor cover: the
// header with the chain's signal path, RESET and DONE; both slot cards with the A-to-B blend (slot
// A alone while the sung voice is the exciter); the envelope card (status, contour, six knobs);
// the excitation filter on its own card; a footer line. No padding and no panel card: each card
// carries its own.
#include "panels/resonator/ResonatorPanel.h"

#include "panels/resonator/ExciterMixFader.h"
#include "panels/shared/InertTreatments.h"
#include "panels/resonator/ResonatorFaceWidgets.h"

#include "kit/DrivenIndicators.h"
#include "kit/KitFonts.h"
#include "kit/OrvaneDarkCard.h"
#include "kit/OrvaneKnob.h"
#include "kit/OrvaneMenuPicker.h"
#include "kit/OvColor.h"
#include "kit/model/ExciterContour.h"
#include "model/OvTheme.h"

#include "OrvaneKit/ExciterSlotKind.h"
#include "OrvaneKit/KnobCurves.h"
#include "panels/resonator/ResonatorText.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace MirelumeApp {

namespace {

// A card of the chain editor: radius 10 on the card surface, its content 6 apart inside 6 points.
OrvaneDarkCardWidget* chainCard(QWidget* parent, QVBoxLayout** column) {
    auto* card = new OrvaneDarkCardWidget(10, ovColor(OvTheme::cardSurface), parent);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Built on the card, so the card owns it; the caller receives the pointer through `column`
    // only to append rows.
    auto* c = new QVBoxLayout(card);
    c->setContentsMargins(6, 6, 6, 6);
    c->setSpacing(6);
    c->setAlignment(Qt::AlignTop);
    *column = c;
    return card;
}

QFont statusFont() {
    QFont f = ovFont(8, OvWeight::bold, OvFontDesign::monospaced);
    setTracking(f, 0.5);
    return f;
}

} // namespace

void ResonatorPanel::buildChainEditorFace(QVBoxLayout* column) {
    column->addWidget(buildChainEditorHeader());
    // A lasting host for the slot cards. Later rebuilds replace only its content, so the area
    // keeps its place between the header and the envelope card.
    slotArea_ = new QWidget(this);
    slotArea_->setObjectName(QStringLiteral("qv-exciter-editor-slots"));
    auto* slots = new QVBoxLayout(slotArea_);
    slots->setContentsMargins(0, 0, 0, 0);
    column->addWidget(slotArea_);
    // Must follow the creation of `slotArea_` and its layout: the method returns at once without
    // the former and adds its content through the latter.
    buildChainEditorSlotArea();
    column->addWidget(buildChainEditorEnvelopeCard());
    column->addWidget(buildChainEditorFilterCard());
    column->addWidget(buildChainEditorFooter());
}

QWidget* ResonatorPanel::buildChainEditorHeader() {
    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("qv-exciter-editor-header"));
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new ResonatorAccentBar(header_), 0, Qt::AlignVCenter);
    QFont titleFont = ovFont(12, OvWeight::bold, OvFontDesign::monospaced);
    setTracking(titleFont, 0.5);
    QLabel* title = resonatorText(QStringLiteral("EXCITER CHAIN"), titleFont, OvTheme::inkDim, header_);
    title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(title, 0, Qt::AlignVCenter);
    auto* diagram = new ResonatorShrinkingLabel(
        QStringLiteral("A \u21C4 B \u2192 ENVELOPE \u2192 FILTER \u2192 RESONATOR"),
        ovFont(10, OvWeight::semibold, OvFontDesign::monospaced), OvTheme::inkFaint, 0.6, header_);
    diagram->setObjectName(QStringLiteral("qv-exciter-editor-diagram"));
    // The only item with a stretch factor, so the diagram takes the spare width and RESET and DONE
    // stay at the right edge.
    row->addWidget(diagram, 1, Qt::AlignVCenter);
    row->addSpacing(4);
    row->addStretch(0);

    reset_ = new ResonatorChainButton(QStringLiteral("RESET"), false, 8, header_);
    reset_->setObjectName(QStringLiteral("qv-exciter-editor-reset"));
    QObject::connect(reset_, &QAbstractButton::clicked, this, [this] { resetExciterChain(); });
    row->addWidget(reset_, 0, Qt::AlignVCenter);
    done_ = new ResonatorChainButton(QStringLiteral("DONE"), true, 8, header_);
    done_->setObjectName(QStringLiteral("qv-exciter-editor-done"));
    // Under the exciter editor cover this action leads to the cover's own `done()`, the same path
    // Escape takes. An empty action makes the click do nothing.
    QObject::connect(done_, &QAbstractButton::clicked, this, [this] {
        // The owner may rebuild our inputs from inside the action: hold it while it runs.
        const auto done = inputs_.onChainDone;
        if (done) done();
    });
    row->addWidget(done_, 0, Qt::AlignVCenter);
    return header_;
}

void ResonatorPanel::buildChainEditorSlotArea() {
    if (!slotArea_) return;
    // The cards' pickers and knobs follow the slots: built anew after every slot change. The old
    // content leaves the tree at once and is deleted once the event that asked is through (a pick
    // from one of its menus may still be running).
    if (slotAreaContent_) {
        // The old content stays a child of `slotArea_` until the deferred deletion runs. Hiding it
        // and taking it out of the layout keeps it from being drawn or given room beside the new
        // content.
        slotAreaContent_->hide();
        slotArea_->layout()->removeWidget(slotAreaContent_);
        slotAreaContent_->deleteLater();
    }
    // These all point into the content that is about to be deleted. Whatever the branch below does
    // not build again stays null, and `refreshChainEditor` relies on that to skip slot B and the
    // mix row when slot A stands alone.
    slotCardA_ = slotCardB_ = mixRow_ = nullptr;
    mixFader_ = nullptr;
    mixReadout_ = nullptr;

    slotAreaContent_ = new QWidget(slotArea_);
    auto* column = new QVBoxLayout(slotAreaContent_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    if (core_.chainEditorShowsSlotAAlone()) {
        slotCardA_ = buildChainEditorSlotCard(ExciterSlotFocus::a, slotAreaContent_);
        column->addWidget(slotCardA_);
    } else {
        auto* cards = new QHBoxLayout;
        cards->setSpacing(8);
        slotCardA_ = buildChainEditorSlotCard(ExciterSlotFocus::a, slotAreaContent_);
        slotCardB_ = buildChainEditorSlotCard(ExciterSlotFocus::b, slotAreaContent_);
        // Equal stretch gives both cards the same share of the width, and the top alignment lets
        // the shorter one keep its own height.
        cards->addWidget(slotCardA_, 1, Qt::AlignTop);
        cards->addWidget(slotCardB_, 1, Qt::AlignTop);
        column->addLayout(cards);
        column->addWidget(buildChainEditorMixRow(slotAreaContent_));
    }
    slotArea_->layout()->addWidget(slotAreaContent_);
    // A child created under an already visible parent starts hidden. Showing it here makes a
    // rebuild appear in the same pass that hid the old content.
    slotAreaContent_->show();
}

// Builds one slot's card: a head with the letter and the kind picker, then the shaping controls,
// which come from a different builder for each slot. Kind, model and disabled state are read once
// while building, and `refreshChainEditor` only refreshes the knobs, so a changed slot kind needs
// `buildChainEditorSlotArea` again.
QWidget* ResonatorPanel::buildChainEditorSlotCard(ExciterSlotFocus slot, QWidget* parent) {
    QVBoxLayout* column = nullptr;
    auto* card = chainCard(parent, &column);
    const bool a = slot == ExciterSlotFocus::a;
    card->setObjectName(a ? QStringLiteral("qv-exciter-editor-slot-a")
                          : QStringLiteral("qv-exciter-editor-slot-b"));

    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    QLabel* letter =
        resonatorText(a ? QStringLiteral("A") : QStringLiteral("B"),
                      ovFont(9, OvWeight::bold, OvFontDesign::monospaced), OvTheme::inkDim, card);
    letter->setFixedWidth(12);
    head->addWidget(letter, 0, Qt::AlignVCenter);
    head->addWidget(members_.exciterKindPicker(slot, core_.state.model, card), 0, Qt::AlignVCenter);
    head->addStretch(1);
    column->addLayout(head);

    if (a) {
        column->addWidget(members_.slotAShapingRows(44, false, core_.state.model, card));
    } else {
        // A stored raw value that matches no known kind counts as off, which also disables the
        // knobs below.
        const auto kind = OrvaneKit::fromRaw<OrvaneKit::ExciterSlotKind>(core_.state.exciterSlotB)
                              .value_or(OrvaneKit::ExciterSlotKind::off);
        // Being armed is not enough: an armed slot B set to the external voice still gets disabled
        // knobs, as does one that is off.
        const bool disabled = !core_.slotBIsArmed() || kind == OrvaneKit::ExciterSlotKind::off ||
                              kind == OrvaneKit::ExciterSlotKind::externalVoice;
        auto* knobs = new QHBoxLayout;
        knobs->setSpacing(8);
        knobs->addWidget(members_.slotBShapingKnobs(kind, disabled, 44, card), 0, Qt::AlignVCenter);
        column->addLayout(knobs);
    }
    return card;
}

QWidget* ResonatorPanel::buildChainEditorMixRow(QWidget* parent) {
    mixRow_ = new QWidget(parent);
    mixRow_->setObjectName(QStringLiteral("qv-exciter-editor-mix"));
    auto* row = new QHBoxLayout(mixRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new MovementDot(OrvaneKit::OrvaneModTarget::exciterMix, mixRow_), 0, Qt::AlignVCenter);
    ExciterMixFaderInputs fader;
    fader.value = [this] { return core_.state.exciterMixKnob; };
    // Writes only the knob position into the panel state; committing the change is left to
    // `onChange`.
    fader.setValue = [this](float v) { core_.state.exciterMixKnob = v; };
    fader.onChange = [this](float v) {
        core_.commitMix(v);
        // The text is made from the state after the commit, not from `v`, so it matches what
        // `refreshChainEditor` would write. The pointer is null once a rebuild has left slot A
        // alone, while the old fader may still be waiting for its deletion.
        if (mixReadout_) mixReadout_->setText(qtext(chainEditorMixReadout(core_.state.exciterMixKnob)));
    };
    // The value a double click on the channel brings back.
    fader.defaultValue = resonatorPanelPresetDefaults().exciterMix;
    fader.axis = ExciterMixAxis::horizontal;
    mixFader_ = new ExciterMixFader(std::move(fader), mixRow_);
    row->addWidget(mixFader_, 1, Qt::AlignVCenter);
    QFont font = ovFont(9, OvWeight::regular, OvFontDesign::monospaced);
    font.setStyleHint(QFont::Monospace);
    // Starts empty; the text first appears with a refresh or a change of the mix.
    mixReadout_ = resonatorText(QString(), font, OvTheme::inkFaint, mixRow_);
    mixReadout_->setObjectName(QStringLiteral("qv-exciter-editor-mix-readout"));
    // A fixed width keeps the fader beside it from changing length as the text gets longer or
    // shorter.
    mixReadout_->setFixedWidth(34);
    mixReadout_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(mixReadout_, 0, Qt::AlignVCenter);
    return mixRow_;
}

QWidget* ResonatorPanel::buildChainEditorEnvelopeCard() {
    QVBoxLayout* column = nullptr;
    envelopeCard_ = chainCard(this, &column);
    envelopeCard_->setObjectName(QStringLiteral("qv-exciter-editor-envelope"));
    // Created blank: `refreshChainEditor` supplies both the word and its colour, so a refresh has
    // to follow the build.
    envelopeStatus_ = resonatorText(QString(), statusFont(), OvTheme::inkFaint, envelopeCard_);
    envelopeStatus_->setObjectName(QStringLiteral("qv-exciter-editor-envelope-status"));
    column->addWidget(makeSectionHeader(QStringLiteral("EXCITER ENVELOPE"), envelopeStatus_, envelopeCard_));
    contour_ = makeExciterContourRow(ResonatorPanelLayout::collapsed, false, envelopeCard_);
    column->addWidget(contour_);
    column->addWidget(buildChainEditorEnvelopeKnobs(envelopeCard_));
    return envelopeCard_;
}

QWidget* ResonatorPanel::buildChainEditorEnvelopeKnobs(QWidget* parent) {
    envelopeKnobs_ = new QWidget(parent);
    envelopeKnobs_->setObjectName(QStringLiteral("qv-exciter-editor-envelope-knobs"));
    auto* row = new QHBoxLayout(envelopeKnobs_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // This stretch and the one after the last knob share the spare width, which centres the row.
    row->addStretch(1);
    // Indexed in step with `kExciterContourStages`, so order and count must agree: index 3 labels
    // the fourth stage SUS. The stages fill `envelopeKnob_` 0 to 4 and SPREAD takes 5, so a
    // further stage would need another label and a new place for SPREAD.
    static constexpr const char* kLabels[] = {"DELAY", "ATTACK", "DECAY", "SUS", "RELEASE"};
    for (std::size_t i = 0; i < kExciterContourStages.size(); ++i) {
        const ExciterContourStage stage = kExciterContourStages[i];
        // The same stage in the other enumeration: `core_` and the default are addressed with
        // `envelope`, the readout with `stage`. The closures capture them by value because they
        // outlive this pass of the loop.
        const ExciterEnvelopeStage envelope = envelopeStageOf(stage);
        KnobInputs k;
        k.label = kLabels[i];
        k.value = [this, envelope] { return core_.exciterKnob(envelope); };
        k.setValue = [this, envelope](float v) { core_.setExciterKnob(envelope, v); };
        // The commit comes before the refresh so that the controls are redrawn from the committed
        // state. The mix fader differs here: it updates only its own readout.
        k.onChange = [this, envelope](float v) {
            core_.commitExciterContour(envelope, v);
            refreshControls();
        };
        k.format = [stage](float v) { return exciterContourReadout(stage, v); };
        k.defaultValue = exciterEnvelopeKnobDefault(envelope);
        k.size = 44;
        k.fineEnabled = true;
        k.showsValueReadout = true;
        envelopeKnob_[i] = new OrvaneKnob(std::move(k), envelopeKnobs_);
        row->addWidget(envelopeKnob_[i], 0, Qt::AlignTop);
    }
    KnobInputs spread;
    spread.label = "SPREAD";
    spread.value = [this] { return core_.state.exciterSpreadKnob; };
    spread.setValue = [this](float v) { core_.state.exciterSpreadKnob = v; };
    spread.onChange = [this](float v) {
        core_.commitSpread(v);
        refreshControls();
    };
    spread.format = [](float v) { return exciterSpreadReadout(v); };
    // The preset holds the spread in its own unit, so it is converted to the knob's normalized
    // scale first; the mix default above is used as it is.
    spread.defaultValue = OrvaneKit::exciterSpreadNormalized(resonatorPanelPresetDefaults().exciterSpread);
    spread.size = 44;
    spread.fineEnabled = true;
    spread.showsValueReadout = true;
    // The sixth and last entry; `refreshChainEditor` walks the whole array without null checks, so
    // every entry has to be filled by the time it runs.
    envelopeKnob_[5] = new OrvaneKnob(std::move(spread), envelopeKnobs_);
    row->addWidget(envelopeKnob_[5], 0, Qt::AlignTop);
    row->addStretch(1);
    return envelopeKnobs_;
}

QWidget* ResonatorPanel::buildChainEditorFilterCard() {
    QVBoxLayout* column = nullptr;
    filterCard_ = chainCard(this, &column);
    filterCard_->setObjectName(QStringLiteral("qv-exciter-editor-filter"));
    // The layout is passed as a constant, so this section is built wide even though the contour
    // row above is built with the collapsed one.
    filter_ =
        new ExcitationFilterSection(core_, 44, inputs_.spreadsKnobs, ResonatorPanelLayout::wide, filterCard_);
    column->addWidget(filter_);
    return filterCard_;
}

QWidget* ResonatorPanel::buildChainEditorFooter() {
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("qv-exciter-editor-footer"));
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const QFont font = ovFont(10, OvWeight::semibold, OvFontDesign::monospaced);
    // Stretch 1 gives this label the spare width and pushes the Escape hint to the right edge. The
    // hint is only text: the key itself is caught by the cover's escape catcher.
    row->addWidget(new ResonatorShrinkingLabel(QStringLiteral("VIZ PAUSED WHILE EDITING"), font,
                                               OvTheme::inkFaint, 0.7, footer),
                   1, Qt::AlignVCenter);
    row->addSpacing(4);
    row->addWidget(
        new ResonatorShrinkingLabel(QStringLiteral("ESC CLOSES"), font, OvTheme::inkFaint, 0.7, footer), 0,
        Qt::AlignVCenter);
    return footer;
}

// Brings the built widgets in line with `core_`: texts, colours, knob positions and which parts
// are inert. It builds nothing, so a slot change must go through `buildChainEditorSlotArea` first.
void ResonatorPanel::refreshChainEditor() {
    // One check stands for the contour, knobs and filter too, since `buildChainEditorFace` makes
    // them in the same run. The filter comes after the envelope card there, so this must not be
    // called halfway through that build.
    if (!envelopeCard_) return;
    const bool inert = core_.exciterEnvelopeInert();
    envelopeStatus_->setText(inert ? QStringLiteral("IDLE") : QStringLiteral("ON"));
    QPalette palette = envelopeStatus_->palette();
    palette.setColor(QPalette::WindowText, ovColor(inert ? OvTheme::inkFaint : OvTheme::accent));
    envelopeStatus_->setPalette(palette);
    // Inert, the card's stages are not moot: there is nothing to be moot about.
    contour_->setMoot(!inert && core_.exciterEnvelopeStagesMoot());
    contour_->refresh();
    exciterInertCollapse(contour_, inert, qtext(exciterFrontEndArmingNote(true)));
    for (OrvaneKnob* k : envelopeKnob_) k->refresh();
    inertControl(envelopeKnobs_, inert);

    // The row, its fader and its readout are created together and cleared together, so testing the
    // row covers all three.
    if (mixRow_) {
        // With slot B not armed there is nothing to blend towards, so the whole row goes inert,
        // dot and readout included.
        inertControl(mixRow_, !core_.slotBIsArmed());
        mixFader_->refresh();
        mixReadout_->setText(qtext(chainEditorMixReadout(core_.state.exciterMixKnob)));
    }
    // Slot B's card is null while slot A stands alone.
    for (QWidget* card : {slotCardA_, slotCardB_}) {
        if (!card) continue;
        // The panel keeps no pointers to these knobs, so they are looked up among all descendants,
        // however deeply the builders nested them. Other widgets in the cards, such as the kind
        // picker, are passed over.
        for (QWidget* w : card->findChildren<QWidget*>())
            if (auto* k = dynamic_cast<OrvaneKnob*>(w)) k->refresh();
    }
    filter_->refresh();
    // Whether the filter is inert depends on the current model alone, separately from the
    // envelope's state above, so one card can be inert while the other is live.
    inertControl(filterCard_, excitationFilterInertOn(core_.state.model));
}

} // namespace MirelumeApp
