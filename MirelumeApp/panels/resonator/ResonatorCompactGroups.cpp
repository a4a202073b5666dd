// The resonator panel's automatic face, the compact layout's: the header, the resonator group
// (model picker, core knobs) and the exciter group (the collapsed deck, the contour row, the
// performance row), side by side when the compact arm may split and the panel is 600 points wide
// or more, else stacked; then the footer with the voices. STEREO and MOTOR end the deck when the
// groups stand side by side and the performance row when they are stacked.
#include "panels/resonator/ResonatorPanel.h"

#include "panels/shared/InertTreatments.h"
#include "panels/resonator/ResonatorFaceWidgets.h"
#include "panels/resonator/ResonatorPlayRows.h"

#include "kit/OrvaneMenuPicker.h"
#include "panels/resonator/ResonatorText.h"

#include <QMenu>

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace MirelumeApp {

namespace {

constexpr double kSplitWidth = 600;

} // namespace

void ResonatorPanel::buildAutomaticFace(QVBoxLayout* column) {
    column->addWidget(buildHeader(false));
    middle_ = new QWidget(this);
    middle_->setObjectName(QStringLiteral("qv-resonator-compact-groups"));
    auto* holder = new QVBoxLayout(middle_);
    holder->setContentsMargins(0, 0, 0, 0);
    column->addWidget(middle_);
    footer_ = new ResonatorDesktopFooter(core_, buildVoiceMeter(), this);
    voicesRow_ = footer_->voicesRow();
    column->addWidget(footer_);
    buildCompactGroups();
}

bool ResonatorPanel::wantsCompactSplit() const {
    return inputs_.splitsCompactArm && panelWidth() >= kSplitWidth;
}

void ResonatorPanel::buildCompactGroups() {
    if (!middle_) return;
    split_ = wantsCompactSplit();
    // The groups are built anew for the other arrangement; the old ones leave the tree at once.
    if (QLayoutItem* item = middle_->layout()->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    knobs_.fill(nullptr);
    modelPicker_ = nullptr;
    coreKnobs_ = nullptr;
    contour_ = nullptr;
    deck_ = nullptr;
    performance_ = nullptr;

    auto* content = new QWidget(middle_);
    const int spacing = 10; // the face's own stack spacing
    if (split_) {
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        resonatorGroup_ = buildCompactResonatorGroup(content);
        exciterGroup_ = buildCompactExciterGroup(true, content);
        row->addWidget(resonatorGroup_, 1, Qt::AlignTop);
        row->addWidget(exciterGroup_, 1, Qt::AlignTop);
    } else {
        auto* stack = new QVBoxLayout(content);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(spacing);
        resonatorGroup_ = buildCompactResonatorGroup(content);
        exciterGroup_ = buildCompactExciterGroup(false, content);
        stack->addWidget(resonatorGroup_);
        stack->addWidget(exciterGroup_);
    }
    middle_->layout()->addWidget(content);
    content->show();
    refreshControls();
}

QWidget* ResonatorPanel::buildCompactResonatorGroup(QWidget* parent) {
    auto* group = new QWidget(parent);
    group->setObjectName(QStringLiteral("qv-resonator-compact-resonator"));
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* pickerRow = new QHBoxLayout;
    pickerRow->setSpacing(8);
    pickerRow->addWidget(buildModelPicker(group), 0, Qt::AlignTop);
    pickerRow->addStretch(1);
    column->addLayout(pickerRow);
    column->addWidget(buildCoreKnobs(group));
    return group;
}

QWidget* ResonatorPanel::buildCompactExciterGroup(bool split, QWidget* parent) {
    auto* group = new QWidget(parent);
    group->setObjectName(QStringLiteral("qv-resonator-compact-exciter"));
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    deck_ = new ResonatorExciterDeck(members_, core_, split, group);
    column->addWidget(deck_);
    contour_ =
        makeExciterContourRow(ResonatorPanelLayout::collapsed, core_.exciterEnvelopeStagesMoot(), group);
    column->addWidget(contour_);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    performance_ =
        new ResonatorPerformanceRow(members_, core_, !split, inputs_.showLevel, inputs_.spreadsKnobs, group);
    row->addWidget(performance_, 1, Qt::AlignTop);
    column->addLayout(row);
    return group;
}

void ResonatorPanel::refreshCompactGroups() {
    if (!contour_) return;
    // The compact group keeps the real moot flag, even while the envelope is inert.
    const bool moot = core_.exciterEnvelopeStagesMoot();
    contour_->setMoot(moot);
    contour_->setToolTip(moot ? QString::fromLatin1(kMootStageHelp) : QString());
    contour_->refresh();
    exciterInertCollapse(contour_, core_.exciterEnvelopeInert(), qtext(exciterFrontEndArmingNote(true)));
}

} // namespace MirelumeApp
