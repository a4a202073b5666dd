/*
 * Builds the exciter side of the resonator panel: the excitation filter knobs with their follow
 * toggles, the performance row, the factory for slot pickers and shaping knobs, and a collapsed
 * deck that shows one exciter slot at a time. Knobs, fader and pickers read and write the shared
 * panel core through closures, and the refresh methods read the core again to set labels, dimming
 * and inertness. A filter edit, a follow click or a slot choice goes into the core first, and the
 * redraw and the owner's callback come after it. The deck rebuilds its widgets only when its shape
 * changes; otherwise it updates them in place and swaps just the picker. The factory's closures
 * hold a bare pointer to it, so it must outlive the widgets it hands out.
 */
#include "panels/resonator/ResonatorExciterDeck.h"

#include "kit/BleedLayer.h"
#include "kit/DrivenIndicators.h"
#include "kit/KitFonts.h"
#include "kit/OrvaneChip.h"
#include "kit/OrvaneKnob.h"
#include "kit/OrvaneMenuPicker.h"
#include "kit/OvColor.h"
#include "kit/PaintHelpers.h"
#include "model/OvTheme.h"
#include "panels/resonator/ExciterMixFader.h"
#include "panels/shared/InertTreatments.h"
#include "panels/particles/CloudPanelText.h"
#include "panels/resonator/ResonatorText.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>

namespace MirelumeApp {

using cloudtext::textLabel;

namespace {

using OrvaneKit::OrvaneModTarget;

// A painted mark that opens both section headers. Its fixed 3 by 11 size keeps a layout from
// stretching it when the title beside it is taller.
class DeckAccentBar final : public QWidget {
public:
    explicit DeckAccentBar(QWidget* parent) : QWidget(parent) { setFixedSize(3, 11); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(continuousRoundedRect(QRectF(rect()), 1), ovColor(OvTheme::accent));
    }
};

// One line of small text that shrinks to 0.7 of its size before it is cut with an ellipsis.
class DeckCaption final : public QLabel {
public:
    DeckCaption(const QString& text, QWidget* parent) : QLabel(parent), full_(text) {
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, ovColor(OvTheme::inkFaint));
        setPalette(palette);
        // The ignored horizontal policy lets a layout make the caption narrower than its text;
        // without it a long name would push its column wider and fit() would have nothing to do.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFont(ovFont(kSize, OvWeight::regular, OvFontDesign::monospaced));
        // The full text goes in unfitted, as the final width is not known yet; the first
        // resizeEvent fits it.
        setText(full_);
        setToolTip(full_);
    }
    // Measured from the full text at the full size, not from the shrunken or cut text on show. The
    // hint therefore stays the same while fit() changes the font, and fitting cannot feed back
    // into the layout.
    QSize sizeHint() const override {
        const QFontMetricsF fm(ovFont(kSize, OvWeight::regular, OvFontDesign::monospaced));
        // toSize() rounds to the nearest whole pixel and may round down, so one more is added: a
        // text 41.4 wide gives 41, then 42.
        return QSizeF(fm.horizontalAdvance(full_), fm.height()).toSize() + QSize(1, 1);
    }

    // Does nothing for an unchanged text, so callers may pass the caption on each refresh. A new
    // text is fitted to the present width at once, because no resize event need follow.
    void setFullText(const QString& text) {
        if (text == full_) return;
        full_ = text;
        setToolTip(full_);
        fit();
        updateGeometry();
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        fit();
    }

private:
    // Starts from the full size on each call, so a caption that shrank once can grow back when it
    // gets more room or a shorter text.
    void fit() {
        QFont f = ovFont(kSize, OvWeight::regular, OvFontDesign::monospaced);
        const double natural = QFontMetricsF(f).horizontalAdvance(full_);
        // In a width of 96, a text 120 wide gives a scale of 0.8, and 8 * 0.8 = 6.4 floors to 6
        // pixels. A text 200 wide would need 0.48, is held at 0.7, and 5.6 floors to 5 pixels.
        const double scale = natural > width() && natural > 0 ? std::max(0.7, width() / natural) : 1.0;
        f.setPixelSize(std::max(1, static_cast<int>(std::floor(kSize * scale))));
        setFont(f);
        // Cuts with the metrics of the font just chosen, always from full_, so an earlier ellipsis
        // never becomes part of the text. A text that now fits comes back whole.
        setText(QFontMetrics(f).elidedText(full_, Qt::ElideRight, width()));
    }

    static constexpr int kSize = 8;
    QString full_;
};

} // namespace

// ---- FOLLOW / SET ----

ResonatorFollowToggle::ResonatorFollowToggle(bool isFollowing, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), following_(isFollowing) {
    setText(isFollowing ? QStringLiteral("FOLLOW") : QStringLiteral("SET"));
    setAccessibleName(text());
    QFont f = ovFont(8, OvWeight::bold, OvFontDesign::monospaced);
    setTracking(f, 0.5);
    setFont(f);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(
        isFollowing
            ? QStringLiteral("This knob is following BRIGHTNESS. Click SET to take manual control.")
            : QStringLiteral("This knob is set manually. Click FOLLOW to let BRIGHTNESS drive it again."));
    QObject::connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        // An empty std::function throws when it is called, so a toggle built without an action
        // ignores clicks.
        if (action) action();
    });
}

// Called on each refresh of the owner, hence the early return. Label, accessible name and tooltip
// are set here and in the constructor alike, so a change of wording has to be made in both places.
void ResonatorFollowToggle::setFollowing(bool following) {
    if (following == following_) return;
    following_ = following;
    setText(following ? QStringLiteral("FOLLOW") : QStringLiteral("SET"));
    setAccessibleName(text());
    setToolTip(
        following
            ? QStringLiteral("This knob is following BRIGHTNESS. Click SET to take manual control.")
            : QStringLiteral("This knob is set manually. Click FOLLOW to let BRIGHTNESS drive it again."));
    // The two labels differ in width and the size policy is fixed, so the layout must ask for
    // sizeHint() again or the longer word would be squeezed into the shorter one's box.
    updateGeometry();
    update();
}

QSize ResonatorFollowToggle::sizeHint() const {
    const QFontMetricsF fm(font());
    // Adds 6 points of padding on each side and 2 above and below, rounded up so the text is not
    // clipped: a label 27.3 wide gives 39.3, then 40.
    return QSizeF(std::ceil(fm.horizontalAdvance(text()) + 12), std::ceil(fm.height() + 4)).toSize();
}

void ResonatorFollowToggle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    p.fillPath(continuousRoundedRect(r, 3),
               following_ ? ovColor(OvTheme::accent) : ovColor(OvTheme::scopeBg, 0.6));
    // The outline is full accent while following and 0.4 of it when set by hand, so the button
    // keeps a visible edge over its dark fill.
    strokeInside(p, r, 3, ovColor(OvTheme::accent, following_ ? 1.0 : 0.4), 0.8);
    p.setFont(font());
    p.setPen(following_ ? ovColor(OvTheme::scopeBg) : ovColor(OvTheme::inkDim));
    p.drawText(r, Qt::AlignCenter, text());
}

// ---- the excitation filter section ----

ExcitationFilterCell::ExcitationFilterCell(ResonatorPanelCore& core, ExcitationFilterKnob which, float size,
                                           bool ownFollowToggle, std::function<void()> changed,
                                           QWidget* parent)
    : QWidget(parent), core_(core), which_(which), changed_(std::move(changed)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    // With a callback the cell leaves its own refresh to the owner: the filter section and the
    // performance row both refresh their cells from it, so neighbours that depend on the same
    // state are redrawn too. Without one the cell refreshes itself.
    auto edited = [this] {
        if (changed_)
            changed_();
        else
            refresh();
    };
    KnobInputs k;
    k.size = size;
    switch (which) {
        case ExcitationFilterKnob::cutoff:
            k.label = "CUTOFF";
            k.value = [this] { return core_.state.excitationCutoffKnob; };
            k.setValue = [this](float v) { core_.state.excitationCutoffKnob = v; };
            k.onChange = [this, edited](float v) {
                core_.commitCutoffKnob(v);
                edited();
            };
            k.onReset = [this, edited] {
                core_.resetCutoff();
                edited();
            };
            // The readout ignores the position passed in and asks the core for its label, so it
            // tells what the core holds rather than where the knob is drawn.
            k.format = [this](float) { return core_.excitation.excitationCutoffLabel(); };
            k.defaultValue = 0.5f;
            k.externalAddress = OrvaneKit::OrvaneParamAddress::excitationCutoff;
            k.movementParam = OrvaneModTarget::excitationCutoff;
            break;
        case ExcitationFilterKnob::resonance:
            k.label = "RESONANCE";
            k.value = [this] { return core_.state.excitationResonanceKnob; };
            k.setValue = [this](float v) { core_.state.excitationResonanceKnob = v; };
            k.onChange = [this, edited](float v) {
                core_.commitResonanceKnob(v);
                edited();
            };
            k.onReset = [this, edited] {
                core_.resetResonance();
                edited();
            };
            k.format = [this](float) { return core_.excitation.excitationResonanceLabel(); };
            k.defaultValue = 0.0f;
            k.externalAddress = OrvaneKit::OrvaneParamAddress::excitationResonance;
            k.movementParam = OrvaneModTarget::excitationResonance;
            break;
        case ExcitationFilterKnob::type:
            k.label = "TYPE";
            k.value = [this] { return core_.state.excitationModeKnob; };
            k.setValue = [this](float v) { core_.state.excitationModeKnob = v; };
            k.onChange = [this, edited](float v) {
                core_.commitTypeKnob(v);
                edited();
            };
            // Unlike the two readouts above, this one is worked out from the knob position alone.
            k.format = [](float v) { return ResonatorPanelModel::modeLabel(v); };
            k.defaultValue = 0.0f;
            k.externalAddress = OrvaneKit::OrvaneParamAddress::excitationMode;
            k.movementParam = OrvaneModTarget::excitationMode;
            break;
    }
    knob_ = new OrvaneKnob(std::move(k), this);
    stack->addWidget(knob_, 0, Qt::AlignHCenter);
    // TYPE gets no toggle even when one is asked for, since the click handler below knows only the
    // cutoff and resonance follow states.
    if (ownFollowToggle && which != ExcitationFilterKnob::type) {
        toggle_ = new ResonatorFollowToggle(
            following(),
            [this, edited] {
                if (which_ == ExcitationFilterKnob::cutoff)
                    core_.toggleCutoffFollow();
                else
                    core_.toggleResonanceFollow();
                edited();
            },
            this);
        stack->addWidget(toggle_, 0, Qt::AlignHCenter);
    }
    // Sets the inert look from the core before the first paint; the constructor has not applied it
    // until now.
    refresh();
}

// TYPE has no follow state of its own and answers with the cutoff's, so it goes inert together
// with CUTOFF.
bool ExcitationFilterCell::following() const {
    return which_ == ExcitationFilterKnob::resonance ? core_.resonanceFollowing() : core_.cutoffFollowing();
}

// A knob that follows BRIGHTNESS is not the user's to turn, so following and inert are the same
// condition here.
bool ExcitationFilterCell::inert() const { return following(); }

void ExcitationFilterCell::refresh() {
    if (toggle_) toggle_->setFollowing(following());
    // Only the knob is made inert, not the cell: the toggle below it has to stay clickable, or
    // there would be no way out of following from here.
    inertControl(knob_, inert());
    knob_->refresh();
    // The bleed layer is a separate object and may be absent, so it is checked for null and asked
    // to repaint on its own.
    if (BleedLayer* layer = knob_->bleedLayer()) layer->update();
}

// One chip in the header speaks for the whole section, so the cells are built without toggles of
// their own. The cells report their edits to edited(), which refreshes chip and cells together.
ExcitationFilterSection::ExcitationFilterSection(ResonatorPanelCore& core, float size, bool spreads,
                                                 ResonatorPanelLayout layout, QWidget* parent)
    : QWidget(parent), core_(core) {
    setObjectName(QStringLiteral("qv-excitation-filter"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    // The header: accent bar, title, then the section's chip at the end.
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new DeckAccentBar(this), 0, Qt::AlignVCenter);
    QFont titleFont = ovFont(10, OvWeight::semibold, OvFontDesign::monospaced);
    setTracking(titleFont, 0.2);
    header->addWidget(textLabel(QStringLiteral("EXCITATION FILTER"), titleFont, OvTheme::inkDim, this), 0,
                      Qt::AlignVCenter);
    header->addStretch(1);
    chip_ = new ResonatorFollowToggle(
        core_.filterFollowChipIsFollowing(),
        [this] {
            core_.toggleFilterFollowChip();
            edited();
        },
        this);
    chip_->setObjectName(QStringLiteral("qv-excitation-follow"));
    header->addWidget(chip_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // The wide layout shows three knobs, any other layout two. The loop index is cast straight to
    // ExcitationFilterKnob, so the enumerators' values decide which knobs appear and in which
    // order; reordering the enum changes this row.
    const int count = layout == ResonatorPanelLayout::wide ? 3 : 2;
    for (int i = 0; i < count; ++i) {
        auto* cell = new ExcitationFilterCell(
            core_, static_cast<ExcitationFilterKnob>(i), size, false, [this] { edited(); }, this);
        // Slots that the narrower layout does not fill are skipped as null in refresh().
        cells_[static_cast<std::size_t>(i)] = cell;
        row->addWidget(cell, spreads ? 1 : 0);
    }
    // When the cells do not spread, this trailing stretch takes the spare width and keeps them
    // packed to the left at their own size.
    if (!spreads) row->addStretch(1);
    column->addLayout(row);
    refresh();
}

// Refreshes before it tells the owner, so the section already shows the core's new state when
// changed runs. The callback is optional.
void ExcitationFilterSection::edited() {
    refresh();
    if (changed) changed();
}

void ExcitationFilterSection::refresh() {
    chip_->setFollowing(core_.filterFollowChipIsFollowing());
    for (ExcitationFilterCell* cell : cells_)
        if (cell) cell->refresh();
}

// Lays out up to five controls in a fixed order: STEREO, CUTOFF, RESONANCE, LEVEL, motor. Those
// not asked for are never built, and refresh() passes over them as null.
ResonatorPerformanceRow::ResonatorPerformanceRow(ResonatorExciterMembers& members, ResonatorPanelCore& core,
                                                 bool carriesStereoAndMotor, bool showLevel, bool spreads,
                                                 QWidget* parent)
    : QWidget(parent), core_(core) {
    setObjectName(QStringLiteral("qv-resonator-performance"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const int stretch = spreads ? 1 : 0;
    if (carriesStereoAndMotor) {
        stereo_ = members.stereoKnob(54, true, this);
        row->addWidget(stereo_, stretch, Qt::AlignTop);
    }
    // An edit of either cell refreshes the whole row before the owner hears of it. Both cells get
    // a copy of this closure, so neither refreshes itself.
    auto edited = [this] {
        refresh();
        if (changed) changed();
    };
    cutoff_ = new ExcitationFilterCell(core_, ExcitationFilterKnob::cutoff, 54, true, edited, this);
    resonance_ = new ExcitationFilterCell(core_, ExcitationFilterKnob::resonance, 54, true, edited, this);
    row->addWidget(cutoff_, stretch, Qt::AlignTop);
    row->addWidget(resonance_, stretch, Qt::AlignTop);
    if (showLevel) {
        level_ = members.levelKnob(54, this);
        row->addWidget(level_, stretch, Qt::AlignTop);
    }
    if (carriesStereoAndMotor) {
        motor_ = members.motorChip(false, 54, this);
        // The motor chip gets no stretch even when the knobs spread, so it keeps its own width at
        // the end of the row.
        row->addWidget(motor_, 0, Qt::AlignTop);
    }
    if (!spreads) row->addStretch(1);
    refresh();
}

void ResonatorPerformanceRow::refresh() {
    // Whether the filter has any say depends on the model. Here the whole cell goes inert, toggle
    // included, in contrast to the cell's own refresh, which leaves the toggle live while its knob
    // follows.
    const bool inert = excitationFilterInertOn(core_.state.model);
    for (ExcitationFilterCell* cell : {cutoff_, resonance_}) {
        cell->refresh();
        inertControl(cell, inert);
    }
    for (OrvaneKnob* k : {stereo_, level_, motor_})
        if (k) k->refresh();
}

// ---- the members ----

OrvaneMenuPicker* ResonatorExciterMembers::slotAPicker(std::int64_t model, QWidget* parent) {
    // Both closures share this one list through the pointer, so the rows last as long as the
    // picker and an index means the same entry when read and when chosen. The list is fixed when
    // the picker is made; a change of model or of the enabled rows needs a new picker.
    auto rows = std::make_shared<std::vector<SlotPickerRow<FlatSlotAEntry>>>(core_.slotARows(model));
    std::vector<MenuPickerRow> menu;
    for (std::size_t i = 0; i < rows->size(); ++i)
        menu.push_back({qtext((*rows)[i].text), static_cast<std::int64_t>(i), (*rows)[i].enabled});
    auto* picker = new OrvaneMenuPicker(QStringLiteral("Exciter"), std::move(menu),
                                        {[this, rows, model]() -> std::int64_t {
                                             const FlatSlotAEntry selection = core_.slotASelection(model);
                                             // The menu carries plain integers, so a row's index
                                             // stands in for its entry: if the selection equals
                                             // the third row's tag this gives 2, and choosing 2
                                             // hands that same tag back to the core. A selection
                                             // that is not in the list gives -1.
                                             for (std::size_t i = 0; i < rows->size(); ++i)
                                                 if ((*rows)[i].tag == selection)
                                                     return static_cast<std::int64_t>(i);
                                             return -1;
                                         },
                                         [this, rows](std::int64_t i) {
                                             // Guards the lookup against -1 and against an index
                                             // past the end; such a choice changes nothing and
                                             // does not call changed_.
                                             if (i < 0 || static_cast<std::size_t>(i) >= rows->size()) return;
                                             core_.chooseSlotA((*rows)[static_cast<std::size_t>(i)].tag);
                                             if (changed_) changed_();
                                         }},
                                        parent);
    picker->setObjectName(QStringLiteral("qv-exciter-slot-a-picker"));
    return picker;
}

// Slot B's rows carry the stored slot value itself as their tag, so no index table is needed as
// for slot A. Whether the picker is enabled is read once, here, so a change of that too shows only
// in a new picker.
OrvaneMenuPicker* ResonatorExciterMembers::slotBPicker(QWidget* parent) {
    std::vector<MenuPickerRow> menu;
    for (const auto& row : core_.slotBRows()) menu.push_back({qtext(row.text), row.tag, row.enabled});
    auto* picker = new OrvaneMenuPicker(QStringLiteral("Slot B"), std::move(menu),
                                        {[this] { return core_.state.exciterSlotB; },
                                         [this](std::int64_t v) {
                                             core_.chooseSlotB(v);
                                             if (changed_) changed_();
                                         }},
                                        parent);
    picker->setObjectName(QStringLiteral("qv-exciter-slot-b-picker"));
    picker->setEnabled(core_.slotBPickerEnabled());
    // Recorded so that shownSlotBPicker() can find the one on screen, as the deck makes a new
    // picker on each update.
    slotBPickers_.emplace_back(picker);
    return picker;
}

// Returns the first recorded picker that is visible, or null when there is none. Visible means
// that its ancestors are shown too, so a picker in a hidden face does not count.
OrvaneMenuPicker* ResonatorExciterMembers::shownSlotBPicker() const {
    for (const auto& picker : slotBPickers_)
        if (picker && picker->isVisible()) return picker;
    return nullptr;
}

// The model matters to slot A only; slot B's rows do not depend on it.
OrvaneMenuPicker* ResonatorExciterMembers::exciterKindPicker(ExciterSlotFocus slot, std::int64_t model,
                                                             QWidget* parent) {
    return slot == ExciterSlotFocus::a ? slotAPicker(model, parent) : slotBPicker(parent);
}

// The common recipe for shaping knobs: value, edit, commit and readout all go to the core with the
// same selector, so a new knob needs an enumerator the core understands rather than closures of
// its own. Pass nullopt for movement when the knob has no modulation target.
OrvaneKnob* ResonatorExciterMembers::shapingKnob(ExciterShapingKnob which, const std::string& label,
                                                 float defaultValue, float size,
                                                 std::optional<OrvaneModTarget> movement, QWidget* parent) {
    KnobInputs k;
    k.label = label;
    k.value = [this, which] { return core_.shapingValue(which); };
    k.setValue = [this, which](float v) { core_.setShapingValue(which, v); };
    k.onChange = [this, which](float v) { core_.commitShaping(which, v); };
    k.format = [this, which](float v) { return core_.shapingReadout(which, v); };
    k.defaultValue = defaultValue;
    k.size = size;
    k.fineEnabled = true;
    k.showsValueReadout = true;
    k.movementParam = movement;
    return new OrvaneKnob(std::move(k), parent);
}

QWidget* ResonatorExciterMembers::slotAShapingRows(float size, bool showsLevel, std::int64_t model,
                                                   QWidget* parent) {
    auto* rows = new QWidget(parent);
    rows->setObjectName(QStringLiteral("qv-exciter-slot-a-shaping"));
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    column->addLayout(row);
    // The regime dims only friction and hardness. LEVEL and the voice knobs below stay at full
    // strength whatever it says.
    const bool disabled = core_.slotARegime(model).disabled;
    OrvaneKnob* friction = shapingKnob(ExciterShapingKnob::friction, core_.slotAFrictionLabel(model), 0.5f,
                                       size, OrvaneModTarget::exciterFriction, rows);
    OrvaneKnob* hardness = shapingKnob(ExciterShapingKnob::hardness, core_.slotAHardnessLabel(model), 0.5f,
                                       size, OrvaneModTarget::exciterHardness, rows);
    // These two must stay first in the row: the deck's update() takes the two leftmost knobs as
    // friction and hardness when it relabels them.
    for (OrvaneKnob* k : {friction, hardness}) {
        dimmedControl(k, disabled);
        row->addWidget(k, 0, Qt::AlignVCenter);
    }
    if (showsLevel) row->addWidget(levelKnob(size, rows), 0, Qt::AlignVCenter);
    // Read once while building, so the row does not gain or lose these knobs by itself. The deck
    // covers this by making the flag part of its shape, which forces a rebuild when it changes.
    if (core_.vocalSynthActive()) {
        row->addWidget(shapingKnob(ExciterShapingKnob::tension, "TENSION", 0.5f, size, std::nullopt, rows), 0,
                       Qt::AlignVCenter);
        row->addWidget(shapingKnob(ExciterShapingKnob::vibrato, "VIBRATO", 0.3f, size, std::nullopt, rows), 0,
                       Qt::AlignVCenter);
        // The face is asked for only if a callback was supplied; without one the row stops after
        // VIBRATO, as it does on any face but the chain editor.
        if (face_ && face_() == ResonatorPanelFace::chainEditor) {
            row->addWidget(shapingKnob(ExciterShapingKnob::body, "BODY", 0.0f, size, std::nullopt, rows), 0,
                           Qt::AlignVCenter);
            row->addWidget(shapingKnob(ExciterShapingKnob::glide, "GLIDE", 0.12f, size, std::nullopt, rows),
                           0, Qt::AlignVCenter);
            row->addWidget(
                shapingKnob(ExciterShapingKnob::dynamics, "DYNAMICS", 0.5f, size, std::nullopt, rows), 0,
                Qt::AlignVCenter);
        }
    }
    row->addStretch(1);
    return rows;
}

// Labels come from the kind and defaults from the preset, where slot A asks the core for labels
// and uses fixed defaults. The caller works out disabled, since it depends on slot B being armed
// as well as on the kind.
QWidget* ResonatorExciterMembers::slotBShapingKnobs(OrvaneKit::ExciterSlotKind kind, bool disabled,
                                                    float size, QWidget* parent) {
    auto* rows = new QWidget(parent);
    rows->setObjectName(QStringLiteral("qv-exciter-slot-b-shaping"));
    auto* row = new QHBoxLayout(rows);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const OrvaneKit::OrvanePresetParams& d = resonatorPanelPresetDefaults();
    OrvaneKnob* friction =
        shapingKnob(ExciterShapingKnob::slotBFriction, std::string(OrvaneKit::frictionKnobLabel(kind)),
                    d.exciterSlotBFriction, size, OrvaneModTarget::exciterSlotBFriction, rows);
    OrvaneKnob* hardness =
        shapingKnob(ExciterShapingKnob::slotBHardness, std::string(OrvaneKit::hardnessKnobLabel(kind)),
                    d.exciterSlotBHardness, size, OrvaneModTarget::exciterSlotBHardness, rows);
    for (OrvaneKnob* k : {friction, hardness}) {
        dimmedControl(k, disabled);
        row->addWidget(k, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
    return rows;
}

OrvaneKnob* ResonatorExciterMembers::levelKnob(float size, QWidget* parent) {
    return shapingKnob(ExciterShapingKnob::level, "LEVEL", 0.8f, size, std::nullopt, parent);
}

OrvaneKnob* ResonatorExciterMembers::stereoKnob(float size, bool showsReadout, QWidget* parent) {
    OrvaneKnob* knob = shapingKnob(ExciterShapingKnob::stereo, "STEREO",
                                   resonatorPanelPresetDefaults().voiceWidth, size, std::nullopt, parent);
    // shapingKnob() always turns the readout on, so the caller's wish is written into the knob's
    // inputs afterwards.
    knob->model().inputs().showsValueReadout = showsReadout;
    knob->setObjectName(QStringLiteral("qv-exciter-stereo"));
    // Host automation of the voice width moves the knob, the engine and the patch.
    new HostParamFollowerAttachment(
        knob, OrvaneKit::OrvaneParamAddress::voiceWidth, [this] { return core_.state.voiceWidthKnob; },
        [this, knob](float v) {
            // A change from the host goes through followVoiceWidth() and not through the commit
            // path of a user's edit. The knob must then be refreshed here, because nobody turned
            // it.
            core_.followVoiceWidth(v);
            knob->refresh();
        });
    return knob;
}

// Has its own inputs instead of using shapingKnob(), as the motor rate has its own state field and
// commit call. The default of 0 is the fully counterclockwise position, which the tooltip gives as
// Off.
OrvaneKnob* ResonatorExciterMembers::motorRateDial(bool showsReadout, float size, QWidget* parent) {
    KnobInputs k;
    k.label = "MOTOR";
    k.value = [this] { return core_.state.motorRateKnob; };
    k.setValue = [this](float v) { core_.state.motorRateKnob = v; };
    k.onChange = [this](float v) { core_.commitMotorRate(v); };
    k.format = [](float v) { return motorRateReadout(v); };
    k.defaultValue = 0.0f;
    k.size = size;
    k.fineEnabled = true;
    k.showsValueReadout = showsReadout;
    auto* knob = new OrvaneKnob(std::move(k), parent);
    knob->setObjectName(QStringLiteral("qv-resonator-motor"));
    knob->setToolTip(QStringLiteral("Motor rate: fully counterclockwise is Off; 0.5–9 Hz from slow to fast"));
    return knob;
}

// DeckCaption is private to this source, so it is handed out as a plain QLabel; the deck casts it
// back when it has a new text to set.
QLabel* ResonatorExciterMembers::deckCaption(const QString& text, QWidget* parent) {
    return new DeckCaption(text, parent);
}

// ---- the collapsed deck ----

ResonatorExciterDeck::ResonatorExciterDeck(ResonatorExciterMembers& members, ResonatorPanelCore& core,
                                           bool endsWithStereoAndMotor, QWidget* parent)
    : QWidget(parent), members_(members), core_(core), endsWithStereoAndMotor_(endsWithStereoAndMotor) {
    setObjectName(QStringLiteral("qv-exciter-deck"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    build();
}

// Holds just what decides which widgets exist: the slot in focus and whether the voice knobs are
// present. Anything new that adds or removes widgets belongs in here, or refresh() will update a
// stale set of controls.
ResonatorExciterDeck::Shape ResonatorExciterDeck::shape() const {
    return {core_.effectiveFocus(), core_.vocalSynthActive()};
}

// Safe to call after any change in the core: it picks the cheap path when the same widgets still
// serve and rebuilds when they do not. Before the first build there is no content and it simply
// builds.
void ResonatorExciterDeck::refresh() {
    if (content_ && shape() == shape_) {
        update();
        return;
    }
    if (content_) {
        // Out of the tree at once; deleted once the event that asked for the rebuild is through
        // (a pick from the old picker's menu may still be running).
        content_->hide();
        column_->removeWidget(content_);
        content_->deleteLater();
        // From here until build() has run, the other member pointers still name widgets of the old
        // content, so nothing may use them in between.
        content_ = nullptr;
    }
    build();
}

// Needs a built deck whose shape still holds, which refresh() checks first. It hides
// QWidget::update(), so a bare update() inside this class brings the controls in line with the
// core instead of only asking for a repaint.
void ResonatorExciterDeck::update() {
    // The focus comes from the stored shape, equal to the live one here. The slot letter in the
    // body is not touched for the same reason: a change of focus rebuilds the deck.
    const ExciterSlotFocus focus = shape_.focus;
    const bool slotAOn = core_.slotAOn();
    chipA_->setOn(focus == ExciterSlotFocus::a);
    chipB_->setOn(focus == ExciterSlotFocus::b);
    inertControl(chipB_, !slotAOn);

    // The picker's rows change with the slots: a new picker in the old one's place (the old one
    // may be running the choice that asked for this refresh).
    OrvaneMenuPicker* picker = members_.exciterKindPicker(focus, core_.state.model, content_);
    // The layout hands back the old picker's item, which is ours to delete.
    delete header_->replaceWidget(picker_, picker);
    // Out of the layout, the old picker is still a child of content_ and would stay visible at its
    // last place, so it is hidden now and deleted later.
    picker_->hide();
    picker_->deleteLater();
    picker_ = picker;
    // In Qt a child added to a parent that is already visible starts out hidden, so it has to be
    // shown explicitly.
    picker_->show();

    // The knobs come sorted from left to right, so the first two are friction and hardness for
    // either slot. Voice knobs after them keep their labels and are only refreshed.
    std::vector<OrvaneKnob*> knobs = shapingKnobs();
    if (knobs.size() >= 2) {
        std::string labels[2];
        bool disabled = false;
        if (focus == ExciterSlotFocus::b) {
            const auto kind = OrvaneKit::fromRaw<OrvaneKit::ExciterSlotKind>(core_.state.exciterSlotB)
                                  .value_or(OrvaneKit::ExciterSlotKind::off);
            labels[0] = OrvaneKit::frictionKnobLabel(kind);
            labels[1] = OrvaneKit::hardnessKnobLabel(kind);
            // Two reasons dim slot B's knobs: the slot is not armed, or its kind ignores shaping.
            // A stored value that names no known kind has been read as off above.
            disabled = !core_.slotBIsArmed() || OrvaneKit::ignoresShaping(kind);
        } else {
            labels[0] = core_.slotAFrictionLabel(core_.state.model);
            labels[1] = core_.slotAHardnessLabel(core_.state.model);
            disabled = core_.slotARegime(core_.state.model).disabled;
        }
        for (int i = 0; i < 2; ++i) {
            OrvaneKnob* k = knobs[static_cast<std::size_t>(i)];
            // Compared first so that the layout is asked to measure again only when a label really
            // changed, as a new label may need another width.
            if (k->model().inputs().label != labels[i]) {
                k->model().inputs().label = labels[i];
                k->updateGeometry();
            }
            dimmedControl(k, disabled);
        }
    }
    for (OrvaneKnob* k : knobs) {
        k->refresh();
        if (BleedLayer* layer = k->bleedLayer()) layer->update();
    }
    // The mix fader follows slot B's armed state whichever slot is in focus.
    inertControl(mix_, !core_.slotBIsArmed());
    mix_->refresh();
    // The caption names the slot that is not on show: with A in focus it reads "B " and slot B's
    // kind name, so both ends of the mix stay identifiable.
    const QString other = focus == ExciterSlotFocus::a
                              ? QStringLiteral("B ") + qtext(core_.slotKindName(ExciterSlotFocus::b))
                              : QStringLiteral("A ") + qtext(core_.slotKindName(ExciterSlotFocus::a));
    if (auto* caption = dynamic_cast<DeckCaption*>(caption_)) caption->setFullText(other);
    if (stereo_) stereo_->refresh();
    if (motor_) motor_->refresh();
}

// Gathers the knobs by type from the shaping widget, so slot A's optional ones need no members of
// their own. An absent shaping widget gives an empty list.
std::vector<OrvaneKnob*> ResonatorExciterDeck::shapingKnobs() const {
    std::vector<OrvaneKnob*> knobs;
    if (!knobs_) return knobs;
    // The kit's widgets carry no meta-object of their own, so findChildren cannot tell them apart.
    for (QWidget* w : knobs_->findChildren<QWidget*>())
        if (auto* k = dynamic_cast<OrvaneKnob*>(w)) knobs.push_back(k);
    // findChildren() does not promise the order on screen, so position decides. x() is relative to
    // a widget's parent, and the comparison holds because these knobs all share one.
    std::sort(knobs.begin(), knobs.end(), [](OrvaneKnob* a, OrvaneKnob* b) { return a->x() < b->x(); });
    return knobs;
}

// Creates the whole content and assigns every widget pointer that update() uses, so a control
// added here must also be brought up to date there. It does not remove earlier content; refresh()
// has to do that first.
void ResonatorExciterDeck::build() {
    // Stored before anything is built, so that the next refresh() compares the core with what this
    // content was made for.
    shape_ = shape();
    content_ = new QWidget(this);
    auto* rows = new QVBoxLayout(content_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    const ExciterSlotFocus focus = core_.effectiveFocus();
    const bool slotAOn = core_.slotAOn();

    // Header.
    auto* header = new QHBoxLayout;
    header_ = header;
    header->setSpacing(6);
    header->addWidget(new DeckAccentBar(content_), 0, Qt::AlignVCenter);
    QFont titleFont = ovFont(10, OvWeight::semibold);
    setTracking(titleFont, 0.5);
    header->addWidget(textLabel(QStringLiteral("EXCITER"), titleFont, OvTheme::inkDim, content_), 0,
                      Qt::AlignVCenter);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(3);
    chipA_ = new OrvaneChip(
        QStringLiteral("A"), focus == ExciterSlotFocus::a, ovColor(OvTheme::accent), true,
        [this] {
            // The click only sets the focus in the core. refresh() then reads effectiveFocus()
            // back, so the deck shows what the core settled on, and rebuilds only if that differs.
            // The rebuild discards this very chip while its click still runs, which is why
            // refresh() defers the deletion.
            core_.setFocus(ExciterSlotFocus::a);
            refresh();
        },
        content_);
    chipB_ = new OrvaneChip(
        QStringLiteral("B"), focus == ExciterSlotFocus::b, ovColor(OvTheme::accent), true,
        [this] {
            core_.setFocus(ExciterSlotFocus::b);
            refresh();
        },
        content_);
    chipA_->setObjectName(QStringLiteral("qv-exciter-focus-a"));
    chipB_->setObjectName(QStringLiteral("qv-exciter-focus-b"));
    chips->addWidget(chipA_);
    chips->addWidget(chipB_);
    // Slot B cannot be brought into focus from here while slot A is off; update() applies the same
    // rule afterwards.
    inertControl(chipB_, !slotAOn);
    header->addLayout(chips);
    header->addSpacing(4);
    header->addStretch(1);
    picker_ = members_.exciterKindPicker(focus, core_.state.model, content_);
    header->addWidget(picker_, 0, Qt::AlignVCenter);
    rows->addLayout(header);

    // Body.
    auto* body = new QHBoxLayout;
    body->setSpacing(8);
    tag_ = textLabel(focus == ExciterSlotFocus::a ? QStringLiteral("A") : QStringLiteral("B"),
                     ovFont(9, OvWeight::bold, OvFontDesign::monospaced), OvTheme::inkDim, content_);
    // A fixed width keeps the knobs in the same place whichever letter is shown.
    tag_->setFixedWidth(12);
    body->addWidget(tag_, 0, Qt::AlignTop);
    if (focus == ExciterSlotFocus::b) {
        const auto kind = OrvaneKit::fromRaw<OrvaneKit::ExciterSlotKind>(core_.state.exciterSlotB)
                              .value_or(OrvaneKit::ExciterSlotKind::off);
        const bool disabled = !core_.slotBIsArmed() || OrvaneKit::ignoresShaping(kind);
        knobs_ = members_.slotBShapingKnobs(kind, disabled, 54, content_);
    } else {
        // LEVEL is left out of the deck's slot A row by the false here.
        knobs_ = members_.slotAShapingRows(54, false, core_.state.model, content_);
    }
    body->addWidget(knobs_, 0, Qt::AlignTop);

    auto* mixColumn = new QWidget(content_);
    // The fixed width bounds the caption as well: its ignored size policy makes it shrink or cut a
    // long kind name within these 96 points instead of widening the column.
    mixColumn->setFixedWidth(96);
    auto* mix = new QVBoxLayout(mixColumn);
    mix->setContentsMargins(0, 0, 0, 0);
    mix->setSpacing(3);
    auto* mixHead = new QHBoxLayout;
    mixHead->setSpacing(4);
    mixHead->addWidget(textLabel(QStringLiteral("MIX"),
                                 ovFont(7, OvWeight::regular, OvFontDesign::monospaced), OvTheme::inkFaint,
                                 mixColumn));
    mixHead->addWidget(new MovementDot(OrvaneModTarget::exciterMix, mixColumn));
    mixHead->addStretch(1);
    mix->addLayout(mixHead);
    ExciterMixFaderInputs fader;
    // Reads the state on each call, so mix_->refresh() is enough to show a mix that was changed
    // elsewhere.
    fader.value = [this] { return core_.state.exciterMixKnob; };
    fader.setValue = [this](float v) { core_.state.exciterMixKnob = v; };
    fader.onChange = [this](float v) { core_.commitMix(v); };
    fader.defaultValue = resonatorPanelPresetDefaults().exciterMix;
    fader.axis = ExciterMixAxis::horizontal;
    mix_ = new ExciterMixFader(std::move(fader), mixColumn);
    mix->addWidget(mix_);
    inertControl(mix_, !core_.slotBIsArmed());
    const QString other = focus == ExciterSlotFocus::a
                              ? QStringLiteral("B ") + qtext(core_.slotKindName(ExciterSlotFocus::b))
                              : QStringLiteral("A ") + qtext(core_.slotKindName(ExciterSlotFocus::a));
    caption_ = ResonatorExciterMembers::deckCaption(other, mixColumn);
    mix->addWidget(caption_);
    body->addWidget(mixColumn, 0, Qt::AlignTop);
    // Cleared first because on a rebuild both still point into the old content, which is about to
    // be deleted; update() relies on null to mean that the deck does not carry them.
    stereo_ = nullptr;
    motor_ = nullptr;
    if (endsWithStereoAndMotor_) {
        // The motor dial joins the stereo knob with the performance rows.
        stereo_ = members_.stereoKnob(54, true, content_);
        body->addWidget(stereo_, 0, Qt::AlignTop);
        motor_ = members_.motorRateDial(true, 54, content_);
        body->addWidget(motor_, 0, Qt::AlignTop);
    }
    body->addStretch(1);
    rows->addLayout(body);
    column_->addWidget(content_);
    // Needed on a rebuild: the deck is already visible by then, so its new child would otherwise
    // stay hidden at first.
    content_->show();
}

} // namespace MirelumeApp
