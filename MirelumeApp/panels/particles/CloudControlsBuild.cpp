// The particles panel's building: its header, engine line, knobs (grouped or flat), playhead cards
// and tempo header, and the cards' arrangement at the panel's width.
#include "panels/particles/CloudControls.h"

#include "panels/particles/CloudFlowLayouts.h"
#include "panels/particles/CloudPanelText.h"
#include "panels/particles/MixControl.h"
#include "panels/shared/InertTreatments.h"

#include "kit/KitFonts.h"
#include "kit/OrvaneKnob.h"
#include "kit/OvColor.h"
#include "model/OvTheme.h"

#include "OrvaneKit/CloudModesDistribution.h"
#include "OrvaneKit/OrvanePatch.h"
#include "OrvaneKit/StretchHeadsLockStore.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>

#include <utility>

namespace MirelumeApp {

using OrvaneKit::ParticlesClock;
using Control = OrvaneKit::CloudControlLabels::Control;
using cloudtext::monoFont;
using cloudtext::textLabel;

namespace {

// The accent bar of a heading: 3 × 11, corner radius 1.
class ColourAccentBar final : public QWidget {
public:
    // The size is fixed here because the bar has no layout or size hint of its own. paintEvent
    // fills whatever rect() is, so 3 × 11 is exactly what gets drawn.
    ColourAccentBar(OvRgb colour, QWidget* parent) : QWidget(parent), colour_(colour) { setFixedSize(3, 11); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Without a pen the fill covers the whole 3-wide rect; an outline would take up much of so
        // narrow a bar.
        p.setPen(Qt::NoPen);
        p.setBrush(ovColor(colour_));
        p.drawRoundedRect(QRectF(rect()), 1, 1);
    }

private:
    OvRgb colour_;
};

// A small square step button of the tempo stepper.
class StepButton final : public QAbstractButton {
public:
    // The glyph is kept as the button's text because paintEvent draws text(). The accessible name
    // replaces it for screen readers, to which a bare sign says little. With NoFocus, a click on a
    // step leaves the keyboard focus where it was.
    StepButton(const QString& glyph, const QString& name, QWidget* parent) : QAbstractButton(parent) {
        setText(glyph);
        setAccessibleName(name);
        setFocusPolicy(Qt::NoFocus);
        setFont(monoFont(10, OvWeight::semibold, 0));
    }
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ovColor(OvTheme::cardEdgeLight), 0.5));
        p.setBrush(ovColor(OvTheme::cardSurface2));
        // The 0.5-wide pen is centred on its path, so the rect is pulled in by half of that on
        // each side: the stroke then runs from 0 to 0.5 and nothing is clipped at the widget's
        // edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 3, 3);
        p.setPen(ovColor(isDown() ? OvTheme::inkPrimary : OvTheme::inkDim));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

// Builds top to bottom in the order the rows appear. The full section gets everything, the cloud
// section stops after the knobs, and the others get only the tempo header and the playhead cards.
// Widgets that a section skips keep their null members, so code using an accessor has to allow for
// null.
void CloudControls::build() {
    const CloudControlsInputs& in = model_.inputs();
    auto* root = new QVBoxLayout(this);
    // The cast drops the fraction, as layout margins and spacings are whole numbers: a model value
    // of 7.5 would become 7.
    const int inset = static_cast<int>(model_.verticalInset());
    root->setContentsMargins(0, inset, 0, inset);
    root->setSpacing(static_cast<int>(model_.bodySpacing()));
    const bool cloudish = in.section == CloudSection::full || in.section == CloudSection::cloud;
    if (cloudish) {
        // With drawsBandsOnly set, neither the header nor the engine line is made. The engine line
        // is also left out when the header carries the engine menu, so at most one of the two
        // builders assigns menuButton_.
        if (!in.drawsBandsOnly) buildHeader(root);
        if (!in.drawsBandsOnly && !model_.headerCarriesEngineMenu()) buildEngineLine(root);
        if (model_.showsChips()) {
            chips_ = new CloudPresetChips(in.engine, in.patch, in.onChipApplied, this);
            auto* padded = new QHBoxLayout;
            // This inset is horizontal and hides the vertical one declared above within this
            // block; the root's own side margins are 0, so each row sets its side padding itself.
            const int inset = in.section == CloudSection::full ? 16 : 8;
            padded->setContentsMargins(inset, 0, inset, 0);
            padded->addWidget(chips_);
            padded->addStretch(1);
            root->addLayout(padded);
        }
        buildKnobs(root);
    }
    if (!cloudish || in.section == CloudSection::full) {
        buildBpmHeader(root);
        buildHeads(root);
    }
    // The trailing stretch takes up spare height, which keeps the rows packed at the top when the
    // panel is taller than its content.
    root->addStretch(1);
}

void CloudControls::buildHeader(QVBoxLayout* root) {
    const CloudControlsInputs& in = model_.inputs();
    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("qv-cloud-header"));
    auto* row = new QHBoxLayout(header_);
    const int inset = static_cast<int>(model_.headerInset());
    row->setContentsMargins(inset, 0, inset, 0);
    row->setSpacing(6);
    row->addWidget(new ColourAccentBar(OvTheme::bloom, header_), 0, Qt::AlignVCenter);
    row->addWidget(
        textLabel(QStringLiteral("PARTICLES"), monoFont(12, OvWeight::bold, 0.5), OvTheme::inkDim, header_),
        0, Qt::AlignVCenter);
    if (model_.headerCarriesEngineMenu()) {
        row->addWidget(textLabel(QStringLiteral("ENGINE"),
                                 ovFont(11, OvWeight::regular, OvFontDesign::monospaced), OvTheme::inkDim,
                                 header_),
                       0, Qt::AlignVCenter);
        // The button holds no mode list of its own. It asks the model through these callbacks, so
        // it can follow inputs that change after the build. They capture the panel, which owns the
        // button through its widget tree and so outlives it.
        menuButton_ = new EngineMenuButton(
            true, [this] { return model_.offeredModes(); }, [this] { return model_.engineModeSelection(); },
            [this](std::int64_t m) { model_.selectMode(m); }, header_);
        row->addWidget(menuButton_, 0, Qt::AlignVCenter);
        header_->setMinimumHeight(static_cast<int>(model_.headerMinimumHeight()));
    }
    if (model_.headerShowsSubtitle())
        row->addWidget(textLabel(QStringLiteral("\u00B7 granular texture"), monoFont(9, OvWeight::regular, 0),
                                 OvTheme::inkFaint, header_),
                       0, Qt::AlignVCenter);
    // The spacer pushes the clock, and the mix fader after it, towards the right edge. Widgets
    // added before this line stay beside the title.
    row->addStretch(1);
    if (OrvaneKit::CloudModesDistribution::clockVisible()) {
        auto* clock = new QHBoxLayout;
        clock->setSpacing(4);
        freeSegment_ = new CloudPill(QStringLiteral("FREE"), header_);
        syncSegment_ = new CloudPill(QStringLiteral("SYNC"), header_);
        for (CloudPill* segment : {freeSegment_, syncSegment_}) {
            if (in.usesRefinedStudio && in.section == CloudSection::cloud) segment->setMinimumCell({40, 32});
            clock->addWidget(segment, 0, Qt::AlignVCenter);
        }
        // The segments do not select themselves: the click writes the clock into the model, then
        // refresh() re-reads it into both. The write has to come first, or the refresh would show
        // the old clock.
        QObject::connect(freeSegment_, &QAbstractButton::clicked, this, [this] {
            model_.selectClock(ParticlesClock::free);
            refresh();
        });
        QObject::connect(syncSegment_, &QAbstractButton::clicked, this, [this] {
            model_.selectClock(ParticlesClock::sync);
            refresh();
        });
        row->addLayout(clock);
    }
    // The engine and patch pointers are tested because MixControl takes both by reference and they
    // are dereferenced below. When any part of the condition fails, mixWidget_ stays null, which
    // callers of mixControl() must expect.
    if (in.mix && model_.mixSite() == MixSite::header && in.engine && in.patch) {
        // Read and written through the current inputs, so a later binding from the layout is the
        // one the fader moves. It shares the row's free width with the spacer before the clock.
        mixWidget_ = new MixControl(
            *in.engine,
            [this] {
                const auto& mix = model_.inputs().mix;
                // The binding is optional and its getter may be empty, so both are tested on each
                // call. The fader reads 0 if a later setInputs has taken the binding away, and the
                // setter below then drops the value.
                return mix && mix->get ? mix->get() : 0.0f;
            },
            [this](float v) {
                const auto& mix = model_.inputs().mix;
                if (mix && mix->set) mix->set(v);
            },
            *in.patch, true, header_);
        mixWidget_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        row->addWidget(mixWidget_, 1, Qt::AlignVCenter);
    }
    root->addWidget(header_);
}

void CloudControls::buildEngineLine(QVBoxLayout* root) {
    // If the engine choice is not visible, the function leaves before making anything: engineLine_
    // stays null, pills_ stays empty, and the mix and feedback knobs at its end are not made here.
    if (!OrvaneKit::CloudModesDistribution::engineVisible()) return;
    const CloudControlsInputs& in = model_.inputs();
    engineLine_ = new QWidget(this);
    engineLine_->setObjectName(QStringLiteral("qv-engine-line"));
    auto* row = new QHBoxLayout(engineLine_);
    const int inset = static_cast<int>(model_.engineLineInset());
    row->setContentsMargins(inset, 0, inset, 0);
    if (in.engineSelectorStyle == CloudEngineSelectorStyle::pills) {
        row->setSpacing(8);
        row->addWidget(textLabel(QStringLiteral("ENGINE"), monoFont(9, OvWeight::semibold, 0.5),
                                 OvTheme::inkFaint, engineLine_),
                       0, Qt::AlignVCenter);
        auto* pills = new QHBoxLayout;
        pills->setSpacing(4);
        // Every mode gets a pill; the ones not offered stay hidden until the current mode needs them.
        for (std::int64_t m = 0; m < 4; ++m) {
            auto* pill = new CloudPill(
                QString::fromLatin1(CloudControlsModel::engineLabels[static_cast<std::size_t>(m)]),
                engineLine_);
            // The mode is captured by value, so each pill keeps its own number: the third one
            // built always selects mode 2. A reference to the loop variable would dangle once the
            // loop ends.
            QObject::connect(pill, &QAbstractButton::clicked, this, [this, m] {
                model_.selectMode(m);
                refresh();
            });
            pills_[m] = pill;
            pills->addWidget(pill, 0, Qt::AlignVCenter);
        }
        row->addLayout(pills);
    } else {
        row->addWidget(textLabel(QStringLiteral("ENGINE"),
                                 ovFont(11, OvWeight::regular, OvFontDesign::monospaced), OvTheme::inkDim,
                                 engineLine_),
                       0, Qt::AlignVCenter);
        menuButton_ = new EngineMenuButton(
            in.usesRefinedStudio, [this] { return model_.offeredModes(); },
            [this] { return model_.engineModeSelection(); }, [this](std::int64_t m) { model_.selectMode(m); },
            engineLine_);
        if (!in.usesRefinedStudio) menuButton_->setAccessibleName(QStringLiteral("ENGINE"));
        row->addWidget(menuButton_, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
    // With the mix site on the engine line, the feedback knob is placed here too. The knob
    // builders below check feedbackOnEngineLine() before making theirs, so that the knob is not
    // built twice.
    if (model_.mixSite() == MixSite::engineLine) {
        auto* globals = new QHBoxLayout;
        globals->setSpacing(10);
        if (in.mix) globals->addWidget(makeKnob(CloudKnob::mix), 0, Qt::AlignBottom);
        globals->addWidget(makeKnob(CloudKnob::feedback), 0, Qt::AlignBottom);
        row->addLayout(globals);
    }
    root->addWidget(engineLine_);
}

// Builds one cloud knob wired to the model by callbacks and records it in knobs_. Call it once per
// CloudKnob: a second call would replace the map entry while the first widget stayed alive as a
// child that refreshes through the map no longer reach.
OrvaneKnob* CloudControls::makeKnob(CloudKnob which) {
    const CloudKnobSpec& spec = CloudControlsModel::spec(which);
    KnobInputs k;
    k.label = model_.knobLabel(which);
    k.value = [this, which] { return model_.value(which); };
    k.setValue = [this, which](float v) { model_.setValue(which, v); };
    // The model hears of the change first, then the knob is refreshed to show the result. The knob
    // is looked up when the callback runs, since its map entry is only written after the
    // constructor below returns; at() would throw before that.
    k.onChange = [this, which](float v) {
        model_.changed(which, v);
        knobs_.at(which)->refresh();
    };
    k.defaultValue = spec.defaultValue;
    k.format = [this, which](float v) { return model_.readout(which, v); };
    k.size = model_.knobSize();
    k.externalAddress = spec.address;
    k.movementParam = spec.movement;
    k.fineEnabled = true;
    k.showsValueReadout = true;
    // The panel is only the first parent. Once the knob is in a layout, Qt moves it to the widget
    // that layout belongs to, so callers need not pass a parent.
    auto* knob = new OrvaneKnob(std::move(k), this);
    // Tests the first character, so an empty identifier leaves the object name unset. The pointer
    // itself must not be null.
    if (*spec.identifier) knob->setObjectName(QString::fromLatin1(spec.identifier));
    knobs_[which] = knob;
    return knob;
}

namespace {

// A knob group of the grouped arrangement: the title beside a 0.5-point rule over the knobs' flow.
class KnobGroupBox final : public QWidget {
public:
    KnobGroupBox(const QString& title, double knobSpacing, double stackSpacing, QWidget* parent)
        : QWidget(parent) {
        // The object name is derived from the title: MATERIAL gives "qv-knob-group-material".
        // Changing a title therefore also changes the name by which the group is found.
        setObjectName(QStringLiteral("qv-knob-group-") + title.toLower());
        setAccessibleName(title);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(static_cast<int>(stackSpacing));
        auto* titleRow = new QHBoxLayout;
        titleRow->setSpacing(6);
        titleRow->addWidget(textLabel(title, monoFont(10, OvWeight::semibold, 0.8), OvTheme::inkFaint, this),
                            0, Qt::AlignVCenter);
        auto* rule = new Rule(this);
        titleRow->addWidget(rule, 1, Qt::AlignVCenter);
        column->addLayout(titleRow);
        flow_ = new KnobFlowLayout(CloudLayouts::KnobFlow{knobSpacing, 8});
        column->addLayout(flow_);
    }
    KnobFlowLayout* flow() const { return flow_; }

private:
    class Rule final : public QWidget {
    public:
        explicit Rule(QWidget* parent) : QWidget(parent) {
            // The widget is one unit high because widget sizes are whole numbers; paintEvent fills
            // only the upper half of it to get the 0.5 line.
            setFixedHeight(1);
            setMinimumWidth(8);
        }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.fillRect(QRectF(0, 0, width(), 0.5), ovColor(OvTheme::cardEdgeLight));
        }
    };
    KnobFlowLayout* flow_;
};

} // namespace

// Bands-only drawing forces the grouped form even when the model does not ask for it. Only one of
// the two forms is built, so groups_, seedCell_, lockCell_ and headOneLength_ belong to the
// grouped form, and seedPill_ with its segments to the flat one.
void CloudControls::buildKnobs(QVBoxLayout* root) {
    if (model_.grouped() || model_.inputs().drawsBandsOnly)
        buildGrouped(root);
    else
        buildFlat(root);
}

void CloudControls::buildGrouped(QVBoxLayout* root) {
    const CloudControlsInputs& in = model_.inputs();
    // The refined look applies to the cloud section alone, and the roomy one only on top of it. A
    // full section therefore keeps the 16 inset, knob spacing 10 and stack spacing 6, whatever the
    // two flags say. Refined cloud uses inset 0 with 10 and 4, or 14 and 6 when roomy.
    const bool refinedCloud = in.usesRefinedStudio && in.section == CloudSection::cloud;
    const bool roomy = refinedCloud && in.usesRoomyParticles;
    knobArea_ = new QWidget(this);
    knobArea_->setObjectName(QStringLiteral("qv-cloud-knobs"));
    // Held as the base class because the code below only needs setContentsMargins and addWidget,
    // which the plain column and the flowing bands both have.
    QLayout* bands = nullptr;
    if (roomy) {
        auto* column = new QVBoxLayout(knobArea_);
        column->setSpacing(14);
        column->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        bands = column;
    } else {
        bands = new BandFlowLayout(CloudLayouts::BandFlow{16, refinedCloud ? 4.0 : 10.0}, knobArea_);
    }
    const int inset = refinedCloud ? 0 : (in.section == CloudSection::full ? 16 : 8);
    bands->setContentsMargins(inset, 0, inset, 0);
    const double knobSpacing = roomy ? 14 : 10;
    const double stackSpacing = refinedCloud ? (roomy ? 6 : 4) : 6;
    using Group = OrvaneKit::CloudControlLabels::KnobGroup;

    auto* material = new KnobGroupBox(QStringLiteral("MATERIAL"), knobSpacing, stackSpacing, knobArea_);
    for (CloudKnob k : {CloudKnob::size, CloudKnob::density, CloudKnob::texture, CloudKnob::tone})
        material->flow()->addWidget(makeKnob(k));
    groups_[Group::material] = material;

    auto* output = new KnobGroupBox(QStringLiteral("OUTPUT"), knobSpacing, stackSpacing, knobArea_);
    // Either knob can be missing: the mix needs its site and a binding, and feedback may already
    // sit on the engine line. The box is added to the bands in any case.
    if (model_.mixInOutputBand() && in.mix) output->flow()->addWidget(makeKnob(CloudKnob::mix));
    if (!model_.feedbackOnEngineLine()) output->flow()->addWidget(makeKnob(CloudKnob::feedback));
    groups_[Group::output] = output;

    auto* motion = new KnobGroupBox(QStringLiteral("MOTION"), knobSpacing, stackSpacing, knobArea_);
    for (CloudKnob k : {CloudKnob::position, CloudKnob::spread}) motion->flow()->addWidget(makeKnob(k));
    // The jitter knob and the seed cell share one widget so that the flow treats them as a single
    // item and cannot wrap them onto different lines.
    jitterRow_ = new QWidget(motion);
    auto* jitter = new QHBoxLayout(jitterRow_);
    jitter->setContentsMargins(0, 0, 0, 0);
    jitter->setSpacing(6);
    jitter->addWidget(makeKnob(CloudKnob::jitter), 0, Qt::AlignBottom);
    seedCell_ = new SeedCell([this] { return model_.state.seedDeterministic; }, jitterRow_);
    // One cell stands for both states, so a click writes the opposite of the model's current
    // value; refresh() then repaints the panel from it.
    QObject::connect(seedCell_, &QAbstractButton::clicked, this, [this] {
        model_.setSeed(!model_.state.seedDeterministic);
        refresh();
    });
    jitter->addWidget(seedCell_, 0, Qt::AlignBottom);
    motion->flow()->addWidget(jitterRow_);
    // In the stretch mode: head 1's loop length and the lock, at the common knob size.
    headOneLength_ = makeHeadKnob(model_, 0, HeadKnob::loopLength, model_.knobSize(), motion, [this] {
        // The callback goes through the member, which is null until makeHeadKnob has returned; the
        // test covers a call during construction.
        if (headOneLength_) headOneLength_->refresh();
    });
    motion->flow()->addWidget(headOneLength_);
    lockCell_ = new StretchLockCell(
        model_.knobSize(), [this] { return model_.stretchLocked(); }, [this] { return model_.lockTitle(); },
        motion);
    QObject::connect(lockCell_, &QAbstractButton::clicked, this, [this] {
        // The value the cell drew: every publish of the lock repaints it.
        model_.setStretchHeadsLocked(!model_.stretchLocked());
        refresh();
    });
    motion->flow()->addWidget(lockCell_);
    groups_[Group::motion] = motion;

    // The display order is spelled out here, because walking groups_ would follow the enum's order
    // instead.
    for (Group g : {Group::material, Group::output, Group::motion}) bands->addWidget(groups_[g]);
    root->addWidget(knobArea_);
}

// The ungrouped form. The full section puts its knobs in one row: seven with feedback, six when
// that sits on the engine line. Otherwise there are two centred rows, of four or three knobs and
// then three. No mix knob is made here.
void CloudControls::buildFlat(QVBoxLayout* root) {
    const CloudControlsInputs& in = model_.inputs();
    const bool full = in.section == CloudSection::full;
    knobArea_ = new QWidget(this);
    knobArea_->setObjectName(QStringLiteral("qv-cloud-knobs"));
    auto* column = new QVBoxLayout(knobArea_);
    column->setContentsMargins(full ? 16 : 8, 0, full ? 16 : 8, 0);
    column->setSpacing(10);
    std::vector<CloudKnob> first{CloudKnob::position, CloudKnob::size, CloudKnob::density};
    if (!model_.feedbackOnEngineLine()) first.push_back(CloudKnob::feedback);
    const std::vector<CloudKnob> second{CloudKnob::texture, CloudKnob::spread, CloudKnob::tone};
    if (full) {
        auto* row = new QHBoxLayout;
        row->setSpacing(28);
        for (CloudKnob k : first) row->addWidget(makeKnob(k));
        for (CloudKnob k : second) row->addWidget(makeKnob(k));
        row->addStretch(1);
        column->addLayout(row);
    } else {
        // The list holds pointers to avoid copying the vectors. as_const is needed because a
        // braced list must have one element type, and only second is declared const.
        for (const std::vector<CloudKnob>* knobs : {&std::as_const(first), &second}) {
            auto* row = new QHBoxLayout;
            row->setSpacing(10);
            row->addStretch(1);
            for (CloudKnob k : *knobs) row->addWidget(makeKnob(k));
            row->addStretch(1);
            column->addLayout(row);
        }
    }
    // The jitter row: the jitter knob and the seed pill.
    if (OrvaneKit::CloudModesDistribution::jitterVisible()) {
        jitterRow_ = new QWidget(knobArea_);
        auto* row = new QHBoxLayout(jitterRow_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(full ? 24 : 16);
        if (!full) row->addStretch(1);
        row->addWidget(makeKnob(CloudKnob::jitter));
        seedPill_ = new QWidget(jitterRow_);
        seedPill_->setObjectName(QStringLiteral("qv-seed-pill"));
        auto* pill = new QVBoxLayout(seedPill_);
        pill->setContentsMargins(0, 0, 0, 0);
        pill->setSpacing(3);
        pill->addWidget(textLabel(QString::fromStdString(model_.lbl(Control::seed)),
                                  monoFont(8, OvWeight::semibold, 1.2), OvTheme::inkFaint, seedPill_));
        auto* segments = new QHBoxLayout;
        segments->setSpacing(4);
        seedRegular_ = new SeedSegment(QStringLiteral("REGULAR"), seedPill_);
        seedScatter_ = new SeedSegment(QStringLiteral("SCATTER"), seedPill_);
        // Each segment writes a fixed value rather than toggling, so pressing the one already
        // selected leaves the seed choice as it was.
        QObject::connect(seedRegular_, &QAbstractButton::clicked, this, [this] {
            model_.setSeed(true);
            refresh();
        });
        QObject::connect(seedScatter_, &QAbstractButton::clicked, this, [this] {
            model_.setSeed(false);
            refresh();
        });
        segments->addWidget(seedRegular_);
        segments->addWidget(seedScatter_);
        pill->addLayout(segments);
        row->addWidget(seedPill_);
        row->addStretch(1);
        column->addWidget(jitterRow_);
    }
    root->addWidget(knobArea_);
}

void CloudControls::buildHeads(QVBoxLayout* root) {
    const CloudControlsInputs& in = model_.inputs();
    headsArea_ = new QWidget(this);
    headsArea_->setObjectName(QStringLiteral("qv-playheads"));
    // The playheads row and the full section share the cards' row; the heads page arranges them.
    const bool row = in.section == CloudSection::playheadsRow || in.section == CloudSection::full;
    // The cards are created before any layout, since arrangeHeads places all three by index. Rows
    // get the small knobs and the heads page the large ones.
    for (int i = 0; i < 3; ++i)
        cards_[static_cast<std::size_t>(i)] = new HeadCard(model_, i, !row, headsArea_);
    if (row) {
        auto* layout = new QHBoxLayout(headsArea_);
        layout->setContentsMargins(8, 0, 8, 0);
        layout->setSpacing(12);
        // Equal stretch shares the spare width evenly among the three cards.
        for (HeadCard* card : cards_) layout->addWidget(card, 1);
    } else {
        arrangeHeads();
    }
    root->addWidget(headsArea_);
}

void CloudControls::arrangeHeads() {
    // resizeEvent calls this for every section, so it leaves when no cards exist or when another
    // section has already given them its fixed row.
    if (!headsArea_ || model_.inputs().section != CloudSection::heads) return;
    // The grid when two cards of at least 280 fit side by side with the padding, else a column.
    const bool grid = width() >= 16 + 280 + 10 + 280 + 16;
    // Most resizes do not cross the threshold of 602 and end here: going from 500 to 601 keeps the
    // column, while 602 switches to the grid. The layout test is needed for the first call, when
    // headsInGrid_ is still false and would otherwise match a column that was never built.
    if (headsArea_->layout() && grid == headsInGrid_) return;
    headsInGrid_ = grid;
    // A widget accepts a new layout only once the old one is gone. Deleting the layout leaves the
    // cards alive, as they belong to headsArea_, and on the first call this deletes null, which
    // does nothing.
    delete headsArea_->layout();
    if (grid) {
        auto* layout = new QGridLayout(headsArea_);
        layout->setContentsMargins(16, 0, 16, 0);
        layout->setSpacing(10);
        layout->addWidget(cards_[0], 0, 0);
        layout->addWidget(cards_[1], 0, 1);
        // The third card spans both columns of the second row.
        layout->addWidget(cards_[2], 1, 0, 1, 2);
        for (HeadCard* card : cards_) card->setMinimumWidth(280);
    } else {
        auto* layout = new QVBoxLayout(headsArea_);
        layout->setContentsMargins(16, 0, 16, 0);
        layout->setSpacing(10);
        for (HeadCard* card : cards_) {
            // Clears the minimum of 280 that the grid may have set, so the cards can shrink again
            // with a narrow panel.
            card->setMinimumWidth(0);
            layout->addWidget(card);
        }
    }
}

void CloudControls::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // During the build the panel may not have its final width yet, so the choice between grid and
    // column is made again at each resize.
    arrangeHeads();
}

void CloudControls::buildBpmHeader(QVBoxLayout* root) {
    bpmHeader_ = new QWidget(this);
    bpmHeader_->setObjectName(QStringLiteral("qv-bpm-header"));
    auto* row = new QHBoxLayout(bpmHeader_);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(6);
    row->addWidget(new ColourAccentBar(OvTheme::freeze, bpmHeader_), 0, Qt::AlignVCenter);
    row->addWidget(textLabel(QStringLiteral("PLAYHEADS"), monoFont(12, OvWeight::bold, 0.5), OvTheme::inkDim,
                             bpmHeader_),
                   0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(
        textLabel(QStringLiteral("BPM"), monoFont(9, OvWeight::regular, 0), OvTheme::inkFaint, bpmHeader_), 0,
        Qt::AlignVCenter);
    tempoDown_ = new StepButton(QStringLiteral("\u2212"), QStringLiteral("Tempo down"), bpmHeader_);
    tempoUp_ = new StepButton(QStringLiteral("+"), QStringLiteral("Tempo up"), bpmHeader_);
    // Each click moves the tempo by 1 from the model's current value, then updateHostTempo() runs
    // so the header follows. The same holds for the up button.
    QObject::connect(tempoDown_, &QAbstractButton::clicked, this, [this] {
        model_.setBpm(model_.bpm() - 1);
        updateHostTempo();
    });
    QObject::connect(tempoUp_, &QAbstractButton::clicked, this, [this] {
        model_.setBpm(model_.bpm() + 1);
        updateHostTempo();
    });
    row->addWidget(tempoDown_, 0, Qt::AlignVCenter);
    row->addWidget(tempoUp_, 0, Qt::AlignVCenter);
    tempoText_ = textLabel(QString(), ovFont(10, OvWeight::regular, OvFontDesign::monospaced),
                           OvTheme::inkDim, bpmHeader_);
    row->addWidget(tempoText_, 0, Qt::AlignVCenter);
    // When the host owns the tempo, both step buttons are hidden and the header only shows it. The
    // choice is made from the inputs as they are at build time.
    const bool host = model_.inputs().hostOwnsTempo;
    tempoDown_->setVisible(!host);
    tempoUp_->setVisible(!host);
    // Called only after tempoText_ exists; the label was created empty and has nothing to show
    // until then.
    updateHostTempo();
    root->addWidget(bpmHeader_);
}

} // namespace MirelumeApp
