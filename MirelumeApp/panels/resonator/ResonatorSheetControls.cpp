// The resonator panel's gear sheet: five titled groups of the settings that rarely change. Each
// control reads and writes the panel's model; the sheet is built anew each time it opens, so it
// shows the model as it is then.
#include "panels/resonator/ResonatorPanel.h"

#include "kit/DrivenIndicators.h"
#include "kit/KitFonts.h"
#include "kit/OrvaneKnob.h"
#include "kit/OrvaneMenuPicker.h"
#include "kit/OrvaneNumericField.h"
#include "kit/OrvaneSelector.h"
#include "kit/OvColor.h"
#include "kit/model/ExciterContour.h"
#include "model/OvTheme.h"
#include "panels/shared/InertTreatments.h"
#include "panels/resonator/ResonatorFaceWidgets.h"

#include "OrvaneKit/KnobCurves.h"
#include "panels/resonator/ResonatorText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace MirelumeApp {

namespace {

using Stage = ExciterContourStage;

// The palette is copied and only its text colour replaced, so the label keeps the other roles as
// they were.
QLabel* sheetText(const QString& text, const QFont& font, OvRgb colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ovColor(colour));
    label->setPalette(palette);
    return label;
}

// These texts also name the fields: `makeSheetControl` lowers their case, so "SUS" gives
// `qv-sheet-sus`. Changing a label changes the object name with it.
const char* stageFieldLabel(Stage stage) {
    switch (stage) {
        case Stage::delay:
            return "DELAY";
        case Stage::attack:
            return "ATTACK";
        case Stage::decay:
            return "DECAY";
        case Stage::sustain:
            return "SUS";
        case Stage::release:
            break;
    }
    return "RELEASE";
}

const char* groupTitle(ExciterSheetGroup group) {
    switch (group) {
        case ExciterSheetGroup::contourFine:
            return "CONTOUR-FINE";
        case ExciterSheetGroup::filterSetup:
            return "FILTER-SETUP";
        case ExciterSheetGroup::motor:
            return "MOTOR";
        case ExciterSheetGroup::voicing:
            return "VOICING";
        case ExciterSheetGroup::diagnostic:
            break;
    }
    return "DIAGNOSTIC";
}

// The controls of each group, in the sheet's order.
std::vector<ExciterPanelControl> groupControls(ExciterSheetGroup group) {
    using C = ExciterPanelControl;
    // The order here is the order on the sheet. Being listed does not promise a row:
    // `makeSheetControl` may return null for SCALE or VOICING, and the sheet then skips it.
    switch (group) {
        case ExciterSheetGroup::contourFine:
            return {C::spread,       C::contourDelay,   C::contourAttack,
                    C::contourDecay, C::contourSustain, C::contourRelease};
        case ExciterSheetGroup::filterSetup:
            return {C::filterMode, C::filterKeyTrack};
        case ExciterSheetGroup::motor:
            return {C::motorDepth};
        case ExciterSheetGroup::voicing:
            return {C::scale, C::voicing};
        case ExciterSheetGroup::diagnostic:
            break;
    }
    // One entry stands for the whole group, since `makeDiagnosticRows` builds both the DRY PARITY
    // and the TAME row for it.
    return {C::dryParity};
}

} // namespace

// The picker holds no chord of its own: it reads `core_.state.chord` and hands a choice to
// `chooseChord`. Its closures capture the panel, so the control must not be used after the panel
// is gone.
QWidget* ResonatorPanel::makeChordControl(QWidget* parent) {
    auto* control = new QWidget(parent);
    auto* row = new QHBoxLayout(control);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(sheetText(QStringLiteral("Scale"), ovFont(11, OvWeight::regular, OvFontDesign::monospaced),
                             OvTheme::inkDim, control));
    std::vector<MenuPickerRow> rows;
    for (const SlotPickerRow<std::int64_t>& r : chordPickerRows())
        rows.push_back({qtext(r.text), r.tag, true});
    auto* picker = new OrvaneMenuPicker(
        QStringLiteral("Scale"), std::move(rows),
        {[this] { return core_.state.chord; }, [this](std::int64_t raw) { core_.chooseChord(raw); }},
        control);
    picker->setObjectName(QStringLiteral("qv-sheet-scale"));
    row->addWidget(picker);
    row->addStretch(1);
    return control;
}

QWidget* ResonatorPanel::makeVoicingControl(QWidget* parent) {
    std::vector<OrvaneOption<std::int64_t>> options;
    // The option's value is its index in `kChordTableNames`, and that index is what
    // `chooseChordTable` receives. Reordering the names would make the same stored number select a
    // different name.
    for (std::size_t i = 0; i < kChordTableNames.size(); ++i)
        options.push_back({kChordTableNames[i], static_cast<std::int64_t>(i)});
    auto* voicing =
        new OrvaneSelector(QStringLiteral("VOICING"),
                           OvBinding<std::int64_t>{[this] { return core_.state.chordTable; },
                                                   [this](std::int64_t t) { core_.chooseChordTable(t); }},
                           std::move(options), ovColor(OvTheme::accent), false, false, parent);
    voicing->setObjectName(QStringLiteral("qv-sheet-voicing"));
    return voicing;
}

// Walks the groups in `kExciterSheetGroups` order and fills one titled block for each from
// `groupControls`. Nothing built here is kept in a member; the widgets belong to `parent` through
// Qt. Which rows exist and which are inert is settled during this call, from the model selected at
// that moment.
QWidget* ResonatorPanel::makeAdvancedControls(ResonatorPanelLayout layout, QWidget* parent) {
    auto* sheet = new QWidget(parent);
    sheet->setObjectName(QStringLiteral("qv-resonator-advanced"));
    auto* groups = new QVBoxLayout(sheet);
    groups->setContentsMargins(0, 0, 0, 0);
    groups->setSpacing(14);
    groups->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    for (ExciterSheetGroup group : kExciterSheetGroups) {
        // A group without controls (VOICING on the models without chords) is no block at all.
        if (group == ExciterSheetGroup::voicing && !sheetShowsVoicingGroup(core_.state.model)) continue;
        auto* block = new QWidget(sheet);
        // The name ends in the group's enum value, so reordering `ExciterSheetGroup` renames the
        // blocks.
        block->setObjectName(QStringLiteral("qv-sheet-group-") + QString::number(static_cast<int>(group)));
        auto* column = new QVBoxLayout(block);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        QFont titleFont = ovFont(9, OvWeight::bold, OvFontDesign::monospaced);
        setTracking(titleFont, 0.6);
        QLabel* title =
            sheetText(QString::fromLatin1(groupTitle(group)), titleFont,
                      group == ExciterSheetGroup::diagnostic ? OvTheme::inkFaint : OvTheme::inkDim, block);
        title->setObjectName(QStringLiteral("qv-sheet-group-title"));
        column->addWidget(title);
        for (ExciterPanelControl control : groupControls(group)) {
            QWidget* w = makeSheetControl(control, layout, block);
            // A control the model does not use leaves neither a gap nor a placeholder, so VOICING
            // can show its title over just one of its two rows.
            if (!w) continue;
            // The spread knob keeps its own width; the other controls take the column's.
            if (control == ExciterPanelControl::spread)
                column->addWidget(w, 0, Qt::AlignLeft);
            else
                column->addWidget(w);
        }
        groups->addWidget(block);
    }
    return sheet;
}

// Wires one control to the core through closures that fetch the value when asked, so no control is
// tied to a copy taken here. The two flags below are different: they are read once, and the inert
// look they give lasts as long as the control does. Null means there is nothing to place, and the
// caller must test for it.
QWidget* ResonatorPanel::makeSheetControl(ExciterPanelControl control, ResonatorPanelLayout,
                                          QWidget* parent) {
    // Every caller passes the collapsed layout; the controls look the same in both.
    const std::int64_t model = core_.state.model;
    const bool noFrontEnd = core_.hasNoExciterFrontEnd();
    const bool filterInert = excitationFilterInertOn(model);
    switch (control) {
        case ExciterPanelControl::spread: {
            KnobInputs k;
            k.label = "SPREAD";
            k.value = [this] { return core_.state.exciterSpreadKnob; };
            // Storing and committing are separate steps: this one only moves the knob's value in
            // the panel's state, while `onChange` below passes the edit to `commitSpread`.
            k.setValue = [this](float v) { core_.state.exciterSpreadKnob = v; };
            k.onChange = [this](float v) { core_.commitSpread(v); };
            k.format = [](float v) { return exciterSpreadReadout(v); };
            // The preset's spread is converted first, because the knob's default must be on the
            // same normalised scale as `exciterSpreadKnob`.
            k.defaultValue = OrvaneKit::exciterSpreadNormalized(resonatorPanelPresetDefaults().exciterSpread);
            k.size = 44;
            k.fineEnabled = true;
            auto* spread = new OrvaneKnob(std::move(k), parent);
            spread->setObjectName(QStringLiteral("qv-sheet-spread"));
            inertControl(spread, noFrontEnd);
            return spread;
        }
        case ExciterPanelControl::contourDelay:
        case ExciterPanelControl::contourAttack:
        case ExciterPanelControl::contourDecay:
        case ExciterPanelControl::contourSustain:
        case ExciterPanelControl::contourRelease: {
            // The stage is found by distance from `contourDelay`, so the five contour controls and
            // the `Stage` values must be consecutive and in the same order. For instance,
            // `contourSustain` lies 3 after `contourDelay` and so becomes stage 3, which has to be
            // sustain. Adding a value among them in only one enum would tie fields to the wrong
            // stages.
            const auto stage = static_cast<Stage>(static_cast<int>(control) -
                                                  static_cast<int>(ExciterPanelControl::contourDelay));
            const ExciterEnvelopeStage envelope = envelopeStageOf(stage);
            const ExciterDisplayRange range = displayRange(stage);
            // Sustain is a level shown in percent; the other four stages are times in
            // milliseconds.
            const bool level = stage == Stage::sustain;
            OvBinding<float> knob{[this, envelope] { return core_.exciterKnob(envelope); },
                                  [this, envelope](float n) { core_.setExciterKnob(envelope, n); }};
            OrvaneNumericField::Conversion toN, fromN;
            // Only the time stages are given conversions, which map milliseconds to the normalised
            // position and back along the stage's own curve. For sustain both stay empty.
            if (!level) {
                toN = [stage](float v) { return exciterContourNormalized(stage, v); };
                fromN = [stage](float n) { return exciterContourDisplayValue(stage, n); };
            }
            // The core works in normalised positions and the field in display units, so the
            // binding made here translates between them. The commit closure gets the normalised
            // value, not milliseconds or percent. It commits before `refreshControls`, because the
            // refresh re-reads the core and would otherwise show the old contour.
            auto* field = new OrvaneNumericField(
                QString::fromLatin1(stageFieldLabel(stage)),
                exciterContourDisplayBinding(stage, std::move(knob),
                                             [this, envelope](float n) {
                                                 core_.commitExciterContour(envelope, n);
                                                 refreshControls();
                                             }),
                range.lower, range.upper, level ? 1.0f : 10.0f,
                level ? QStringLiteral("%") : QStringLiteral("ms"), std::move(toN), std::move(fromN), parent);
            field->setObjectName(QStringLiteral("qv-sheet-") +
                                 QString::fromLatin1(stageFieldLabel(stage)).toLower());
            // Delay is left out of the moot test. When every playing exciter is one-shot, ATTACK,
            // DECAY, SUS and RELEASE go inert, while DELAY stays editable unless the model has no
            // exciter front end.
            const bool stageMoot = stage != Stage::delay && core_.exciterEnvelopeStagesMoot();
            inertControl(field, noFrontEnd || stageMoot);
            if (stageMoot) field->setToolTip(QString::fromLatin1(kMootStageHelp));
            return field;
        }
        case ExciterPanelControl::filterMode:
            return makeFilterModeControl(parent, filterInert);
        case ExciterPanelControl::filterKeyTrack: {
            // The state holds a fraction and the field shows percent, so 0.35 reads as 35. The
            // other way there is no division here: typing 40 hands 40 to `typeKeyTrack`, not 0.4.
            auto* keyTrack = new OrvaneNumericField(
                QStringLiteral("KEY TRACK"),
                OvBinding<float>{[this] { return core_.state.excitationKeyTrackKnob * 100.0f; },
                                 [this](float v) { core_.typeKeyTrack(v); }},
                0.0f, 100.0f, 5.0f, QStringLiteral("%"), {}, {}, parent);
            keyTrack->setObjectName(QStringLiteral("qv-sheet-key-track"));
            // Host writes take `followKeyTrack`, which gets the fraction, and not `typeKeyTrack`,
            // which gets percent. The field is refreshed last because its getter reads the core.
            new HostParamFollowerAttachment(
                keyTrack, OrvaneKit::OrvaneParamAddress::excitationKeyTrack,
                [this] { return core_.state.excitationKeyTrackKnob; },
                [this, keyTrack](float v) {
                    core_.followKeyTrack(v);
                    keyTrack->refresh();
                });
            // Either reason is enough: the model's filter has no effect, or the core reports that
            // the cutoff is following.
            inertControl(keyTrack, filterInert || core_.cutoffFollowing());
            return keyTrack;
        }
        case ExciterPanelControl::motorDepth: {
            // Uses the same percent scale as KEY TRACK, with 0.5 in the state shown as 50. Neither
            // inert flag applies to this field.
            auto* depth = new OrvaneNumericField(
                QStringLiteral("DEPTH"),
                OvBinding<float>{[this] { return core_.state.motorDepthKnob * 100.0f; },
                                 [this](float v) { core_.typeMotorDepth(v); }},
                0.0f, 100.0f, 1.0f, QStringLiteral("%"), {}, {}, parent);
            depth->setObjectName(QStringLiteral("qv-sheet-depth"));
            return depth;
        }
        case ExciterPanelControl::scale:
            return sheetShowsScale(model) ? makeChordControl(parent) : nullptr;
        case ExciterPanelControl::voicing:
            return sheetShowsVoicingSelector(model) ? makeVoicingControl(parent) : nullptr;
        case ExciterPanelControl::dryParity:
            return makeDiagnosticRows(parent);
        default:
            break;
    }
    return nullptr;
}

// The filter type is a continuous value, but the selector has only three segments.
// `filterModeSegment` gives the segment's index, or a negative number when the value sits between
// two, and the label then names the type. Presses and host writes both change the core first and
// then bring the label and the rest of the panel up to date from it.
QWidget* ResonatorPanel::makeFilterModeControl(QWidget* parent, bool inert) {
    auto* modeBox = new QWidget(parent);
    modeBox->setObjectName(QStringLiteral("qv-sheet-mode"));
    auto* modeColumn = new QVBoxLayout(modeBox);
    modeColumn->setContentsMargins(0, 0, 0, 0);
    modeColumn->setSpacing(4);
    // The type's name under the selector while it sits between two segments.
    QLabel* between = sheetText(QString(), ovFont(9, OvWeight::regular, OvFontDesign::monospaced),
                                OvTheme::inkFaint, modeBox);
    between->setObjectName(QStringLiteral("qv-sheet-mode-label"));
    // Emptied and hidden when a segment matches, so the layout keeps no space for the label. The
    // closures below each hold a copy of this one, which stays valid because the label and the
    // selector share `modeBox` as parent.
    auto showBetween = [this, between] {
        const bool none = filterModeSegment(core_.state.excitationModeKnob) < 0;
        between->setText(none ? qtext(ResonatorPanelModel::modeLabel(core_.state.excitationModeKnob))
                              : QString());
        between->setVisible(none);
    };
    auto* selector = new OrvaneSelector(
        QStringLiteral("MODE"),
        OvBinding<int>{[this] { return filterModeSegment(core_.state.excitationModeKnob); },
                       [this, showBetween](int k) {
                           // The choice has to reach the core first, since both calls after it
                           // read `excitationModeKnob`.
                           core_.chooseFilterMode(k);
                           showBetween();
                           refreshControls();
                       }},
        std::vector<OrvaneOption<int>>{{"LP", 0}, {"BP", 1}, {"HP", 2}}, ovColor(OvTheme::accent), true,
        false, modeBox);
    selector->setObjectName(QStringLiteral("qv-sheet-mode-selector"));
    // A host can move the type to any point, including one between segments, so the label is
    // worked out again on each write. The strip is repainted by hand because the value changed in
    // the core and not through the selector.
    new HostParamFollowerAttachment(
        selector, OrvaneKit::OrvaneParamAddress::excitationMode,
        [this] { return core_.state.excitationModeKnob; },
        [this, selector, showBetween](float v) {
            core_.followFilterMode(v);
            showBetween();
            selector->strip()->update();
            refreshControls();
        });
    modeColumn->addWidget(selector);
    modeColumn->addWidget(between);
    // Sets the label for the value the sheet opens with, which may already lie between two
    // segments.
    showBetween();
    // Applied to the box, so that the selector and the label under it are treated as one.
    inertControl(modeBox, inert);
    return modeBox;
}

QWidget* ResonatorPanel::makeDiagnosticRows(QWidget* parent) {
    auto* rows = new QWidget(parent);
    rows->setObjectName(QStringLiteral("qv-sheet-diagnostic"));
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const QFont rowFont = ovFont(10, OvWeight::regular, OvFontDesign::monospaced);
    auto* dry = new QHBoxLayout;
    dry->addWidget(sheetText(QStringLiteral("DRY PARITY"), rowFont, OvTheme::inkFaint, rows));
    dry->addStretch(1);
    dry->addWidget(makeDryToggle(rows));
    column->addLayout(dry);
    auto* tame = new QHBoxLayout;
    tame->setSpacing(4);
    tame->addWidget(sheetText(QStringLiteral("TAME"), rowFont, OvTheme::inkFaint, rows));
    tame->addStretch(1);
    // The chip is given its starting state as a plain bool, so a later change in the core does not
    // reach it by itself; the connections below bring it up to date after a press.
    ResonatorToggleChip* mb = makeTamerChip(
        QStringLiteral("MB"), core_.tameMultibandOn(), [this](bool on) { core_.setTameMultiband(on); }, rows);
    ResonatorToggleChip* spec = makeTamerChip(
        QStringLiteral("SPEC"), core_.tameSpectralOn(), [this](bool on) { core_.setTameSpectral(on); }, rows);
    // The chips keep no state: each press re-reads the patch.
    for (ResonatorToggleChip* chip : {mb, spec}) {
        // Either press re-reads both chips, so the pair shows what the core holds even if setting
        // one tamer affects the other. Both chips are children of `rows`, so each pointer stays
        // good while the other chip can still be pressed.
        QObject::connect(chip, &QAbstractButton::clicked, chip, [this, mb, spec] {
            mb->setOn(core_.tameMultibandOn());
            spec->setOn(core_.tameSpectralOn());
        });
    }
    mb->setObjectName(QStringLiteral("qv-sheet-tame-mb"));
    spec->setObjectName(QStringLiteral("qv-sheet-tame-spec"));
    tame->addWidget(mb);
    tame->addWidget(spec);
    column->addLayout(tame);
    return rows;
}

} // namespace MirelumeApp
