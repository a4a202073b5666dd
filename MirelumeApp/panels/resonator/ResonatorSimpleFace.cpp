// The resonator panel's simple face, the studio column's: six rows 6 apart — the header with the
// model picker and the gear sheet, the core knobs, the one-line exciter row (slot A's picker, or
// the chain badge once the chain is more than a bare slot A, then EDIT), slot A's shaping with
// STEREO, a divider, and the voices with the motor. While the chain editor is open the exciter
// rows are disabled and drawn at half strength, and EDIT reads "EDITING".
#include "panels/resonator/ResonatorPanel.h"

#include "panels/shared/InertTreatments.h"
#include "panels/resonator/ResonatorFaceWidgets.h"
#include "panels/resonator/ResonatorPlayRows.h"

#include "kit/ExciterChainBadge.h"
#include "kit/KitFonts.h"
#include "kit/OrvaneKnob.h"
#include "kit/OrvaneMenuPicker.h"
#include "model/OvTheme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace MirelumeApp {

namespace {

constexpr double kEditingOpacity = 0.5;
constexpr int kExciterRowHeight = 26;

} // namespace

void ResonatorPanel::buildSimpleFace(QVBoxLayout* column) {
    column->addWidget(buildHeader(true));
    column->addWidget(buildCoreKnobs(this));
    column->addWidget(buildSimpleExciterRow());

    shapingRow_ = new QWidget(this);
    shapingRow_->setObjectName(QStringLiteral("qv-resonator-shaping-row"));
    auto* shaping = new QHBoxLayout(shapingRow_);
    shaping->setContentsMargins(0, 0, 0, 0);
    shaping->setSpacing(8);
    shaping->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    stereo_ = members_.stereoKnob(44, true, shapingRow_);
    shaping->addWidget(stereo_, 0, Qt::AlignTop);
    shaping->addStretch(1);
    column->addWidget(shapingRow_);
    buildSimpleShapingRow();

    column->addWidget(new ResonatorDivider(this));

    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("qv-resonator-simple-footer"));
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    auto* voices = new QHBoxLayout;
    voices->setSpacing(8);
    voicesRow_ = new ResonatorVoicesRow(core_, buildVoiceMeter(), footer);
    voices->addWidget(voicesRow_, 0, Qt::AlignVCenter);
    row->addLayout(voices);
    row->addStretch(1);
    motor_ = members_.motorChip(true, 44, footer);
    row->addWidget(motor_, 0, Qt::AlignVCenter);
    column->addWidget(footer);
}

QWidget* ResonatorPanel::buildSimpleExciterRow() {
    exciterRow_ = new QWidget(this);
    exciterRow_->setObjectName(QStringLiteral("qv-resonator-exciter-row"));
    exciterRow_->setFixedHeight(kExciterRowHeight);
    exciterRowLayout_ = new QHBoxLayout(exciterRow_);
    exciterRowLayout_->setContentsMargins(0, 0, 0, 0);
    exciterRowLayout_->setSpacing(6);
    exciterRowLayout_->addWidget(new ResonatorAccentBar(exciterRow_), 0, Qt::AlignVCenter);
    QFont font = ovFont(10, OvWeight::semibold, OvFontDesign::monospaced);
    setTracking(font, 0.2);
    QLabel* title = resonatorText(QStringLiteral("EXCITER"), font, OvTheme::inkDim, exciterRow_);
    title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    exciterRowLayout_->addWidget(title, 0, Qt::AlignVCenter);
    // The picker or the badge goes in at index 2 (see refreshSimpleFace).
    exciterRowLayout_->addSpacing(4);
    exciterRowLayout_->addStretch(1);

    edit_ = new ResonatorChainButton(QStringLiteral("EDIT"), false, 7, exciterRow_);
    edit_->setGlyph(QStringLiteral("\u22EF"));
    edit_->setObjectName(QStringLiteral("qv-exciter-edit"));
    edit_->setToolTip(QStringLiteral("Open the exciter chain editor"));
    QObject::connect(edit_, &QAbstractButton::clicked, this, [this] {
        // The host may hand us new inputs from inside the action: hold it while it runs.
        const auto edit = inputs_.onEditExciter;
        if (edit) edit();
    });
    exciterRowLayout_->addWidget(edit_, 0, Qt::AlignVCenter);
    return exciterRow_;
}

void ResonatorPanel::buildSimpleShapingRow() {
    if (!shapingRow_) return;
    // While slot A's regime stays (model, stored mode and kind, the sung voice), the knobs stay
    // and are only re-read.
    const SimpleRowKey key = simpleRowKey();
    if (shapingRows_ && key == shapingKey_) return;
    shapingKey_ = key;
    // Slot A's knobs change with its kind, the sung voice and the model: built anew each time.
    // The old rows leave the tree at once and are deleted once the event that asked is through.
    QWidget* rows = members_.slotAShapingRows(44, inputs_.showLevel, core_.state.model, shapingRow_);
    auto* layout = static_cast<QHBoxLayout*>(shapingRow_->layout());
    if (shapingRows_) {
        delete layout->replaceWidget(shapingRows_, rows);
        shapingRows_->hide();
        shapingRows_->deleteLater();
    } else {
        layout->insertWidget(0, rows, 0, Qt::AlignTop);
    }
    shapingRows_ = rows;
    shapingRows_->show();
}

ResonatorPanel::SimpleRowKey ResonatorPanel::simpleRowKey() const {
    const ResonatorPanelViewState& st = core_.state;
    return {st.model, st.exciter, st.exciterSlotA, st.exciterSlotB, core_.vocalSynthActive()};
}

void ResonatorPanel::refreshSimpleFace() {
    if (!exciterRow_) return;
    // Picker or badge, chosen afresh from the summary every time.
    const ExciterChainSummary summary = core_.chainSummary();
    const auto action = [this] {
        const auto edit = inputs_.onEditExciter;
        if (edit) edit();
    };
    QWidget* old = badge_ ? static_cast<QWidget*>(badge_) : static_cast<QWidget*>(exciterPicker_);
    QWidget* next = nullptr;
    if (simpleExciterRowShowsBadge(summary)) {
        if (badge_) {
            badge_->setSummary(summary);
        } else {
            badge_ = new ExciterChainBadge(summary, action, exciterRow_);
            badge_->setObjectName(QStringLiteral("qv-exciter-badge"));
            next = badge_;
        }
        exciterPicker_ = nullptr;
    } else if (exciterPicker_ && simpleRowKey() == pickerKey_) {
        // The same rows: the picker only re-reads its selection.
        exciterPicker_->refresh();
    } else {
        // The picker's rows follow the slots and the model: a new one in the old one's place (the
        // old one may be running the choice that asked for this refresh).
        pickerKey_ = simpleRowKey();
        exciterPicker_ = members_.exciterKindPicker(ExciterSlotFocus::a, core_.state.model, exciterRow_);
        exciterPicker_->setObjectName(QStringLiteral("qv-exciter-picker"));
        next = exciterPicker_;
        badge_ = nullptr;
    }
    if (next) {
        if (old) {
            delete exciterRowLayout_->replaceWidget(old, next);
            old->hide();
            old->deleteLater();
        } else {
            exciterRowLayout_->insertWidget(2, next, 0, Qt::AlignVCenter);
        }
        next->show();
    }

    const bool editing = inputs_.isExciterEditing;
    edit_->setTitle(editing ? QStringLiteral("EDITING") : QStringLiteral("EDIT"));
    edit_->setFilled(editing);
    for (QWidget* row : {exciterRow_, shapingRow_}) disabledControl(row, editing, kEditingOpacity);

    for (QWidget* w : shapingRows_->findChildren<QWidget*>())
        if (auto* k = dynamic_cast<OrvaneKnob*>(w)) k->refresh();
    stereo_->refresh();
    motor_->refresh();
}

} // namespace MirelumeApp
