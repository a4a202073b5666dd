#pragma once
// The resonator panel: the card that edits the resonator and its exciter chain, embedded by the
// studio layout (face `simple`), the compact layout (face `automatic`) and the exciter editor
// cover (face `chainEditor`, with its done action). Its plain model (`ResonatorPanelCore`) holds
// the values and the edits; this widget lays out the frame (a column on the dark card, no card in
// the chain editor), measures its width, re-reads the patch when first shown and on every new
// load or reseed token, and draws one of three faces: the studio column's simple face (header with
// the model picker, core knobs, the one-line exciter row with EDIT, slot A's shaping with STEREO,
// voices and motor), the cover's chain editor (both slots with their blend, the envelope card, the
// filter card, RESET and DONE) and the compact layout's automatic face (the resonator and exciter
// groups, stacked or side by side).
#include "kit/ExciterContourGraphic.h"
#include "kit/model/ExciterContour.h"
#include "kit/model/KitAnimation.h"
#include "panels/resonator/ResonatorExciterDeck.h"
#include "panels/resonator/model/ResonatorPanelState.h"

#include "foundation/MainQueue.h"

#include <QAbstractButton>
#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class QHBoxLayout;
class QVBoxLayout;

namespace MirelumeApp {

class ExciterChainBadge;
class GearSheet;
class ResonatorChainButton;
class ResonatorDesktopFooter;
class ResonatorVoicesRow;
class OrvaneKnob;
class OrvaneMenuPicker;

// The DRY toggle's and the tamer chips' look: a small rounded label, accent-filled when on.
class ResonatorToggleChip final : public QAbstractButton {
public:
    ResonatorToggleChip(const QString& title, bool on, QWidget* parent = nullptr);
    bool isOn() const { return on_; }
    void setOn(bool on);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr qreal kPadX = 7;
    static constexpr qreal kPadY = 3;
    static constexpr qreal kRadius = 4;
    static constexpr qreal kBorder = 0.8;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool on_ = false;
};

// The live voice count: one dot per voice of the polyphony (one to four), lit up to the number
// of voices sounding, read from the engine every 0.1 s while shown.
class ResonatorVoiceMeter final : public QWidget {
public:
    ResonatorVoiceMeter(std::function<std::int64_t()> activeVoices, std::function<std::int64_t()> polyphony,
                        QWidget* parent = nullptr);

    int dotCount() const;
    // The voices lit at the last reading.
    std::int64_t active() const { return active_; }
    // The eased count the dots show now (equal to `active` once the ease is over).
    double shownActive() const { return shown_; }
    // One reading, as the timer makes it.
    void tick();
    // The dots change with the polyphony.
    void polyphonyChanged();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr qreal kDot = 7;
    static constexpr qreal kSpacing = 3;
    static constexpr qreal kGlow = 3; // room around the dots for a lit dot's glow
    static constexpr double kInterval = 0.1;
    static constexpr double kEase = 0.08;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<std::int64_t()> activeVoices_;
    std::function<std::int64_t()> polyphony_;
    std::int64_t active_ = 0;
    double shown_ = 0;
    foundation::Timer timer_;
    KitAnimator animator_;
};

class ResonatorPanel final : public QWidget {
public:
    explicit ResonatorPanel(ResonatorPanelInputs inputs, QWidget* parent = nullptr);
    ~ResonatorPanel() override;

    const ResonatorPanelInputs& inputs() const { return inputs_; }
    // New inputs; a changed load or reseed token re-reads the patch. The face stays the one the
    // panel was made with.
    void setInputs(ResonatorPanelInputs inputs);

    const ResonatorPanelCore& core() const { return core_; }
    const ResonatorPanelViewState& state() const { return core_.state; }
    // How many times the panel re-read the patch.
    int rereads() const { return rereads_; }
    // The width the panel lays out for: the allotted width when the enclosing layout gives one,
    // else the measured one.
    double panelWidth() const;
    ResonatorPanelLayout layoutKind() const { return resonatorPanelLayout(inputs_); }
    // The automatic face shows its two groups side by side (the compact arm split, 600 points or
    // more); always false in the other faces.
    bool compactGroupsSplit() const { return split_; }

    // ---- shared by the faces (null where a face has none) ----
    QWidget* header() const { return header_; }
    GearSheet* gearSheet() const { return gear_; }
    OrvaneMenuPicker* modelPicker() const { return modelPicker_; }
    QWidget* coreKnobs() const { return coreKnobs_; }
    OrvaneKnob* knob(ResonatorCoreKnob which) const { return knobs_[static_cast<std::size_t>(which)]; }
    ResonatorVoiceMeter* voiceMeter() const { return voiceMeter_; }
    ResonatorVoicesRow* voicesRow() const { return voicesRow_; }
    // The exciter contour row: the chain editor's envelope card and the automatic face's exciter
    // group (null in the simple face).
    ExciterContourGraphic* contour() const { return contour_; }
    // The envelope stages have no effect: every playing exciter is one-shot.
    bool envelopeMoot() const { return core_.exciterEnvelopeStagesMoot(); }
    ResonatorExciterMembers& exciterMembers() { return members_; }

    // ---- the simple face ----
    QWidget* exciterRow() const { return exciterRow_; }
    // What the exciter row shows: slot A's picker or the chain badge (the other is null).
    OrvaneMenuPicker* exciterPicker() const { return exciterPicker_; }
    ExciterChainBadge* chainBadge() const { return badge_; }
    ResonatorChainButton* editButton() const { return edit_; }
    QWidget* shapingRow() const { return shapingRow_; }
    OrvaneKnob* stereoKnob() const { return stereo_; }
    OrvaneKnob* motorKnob() const { return motor_; }

    // ---- the chain editor ----
    ResonatorChainButton* resetButton() const { return reset_; }
    ResonatorChainButton* doneButton() const { return done_; }
    QWidget* slotCard(ExciterSlotFocus slot) const {
        return slot == ExciterSlotFocus::a ? slotCardA_ : slotCardB_;
    }
    QWidget* mixRow() const { return mixRow_; }
    ExciterMixFader* mixFader() const { return mixFader_; }
    QLabel* mixReadout() const { return mixReadout_; }
    QWidget* envelopeCard() const { return envelopeCard_; }
    QLabel* envelopeStatus() const { return envelopeStatus_; }
    QWidget* envelopeKnobRow() const { return envelopeKnobs_; }
    // DELAY, ATTACK, DECAY, SUS, RELEASE, SPREAD.
    OrvaneKnob* envelopeKnob(int index) const { return envelopeKnob_[static_cast<std::size_t>(index)]; }
    QWidget* filterCard() const { return filterCard_; }
    ExcitationFilterSection* filterSection() const { return filter_; }

    // ---- the automatic face ----
    ResonatorExciterDeck* deck() const { return deck_; }
    ResonatorPerformanceRow* performanceRow() const { return performance_; }
    ResonatorDesktopFooter* footer() const { return footer_; }
    // The two groups' containers (each other's siblings when split).
    QWidget* compactResonatorGroup() const { return resonatorGroup_; }
    QWidget* compactExciterGroup() const { return exciterGroup_; }

    // ---- members the faces and the sheet place ----
    ResonatorToggleChip* makeDryToggle(QWidget* parent);
    static ResonatorToggleChip* makeTamerChip(const QString& title, bool on, std::function<void(bool)> set,
                                              QWidget* parent);
    static QWidget* makeSectionHeader(const QString& title, QWidget* trailing, QWidget* parent);
    // The gear sheet's content: the five groups of advanced controls (contour fine-tuning, filter
    // setup, motor depth, voicing, diagnostics), built anew from the model each time.
    QWidget* makeAdvancedControls(ResonatorPanelLayout layout, QWidget* parent);
    QWidget* makeAdvancedControls(QWidget* parent) { return makeAdvancedControls(layoutKind(), parent); }
    // One control of the sheet, or null for a control the sheet does not draw.
    QWidget* makeSheetControl(ExciterPanelControl control, ResonatorPanelLayout layout, QWidget* parent);
    // "Scale" and the chord picker (a real change reaches the engine, then the patch); the voicing
    // (chord table) selector.
    QWidget* makeChordControl(QWidget* parent);
    QWidget* makeVoicingControl(QWidget* parent);
    // The sheet's filter type: the LP / BP / HP selector over the type's name while it sits
    // between two segments, following host writes; inert on the models whose filter does nothing.
    QWidget* makeFilterModeControl(QWidget* parent, bool inert);
    // DIAGNOSTIC's rows: DRY PARITY with the DRY toggle, TAME with the MB and SPEC chips.
    QWidget* makeDiagnosticRows(QWidget* parent);
    // The draggable exciter contour over the five stages, 44 points of plot across the width it
    // is given; each drag step commits its stage to the patch and the engine.
    ExciterContourGraphic* makeExciterContourRow(ResonatorPanelLayout layout, bool moot, QWidget* parent);

    // RESET's action, as the button runs it: the chain back to the default patch, then every
    // control re-read.
    void resetExciterChain();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void reseed();
    void refreshControls();
    // After a slot choice or a re-read: the parts built from the slots are built anew, then the
    // rest refreshed.
    void exciterChanged();
    void modelChanged(std::int64_t raw);

    // The pieces every face with a resonator header shares.
    QWidget* buildHeader(bool withModelPicker);
    OrvaneMenuPicker* buildModelPicker(QWidget* parent);
    QWidget* buildCoreKnobs(QWidget* parent);
    ResonatorVoiceMeter* buildVoiceMeter();

    // The faces.
    // What slot A's picker rows and shaping knobs are built from: while it stays, they are only
    // re-read.
    struct SimpleRowKey {
        std::int64_t model = -1;
        std::int64_t exciter = -1;
        std::int64_t slotA = -1;
        std::int64_t slotB = -1;
        bool voice = false;
        bool operator==(const SimpleRowKey&) const = default;
    };
    SimpleRowKey simpleRowKey() const;
    void buildSimpleFace(QVBoxLayout* column);
    QWidget* buildSimpleExciterRow();
    void buildSimpleShapingRow();
    void refreshSimpleFace();
    void buildChainEditorFace(QVBoxLayout* column);
    QWidget* buildChainEditorHeader();
    void buildChainEditorSlotArea();
    QWidget* buildChainEditorSlotCard(ExciterSlotFocus slot, QWidget* parent);
    QWidget* buildChainEditorMixRow(QWidget* parent);
    QWidget* buildChainEditorEnvelopeCard();
    QWidget* buildChainEditorEnvelopeKnobs(QWidget* parent);
    QWidget* buildChainEditorFilterCard();
    QWidget* buildChainEditorFooter();
    void refreshChainEditor();
    void buildAutomaticFace(QVBoxLayout* column);
    void buildCompactGroups();
    QWidget* buildCompactResonatorGroup(QWidget* parent);
    QWidget* buildCompactExciterGroup(bool split, QWidget* parent);
    void refreshCompactGroups();
    bool wantsCompactSplit() const;

    ResonatorPanelInputs inputs_;
    ResonatorPanelCore core_;
    ResonatorExciterMembers members_;
    bool shownOnce_ = false;
    int rereads_ = 0;
    bool split_ = false;
    QVBoxLayout* column_ = nullptr;

    QWidget* header_ = nullptr;
    GearSheet* gear_ = nullptr;
    OrvaneMenuPicker* modelPicker_ = nullptr;
    QWidget* coreKnobs_ = nullptr;
    std::array<OrvaneKnob*, 4> knobs_{};
    ResonatorVoiceMeter* voiceMeter_ = nullptr;
    ResonatorVoicesRow* voicesRow_ = nullptr;
    ExciterContourGraphic* contour_ = nullptr;

    // The simple face.
    QWidget* exciterRow_ = nullptr;
    QHBoxLayout* exciterRowLayout_ = nullptr;
    OrvaneMenuPicker* exciterPicker_ = nullptr;
    ExciterChainBadge* badge_ = nullptr;
    ResonatorChainButton* edit_ = nullptr;
    QWidget* shapingRow_ = nullptr;
    QWidget* shapingRows_ = nullptr;
    SimpleRowKey shapingKey_;
    SimpleRowKey pickerKey_;
    OrvaneKnob* stereo_ = nullptr;
    OrvaneKnob* motor_ = nullptr;

    // The chain editor.
    ResonatorChainButton* reset_ = nullptr;
    ResonatorChainButton* done_ = nullptr;
    QWidget* slotArea_ = nullptr;
    QWidget* slotAreaContent_ = nullptr;
    QWidget* slotCardA_ = nullptr;
    QWidget* slotCardB_ = nullptr;
    QWidget* mixRow_ = nullptr;
    ExciterMixFader* mixFader_ = nullptr;
    QLabel* mixReadout_ = nullptr;
    QWidget* envelopeCard_ = nullptr;
    QLabel* envelopeStatus_ = nullptr;
    QWidget* envelopeKnobs_ = nullptr;
    std::array<OrvaneKnob*, 6> envelopeKnob_{};
    QWidget* filterCard_ = nullptr;
    ExcitationFilterSection* filter_ = nullptr;

    // The automatic face.
    QWidget* middle_ = nullptr;
    QWidget* resonatorGroup_ = nullptr;
    QWidget* exciterGroup_ = nullptr;
    ResonatorExciterDeck* deck_ = nullptr;
    ResonatorPerformanceRow* performance_ = nullptr;
    ResonatorDesktopFooter* footer_ = nullptr;
};

} // namespace MirelumeApp
