#pragma once
// The resonator panel: the card that edits the resonator and its exciter chain, embedded by the
// studio layout (face `simple`), the compact layout (face `automatic`) and the exciter editor
// cover (face `chainEditor`, with its done action). Its plain model (`ResonatorPanelCore`) holds
// the values and the edits; this widget lays out the frame (a column on the dark card, no card in
// the chain editor), measures its width, re-reads the patch when first shown and on every new
// load or reseed token, and shows the header, the model picker, the core knobs, the live voice
// meter and the exciter contour with its fine fields.
#include "kit/ExciterContourGraphic.h"
#include "kit/model/KitAnimation.h"
#include "panels/ResonatorExciterDeck.h"
#include "panels/model/ResonatorPanelState.h"

#include "foundation/MainQueue.h"

#include <QAbstractButton>
#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class QHBoxLayout;
class QVBoxLayout;

namespace MirelumeApp {

class GearSheet;
class ResonatorDesktopFooter;
class OrvaneKnob;
class OrvaneMenuPicker;
class OrvaneNumericField;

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

    QWidget* header() const { return header_; }
    GearSheet* gearSheet() const { return gear_; }
    OrvaneMenuPicker* modelPicker() const { return modelPicker_; }
    QWidget* coreKnobs() const { return coreKnobs_; }
    OrvaneKnob* knob(ResonatorCoreKnob which) const { return knobs_[static_cast<std::size_t>(which)]; }
    ResonatorVoiceMeter* voiceMeter() const { return voiceMeter_; }
    ExciterContourGraphic* contour() const { return contour_; }
    OrvaneNumericField* field(ExciterContourStage stage) const { return fields_[static_cast<int>(stage)]; }
    // The chain-editor face's done control (null in the other faces).
    QAbstractButton* doneButton() const { return done_; }
    // The envelope stages have no effect: every playing exciter is one-shot.
    bool envelopeMoot() const { return core_.exciterEnvelopeStagesMoot(); }
    ResonatorExciterMembers& exciterMembers() { return members_; }
    ResonatorExciterDeck* deck() const { return deck_; }
    ExcitationFilterSection* filterSection() const { return filter_; }
    // The performance row (null in the chain editor's face).
    ResonatorPerformanceRow* performanceRow() const { return performance_; }
    // The automatic face's footer with the voices row (null in the other faces).
    ResonatorDesktopFooter* footer() const { return footer_; }

    // The members the sheet and the exciter sections place.
    ResonatorToggleChip* makeDryToggle(QWidget* parent);
    static ResonatorToggleChip* makeTamerChip(const QString& title, bool on, std::function<void(bool)> set,
                                              QWidget* parent);
    static QWidget* makeSectionHeader(const QString& title, QWidget* trailing, QWidget* parent);
    // The gear sheet's content: the five groups of advanced controls (contour fine-tuning, filter
    // setup, motor depth, voicing, diagnostics), built anew from the model each time.
    QWidget* makeAdvancedControls(QWidget* parent);
    // "Scale" and the chord picker (a real change reaches the engine, then the patch); the voicing
    // (chord table) selector.
    QWidget* makeChordControl(QWidget* parent);
    QWidget* makeVoicingControl(QWidget* parent);

    static constexpr float kMootFieldOpacity = 0.55f;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void reseed();
    void refreshControls();
    // After a slot choice or a re-read: the deck is rebuilt, then the rest refreshed.
    void exciterChanged();
    void modelChanged(std::int64_t raw);
    void buildHeader(QVBoxLayout* column);
    void buildModelRow(QVBoxLayout* column);
    void buildCoreKnobs(QVBoxLayout* column);
    void buildContour(QVBoxLayout* column);

    ResonatorPanelInputs inputs_;
    ResonatorPanelCore core_;
    ResonatorExciterMembers members_;
    ResonatorExciterDeck* deck_ = nullptr;
    ExcitationFilterSection* filter_ = nullptr;
    ResonatorPerformanceRow* performance_ = nullptr;
    ResonatorDesktopFooter* footer_ = nullptr;
    bool shownOnce_ = false;
    int rereads_ = 0;
    QWidget* header_ = nullptr;
    GearSheet* gear_ = nullptr;
    QAbstractButton* done_ = nullptr;
    OrvaneMenuPicker* modelPicker_ = nullptr;
    QWidget* coreKnobs_ = nullptr;
    std::array<OrvaneKnob*, 4> knobs_{};
    ResonatorVoiceMeter* voiceMeter_ = nullptr;
    ExciterContourGraphic* contour_ = nullptr;
    std::array<OrvaneNumericField*, 5> fields_{};
    QLabel* mootNote_ = nullptr;
};

} // namespace MirelumeApp
