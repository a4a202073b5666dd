#pragma once
// The resonator panel's exciter members on Qt: the two slot pickers, the collapsed deck (header
// with the A/B focus chips and the focused slot's picker; body with the slot's shaping knobs and
// the mix column), slot A's shaping rows, slot B's shaping knobs, LEVEL, STEREO and the FOLLOW/SET
// toggle. They read and write the panel's model; the deck is rebuilt from it on every `refresh`.
#include "panels/resonator/model/ResonatorPanelState.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

class QBoxLayout;
class QLabel;

namespace MirelumeApp {

class ExciterMixFader;
class ResonatorExciterMembers;
class OrvaneChip;
class OrvaneKnob;
class OrvaneMenuPicker;

// "FOLLOW" (accent-filled) while a knob follows its driver, "SET" while it is set by hand.
class ResonatorFollowToggle final : public QAbstractButton {
public:
    ResonatorFollowToggle(bool isFollowing, std::function<void()> action, QWidget* parent = nullptr);
    bool isFollowing() const { return following_; }
    void setFollowing(bool following);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool following_;
};

// One excitation filter knob in its column: CUTOFF and RESONANCE inert while their value follows,
// TYPE while the cutoff follows; the first two may carry their own FOLLOW/SET toggle under the
// knob. `changed` is told after every edit, so that the cells beside it can follow.
enum class ExcitationFilterKnob { cutoff, resonance, type };
class ExcitationFilterCell final : public QWidget {
public:
    ExcitationFilterCell(ResonatorPanelCore& core, ExcitationFilterKnob which, float size,
                         bool ownFollowToggle, std::function<void()> changed, QWidget* parent = nullptr);
    void refresh();
    OrvaneKnob* knob() const { return knob_; }
    // The cell's own toggle (null unless asked for).
    ResonatorFollowToggle* followToggle() const { return toggle_; }

private:
    bool following() const;
    bool inert() const;

    ResonatorPanelCore& core_;
    ExcitationFilterKnob which_;
    std::function<void()> changed_;
    OrvaneKnob* knob_ = nullptr;
    ResonatorFollowToggle* toggle_ = nullptr;
};

// The excitation filter section: its header (with the section's FOLLOW/SET chip) and the CUTOFF
// and RESONANCE cells, with TYPE in the wide layout. `refresh` re-reads the model.
class ExcitationFilterSection final : public QWidget {
public:
    ExcitationFilterSection(ResonatorPanelCore& core, float size, bool spreads,
                            ResonatorPanelLayout layout = ResonatorPanelLayout::collapsed,
                            QWidget* parent = nullptr);
    ExcitationFilterSection(ResonatorPanelCore& core, float size, bool spreads, QWidget* parent)
        : ExcitationFilterSection(core, size, spreads, ResonatorPanelLayout::collapsed, parent) {}
    void refresh();
    OrvaneKnob* cutoff() const { return cells_[0]->knob(); }
    OrvaneKnob* resonance() const { return cells_[1]->knob(); }
    // TYPE: null in the collapsed layout.
    OrvaneKnob* type() const { return cells_[2] ? cells_[2]->knob() : nullptr; }
    ResonatorFollowToggle* followChip() const { return chip_; }
    // Told after every edit made here, once the section shows it.
    std::function<void()> changed;

private:
    void edited();

    ResonatorPanelCore& core_;
    std::array<ExcitationFilterCell*, 3> cells_{};
    ResonatorFollowToggle* chip_ = nullptr;
};

// The performance row's content: STEREO (when carrying), the CUTOFF and RESONANCE cells with their
// own toggles (both inert on the models whose filter does nothing), LEVEL when shown, then the
// MOTOR dial (when carrying).
class ResonatorPerformanceRow final : public QWidget {
public:
    ResonatorPerformanceRow(ResonatorExciterMembers& members, ResonatorPanelCore& core,
                            bool carriesStereoAndMotor, bool showLevel, bool spreads,
                            QWidget* parent = nullptr);
    void refresh();
    ExcitationFilterCell* cutoffCell() const { return cutoff_; }
    ExcitationFilterCell* resonanceCell() const { return resonance_; }
    OrvaneKnob* stereo() const { return stereo_; }
    OrvaneKnob* level() const { return level_; }
    OrvaneKnob* motor() const { return motor_; }
    // Told after every filter edit made here, once the row shows it.
    std::function<void()> changed;

private:
    ResonatorPanelCore& core_;
    ExcitationFilterCell* cutoff_ = nullptr;
    ExcitationFilterCell* resonance_ = nullptr;
    OrvaneKnob* stereo_ = nullptr;
    OrvaneKnob* level_ = nullptr;
    OrvaneKnob* motor_ = nullptr;
};

// Builds the exciter members over the panel's model. `face` is the panel's; `changed` is told
// after every edit that changes what other members show (a slot choice, a focus chip).
class ResonatorExciterMembers {
public:
    ResonatorExciterMembers(ResonatorPanelCore& core, std::function<ResonatorPanelFace()> face,
                            std::function<void()> changed)
        : core_(core), face_(std::move(face)), changed_(std::move(changed)) {}

    OrvaneMenuPicker* slotAPicker(std::int64_t model, QWidget* parent);
    OrvaneMenuPicker* slotBPicker(QWidget* parent);
    OrvaneMenuPicker* exciterKindPicker(ExciterSlotFocus slot, std::int64_t model, QWidget* parent);
    // A row of knobs (friction, hardness, LEVEL, the voice's) and a stretch, in a column.
    QWidget* slotAShapingRows(float size, bool showsLevel, std::int64_t model, QWidget* parent);
    QWidget* slotBShapingKnobs(OrvaneKit::ExciterSlotKind kind, bool disabled, float size, QWidget* parent);
    OrvaneKnob* levelKnob(float size, QWidget* parent);
    OrvaneKnob* stereoKnob(float size, bool showsReadout, QWidget* parent);
    // The continuous motor (vibrato) rate: "OFF" fully counterclockwise, then 0.5 to 9 Hz.
    OrvaneKnob* motorRateDial(bool showsReadout, float size, QWidget* parent);
    // Where most places put the motor: the rate dial.
    OrvaneKnob* motorChip(bool showsReadout, float size, QWidget* parent) {
        return motorRateDial(showsReadout, size, parent);
    }
    static QLabel* deckCaption(const QString& text, QWidget* parent);

    // The slot B picker on screen now, if any (its handler runs only while it is).
    OrvaneMenuPicker* shownSlotBPicker() const;

private:
    OrvaneKnob* shapingKnob(ExciterShapingKnob which, const std::string& label, float defaultValue,
                            float size, std::optional<OrvaneKit::OrvaneModTarget> movement, QWidget* parent);

    ResonatorPanelCore& core_;
    std::function<ResonatorPanelFace()> face_;
    std::function<void()> changed_;
    std::vector<QPointer<OrvaneMenuPicker>> slotBPickers_;
};

// The collapsed deck: two rows, rebuilt from the model on `refresh`.
class ResonatorExciterDeck final : public QWidget {
public:
    ResonatorExciterDeck(ResonatorExciterMembers& members, ResonatorPanelCore& core,
                         bool endsWithStereoAndMotor, QWidget* parent = nullptr);

    void refresh();

    OrvaneChip* chip(ExciterSlotFocus slot) const { return slot == ExciterSlotFocus::a ? chipA_ : chipB_; }
    OrvaneMenuPicker* picker() const { return picker_; }
    ExciterMixFader* mixFader() const { return mix_; }
    QLabel* caption() const { return caption_; }
    QLabel* slotTag() const { return tag_; }
    // The focused slot's shaping knobs, left to right.
    std::vector<OrvaneKnob*> shapingKnobs() const;
    OrvaneKnob* stereo() const { return stereo_; }
    OrvaneKnob* motor() const { return motor_; }

private:
    // What decides which widgets the deck holds; while it stays the same a refresh updates the
    // widgets in place instead of building them anew.
    struct Shape {
        ExciterSlotFocus focus = ExciterSlotFocus::a;
        bool voice = false;
        bool operator==(const Shape&) const = default;
    };
    Shape shape() const;
    void build();
    void update();

    ResonatorExciterMembers& members_;
    ResonatorPanelCore& core_;
    bool endsWithStereoAndMotor_;
    QBoxLayout* column_ = nullptr;
    QWidget* content_ = nullptr;
    Shape shape_;
    QBoxLayout* header_ = nullptr;
    OrvaneChip* chipA_ = nullptr;
    OrvaneChip* chipB_ = nullptr;
    OrvaneMenuPicker* picker_ = nullptr;
    ExciterMixFader* mix_ = nullptr;
    QLabel* caption_ = nullptr;
    QLabel* tag_ = nullptr;
    QWidget* knobs_ = nullptr;
    OrvaneKnob* stereo_ = nullptr;
    OrvaneKnob* motor_ = nullptr;
};

} // namespace MirelumeApp
