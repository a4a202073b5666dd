/*
 * Assembles one of three faces from shared pieces and keeps its widgets in step with core_, which
 * holds the model's state. Edits go from a widget through its callbacks into core_. What comes
 * back is either refreshControls, which re-reads values into existing widgets, or exciterChanged,
 * which first brings the exciter area up to date and then calls refreshControls. The patch is read
 * again on the first show and when a token given to setInputs changes. The toggle chip and the
 * voice meter know nothing of the panel and work through callbacks.
 */
#include "panels/resonator/ResonatorPanel.h"

#include "panels/resonator/ResonatorFaceWidgets.h"
#include "panels/resonator/ResonatorPlayRows.h"

#include "kit/KitFonts.h"
#include "kit/OrvaneDarkCard.h"
#include "kit/OrvaneKnob.h"
#include "kit/OrvaneMenuPicker.h"
#include "kit/OrvaneSheet.h"
#include "kit/OvColor.h"
#include "kit/PaintHelpers.h"
#include "kit/ViewEnvironment.h"
#include "model/OvTheme.h"

#include "OrvaneKit/OrvaneEngine.h"
#include "OrvaneKit/ResonatorModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

namespace {

using Stage = ExciterContourStage;

QFont chipFont() {
    QFont f = ovFont(9, OvWeight::bold, OvFontDesign::monospaced);
    setTracking(f, 0.5);
    return f;
}

} // namespace

// ---- the toggle chip ----

ResonatorToggleChip::ResonatorToggleChip(const QString& title, bool on, QWidget* parent)
    : QAbstractButton(parent), on_(on) {
    setText(title);
    setAccessibleName(title);
    // Qt flips the checked state by itself on a click, while painting goes by on_. A press alone
    // therefore does not change the look; setOn brings the two together again.
    setCheckable(true);
    setChecked(on);
    setFont(chipFont());
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ResonatorToggleChip::setOn(bool on) {
    on_ = on;
    setChecked(on);
    update();
}

QSize ResonatorToggleChip::sizeHint() const {
    const QFontMetricsF fm(font());
    return QSizeF(std::ceil(fm.horizontalAdvance(text()) + 2 * kPadX), std::ceil(fm.height() + 2 * kPadY))
        .toSize();
}

void ResonatorToggleChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    p.fillPath(continuousRoundedRect(r, kRadius),
               on_ ? ovColor(OvTheme::accent) : ovColor(OvTheme::scopeBg, 0.6));
    strokeInside(p, r, kRadius, on_ ? ovColor(OvTheme::accent) : ovColor(OvTheme::knobChamfer), kBorder);
    p.setFont(font());
    p.setPen(on_ ? ovColor(OvTheme::scopeBg) : ovColor(OvTheme::inkFaint));
    p.drawText(r, Qt::AlignCenter, text());
}

// ---- the voice meter ----

ResonatorVoiceMeter::ResonatorVoiceMeter(std::function<std::int64_t()> activeVoices,
                                         std::function<std::int64_t()> polyphony, QWidget* parent)
    : QWidget(parent), activeVoices_(std::move(activeVoices)), polyphony_(std::move(polyphony)) {
    setObjectName(QStringLiteral("qv-resonator-voice-meter"));
    // The voice chips beside it say the same in words: the dots are decoration for assistive tools.
    hideFromAccessibility(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

int ResonatorVoiceMeter::dotCount() const { return voiceMeterDotCount(polyphony_ ? polyphony_() : 1); }

void ResonatorVoiceMeter::polyphonyChanged() {
    updateGeometry();
    update();
}

// active_ is the count last read, shown_ the eased value that is drawn. The early return matters
// because the timer calls this repeatedly: animating again for an unchanged count would keep
// restarting the ease.
void ResonatorVoiceMeter::tick() {
    const std::int64_t now = activeVoices_ ? activeVoices_() : 0;
    if (now == active_) {
        update();
        return;
    }
    active_ = now;
    // Starts from shown_, not from the old count, so a change in the middle of an ease goes on
    // from what is on screen. From 2 to 4 voices, shown_ passes through 2.5 and 3, and the dots
    // light one after the other.
    animator_.animate(
        shown_, static_cast<double>(now), AnimationCurve::easeOut(kEase),
        [this](double v) {
            shown_ = v;
            update();
        },
        ViewEnvironment::get(this, Env::reduceMotion));
}

// n dots have n - 1 gaps between them. The kGlow margin on each side leaves room for the halo that
// paintEvent draws past a dot's edge.
QSize ResonatorVoiceMeter::sizeHint() const {
    const int n = dotCount();
    return QSizeF(n * kDot + (n - 1) * kSpacing + 2 * kGlow, kDot + 2 * kGlow).toSize();
}

// The direct tick reads the count at once instead of after a whole interval. The timer then runs
// until hideEvent cancels it, so a hidden meter does not poll for voices.
void ResonatorVoiceMeter::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    tick();
    timer_ = foundation::MainQueue::main().startTimer(kInterval, [this] { tick(); });
}

void ResonatorVoiceMeter::hideEvent(QHideEvent* event) {
    timer_.cancel();
    QWidget::hideEvent(event);
}

void ResonatorVoiceMeter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const int n = dotCount();
    const QColor lit = ovColor(OvTheme::accent);
    const QColor unlit = ovColor(OvTheme::inkFaint, 0.22);
    // With shown_ at 2.5, dots 0 and 1 get an amount of 1, dot 2 gets 0.5 and the later ones 0.
    for (int i = 0; i < n; ++i) {
        // How far the eased count has reached into this dot: 0 unlit, 1 lit.
        const double amount = std::clamp(shown_ - i, 0.0, 1.0);
        const QPointF centre(kGlow + i * (kDot + kSpacing) + kDot / 2.0, kGlow + kDot / 2.0);
        if (amount > 0) {
            QRadialGradient glow(centre, kDot / 2.0 + kGlow);
            glow.setColorAt(0.5, ovColor(OvTheme::accent, 0.7 * amount));
            glow.setColorAt(1.0, ovColor(OvTheme::accent, 0.0));
            p.setBrush(glow);
            p.drawEllipse(centre, kDot / 2.0 + kGlow, kDot / 2.0 + kGlow);
        }
        QColor fill;
        fill.setRgbF(static_cast<float>(unlit.redF() + (lit.redF() - unlit.redF()) * amount),
                     static_cast<float>(unlit.greenF() + (lit.greenF() - unlit.greenF()) * amount),
                     static_cast<float>(unlit.blueF() + (lit.blueF() - unlit.blueF()) * amount),
                     static_cast<float>(unlit.alphaF() + (lit.alphaF() - unlit.alphaF()) * amount));
        p.setBrush(fill);
        p.drawEllipse(centre, kDot / 2.0, kDot / 2.0);
    }
}

// ---- the panel ----

ResonatorPanel::ResonatorPanel(ResonatorPanelInputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), core_(inputs_.engine, inputs_.patch),
      members_(
          core_, [this] { return inputs_.face; }, [this] { exciterChanged(); }) {
    setObjectName(QStringLiteral("qv-resonator-panel"));
    core_.onModelChange = [this](std::int64_t raw) { modelChanged(raw); };
    // The slot B picker's change handler: it runs while that picker is on screen, for a pick and
    // for the change a re-read makes alike.
    core_.onSlotBChange = [this](std::int64_t raw) {
        if (members_.shownSlotBPicker()) core_.applySlotB(raw);
    };

    const ResonatorPanelFace face = inputs_.face;
    column_ = new QVBoxLayout(this);
    // The chain editor has no padding because paintEvent draws no card around it either.
    const int padding = face == ResonatorPanelFace::chainEditor ? 0 : 12;
    column_->setContentsMargins(padding, padding, padding, padding);
    column_->setSpacing(face == ResonatorPanelFace::automatic ? 10 : 6);
    column_->setAlignment(Qt::AlignTop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    switch (face) {
        case ResonatorPanelFace::simple:
            buildSimpleFace(column_);
            break;
        case ResonatorPanelFace::chainEditor:
            buildChainEditorFace(column_);
            break;
        case ResonatorPanelFace::automatic:
            buildAutomaticFace(column_);
            break;
    }
    refreshControls();
}

ResonatorPanel::~ResonatorPanel() = default;

QWidget* ResonatorPanel::buildHeader(bool withModelPicker) {
    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("qv-resonator-header"));
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new ResonatorAccentBar(header_), 0, Qt::AlignVCenter);
    QFont titleFont = ovFont(12, OvWeight::bold, OvFontDesign::monospaced);
    setTracking(titleFont, 0.5);
    row->addWidget(resonatorText(QStringLiteral("RESONATOR"), titleFont, OvTheme::inkDim, header_), 0,
                   Qt::AlignVCenter);
    if (withModelPicker) {
        // The picker without its caption, in a row of its own.
        auto* pickerRow = new QHBoxLayout;
        pickerRow->setSpacing(8);
        pickerRow->addWidget(buildModelPicker(header_), 0, Qt::AlignVCenter);
        row->addLayout(pickerRow);
    }
    row->addStretch(1);
    gear_ = new GearSheet(
        QStringLiteral("ORVANE"), QStringLiteral("slider.horizontal.3"),
        [this] { return makeAdvancedControls(ResonatorPanelLayout::collapsed, nullptr); }, header_);
    gear_->setObjectName(QStringLiteral("qv-resonator-gear"));
    row->addWidget(gear_, 0, Qt::AlignVCenter);
    return header_;
}

OrvaneMenuPicker* ResonatorPanel::buildModelPicker(QWidget* parent) {
    std::vector<MenuPickerRow> rows;
    for (OrvaneKit::ResonatorModel m : OrvaneKit::allCases<OrvaneKit::ResonatorModel>())
        rows.push_back({QString::fromUtf8(OrvaneKit::displayName(m).data(),
                                          static_cast<int>(OrvaneKit::displayName(m).size())),
                        OrvaneKit::rawValue(m), true});
    modelPicker_ = new OrvaneMenuPicker(
        QStringLiteral("Model"), std::move(rows),
        {[this] { return core_.state.model; }, [this](std::int64_t v) { core_.chooseModel(v); }}, parent);
    modelPicker_->setObjectName(QStringLiteral("qv-resonator-model"));
    return modelPicker_;
}

QWidget* ResonatorPanel::buildCoreKnobs(QWidget* parent) {
    // The row holds the group; spread, the group takes the row's full width with the knobs centred.
    auto* rowWidget = new QWidget(parent);
    auto* outer = new QHBoxLayout(rowWidget);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(8);
    coreKnobs_ = new QWidget(rowWidget);
    coreKnobs_->setObjectName(QStringLiteral("qv-resonator-core-knobs"));
    auto* row = new QHBoxLayout(coreKnobs_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    if (inputs_.spreadsKnobs) row->addStretch(1);
    for (const ResonatorCoreKnobRow& r : resonatorCoreKnobs()) {
        const ResonatorCoreKnob which = r.knob;
        KnobInputs k;
        // The label is a value fixed now, while the format closure below asks for the model on
        // each call. That is why refreshControls has to rewrite the harmonics label after a model
        // change but not its format.
        k.label = which == ResonatorCoreKnob::harmonics ? harmonicsKnobLabel(core_.state.model) : r.label;
        k.value = [this, which] { return core_.coreKnobValue(which); };
        k.setValue = [this, which](float v) { core_.setCoreKnobValue(which, v); };
        k.onChange = [this, which](float v) { core_.commitCoreKnob(which, v); };
        if (which == ResonatorCoreKnob::harmonics)
            k.format = [this](float v) { return harmonicsReadout(core_.state.model, v); };
        k.defaultValue = kResonatorCoreKnobDefault;
        k.size = kResonatorCoreKnobSize;
        k.fineEnabled = true;
        k.showsValueReadout = true;
        k.externalAddress = r.address;
        k.movementParam = r.movement;
        auto* knob = new OrvaneKnob(std::move(k), coreKnobs_);
        // Indexed by the enum's value, so refreshControls finds the harmonics knob without a
        // search. Each enum value must stay below the array's size.
        knobs_[static_cast<std::size_t>(which)] = knob;
        row->addWidget(knob, 0, Qt::AlignVCenter);
    }
    // Spread, the stretches on both sides centre the knobs in a group that takes the whole row.
    // Otherwise the group is held at its own size and the stretch after it keeps it at the row's
    // start.
    if (inputs_.spreadsKnobs) {
        row->addStretch(1);
        outer->addWidget(coreKnobs_, 1);
    } else {
        coreKnobs_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        outer->addWidget(coreKnobs_, 0, Qt::AlignVCenter);
        outer->addStretch(1);
    }
    return rowWidget;
}

// The meter pulls both numbers itself: the voices on its timer, with 0 when there is no engine,
// and the polyphony when it is measured or painted. refreshControls tells it that the polyphony
// may have changed.
ResonatorVoiceMeter* ResonatorPanel::buildVoiceMeter() {
    voiceMeter_ = new ResonatorVoiceMeter(
        [this]() -> std::int64_t { return inputs_.engine ? inputs_.engine->activeVoices() : 0; },
        [this] { return core_.state.polyphony; }, this);
    return voiceMeter_;
}

ExciterContourGraphic* ResonatorPanel::makeExciterContourRow(ResonatorPanelLayout, bool moot,
                                                             QWidget* parent) {
    // Every caller passes the collapsed layout: the plot is 44 points high at every width.
    ExciterContourInputs contour;
    auto knob = [this](Stage stage) {
        return OvBinding<float>{[this, stage] { return core_.exciterKnob(envelopeStageOf(stage)); },
                                [this, stage](float n) { core_.setExciterKnob(envelopeStageOf(stage), n); }};
    };
    contour.delay = knob(Stage::delay);
    contour.attack = knob(Stage::attack);
    contour.decay = knob(Stage::decay);
    contour.sustain = knob(Stage::sustain);
    contour.release = knob(Stage::release);
    // Changes through the bindings above do not refresh the panel; a commit does, and only after
    // core_ has taken the value, so that the other controls read the committed state.
    contour.commit = [this](Stage stage, float n) {
        core_.commitExciterContour(envelopeStageOf(stage), n);
        refreshControls();
    };
    contour.moot = moot;
    contour.plotHeight = 44;
    auto* graphic = new ExciterContourGraphic(std::move(contour), parent);
    graphic->setObjectName(QStringLiteral("qv-exciter-contour"));
    graphic->setSizePolicy(QSizePolicy::Expanding, graphic->sizePolicy().verticalPolicy());
    return graphic;
}

// The tokens have to be compared before inputs_ is overwritten. The face is carried over, and an
// incoming one ignored, because the widgets were built for the old one. setTargets comes before
// the re-read so that reseed() works on the new patch.
void ResonatorPanel::setInputs(ResonatorPanelInputs inputs) {
    const bool tokenChanged =
        inputs.loadToken != inputs_.loadToken || inputs.reseedToken != inputs_.reseedToken;
    const ResonatorPanelFace face = inputs_.face;
    inputs_ = std::move(inputs);
    inputs_.face = face;
    core_.setTargets(inputs_.engine, inputs_.patch);
    if (tokenChanged)
        reseed();
    else
        refreshControls(); // the editing flag may have changed
}

// Later shows leave the model as it is. Reading here and not in the constructor matters to
// modelChanged, which applies a model only while its picker is visible; during construction it is
// not.
void ResonatorPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        reseed();
    }
}

void ResonatorPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const double w = event->size().width();
    if (widthProbeAccepts(w, core_.state.measuredWidth)) core_.state.measuredWidth = w;
    if (inputs_.face == ResonatorPanelFace::automatic && wantsCompactSplit() != split_) {
        // Built anew outside the resize: the layout that sent it is still running.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Asked again because another resize may come before the queued call runs, and the
                // groups may then need no rebuild. With the panel as context object, Qt drops the
                // call if the panel is destroyed first.
                if (wantsCompactSplit() != split_) buildCompactGroups();
            },
            Qt::QueuedConnection);
    }
}

double ResonatorPanel::panelWidth() const {
    return resonatorPanelWidth(ViewEnvironment::get(this, Env::orvanePanelWidth), core_.state.measuredWidth);
}

void ResonatorPanel::paintEvent(QPaintEvent*) {
    if (inputs_.face == ResonatorPanelFace::chainEditor) return;
    QPainter p(this);
    paintOrvaneDarkCard(p, QRectF(rect()), 10, ovColor(OvTheme::cardSurface));
}

// Without a patch nothing is read or rebuilt, and rereads_ does not count the call. exciterChanged
// comes last because it works from the state core_ has just read; it ends in refreshControls, so
// no separate refresh is needed.
void ResonatorPanel::reseed() {
    if (!inputs_.patch) return;
    core_.reseed();
    ++rereads_;
    exciterChanged();
}

void ResonatorPanel::resetExciterChain() {
    core_.resetExciterChain();
    exciterChanged();
}

// The simple face and the chain editor go through their build functions again, while the automatic
// face refreshes its deck and performance row, each only if it exists. refreshControls comes last
// so that it also reaches widgets just built.
void ResonatorPanel::exciterChanged() {
    switch (inputs_.face) {
        case ResonatorPanelFace::simple:
            buildSimpleShapingRow();
            break;
        case ResonatorPanelFace::chainEditor:
            buildChainEditorSlotArea();
            if (filter_) filter_->refresh();
            break;
        case ResonatorPanelFace::automatic:
            if (deck_) deck_->refresh();
            if (performance_) performance_->refresh();
            break;
    }
    refreshControls();
}

// With no visible picker the model is not applied here, but the exciter area is still brought up
// to date. Applying comes first, because that area then shows what core_ holds.
void ResonatorPanel::modelChanged(std::int64_t raw) {
    // The picker's change handler: it runs while a model picker is on screen, for a pick and for
    // the change a re-read makes alike.
    if (modelPicker_ && modelPicker_->isVisible()) core_.applyModel(raw);
    // The pickers and shaping rows depend on the model.
    exciterChanged();
}

void ResonatorPanel::refreshControls() {
    if (modelPicker_) modelPicker_->refresh();
    if (OrvaneKnob* harmonics = knobs_[static_cast<std::size_t>(ResonatorCoreKnob::harmonics)]) {
        const std::string label = harmonicsKnobLabel(core_.state.model);
        // Models can have labels of different widths, hence the new geometry, asked for only on a
        // real change. The label is set ahead of the loop below so that the knob's refresh already
        // finds it.
        if (harmonics->model().inputs().label != label) {
            harmonics->model().inputs().label = label;
            harmonics->updateGeometry();
        }
    }
    for (OrvaneKnob* knob : knobs_)
        if (knob) knob->refresh();
    if (voiceMeter_) voiceMeter_->polyphonyChanged();
    if (voicesRow_) voicesRow_->refresh();
    switch (inputs_.face) {
        case ResonatorPanelFace::simple:
            refreshSimpleFace();
            break;
        case ResonatorPanelFace::chainEditor:
            refreshChainEditor();
            break;
        case ResonatorPanelFace::automatic:
            refreshCompactGroups();
            break;
    }
}

ResonatorToggleChip* ResonatorPanel::makeDryToggle(QWidget* parent) {
    auto* chip = new ResonatorToggleChip(QStringLiteral("DRY"), core_.state.dryParity, parent);
    chip->setObjectName(QStringLiteral("qv-resonator-dry"));
    // toggleDry returns the state to show, so the chip follows core_ and not the check state Qt
    // flipped on the press. The chip is also the connection's context, which ends the connection
    // when the chip is destroyed.
    QObject::connect(chip, &QAbstractButton::clicked, chip, [this, chip] { chip->setOn(core_.toggleDry()); });
    return chip;
}

ResonatorToggleChip* ResonatorPanel::makeTamerChip(const QString& title, bool on,
                                                   std::function<void(bool)> set, QWidget* parent) {
    // The connection below owns `set` and lasts as long as the chip, so whatever `set` refers to
    // must live at least as long.
    auto* chip = new ResonatorToggleChip(title, on, parent);
    // The chip keeps no state: the caller rebuilds it from the patch after `set`.
    QObject::connect(chip, &QAbstractButton::clicked, chip,
                     [chip, set = std::move(set)] { tamerChipPress(chip->isOn(), set); });
    return chip;
}

QWidget* ResonatorPanel::makeSectionHeader(const QString& title, QWidget* trailing, QWidget* parent) {
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new ResonatorAccentBar(header), 0, Qt::AlignVCenter);
    QFont font = ovFont(10, OvWeight::semibold, OvFontDesign::monospaced);
    setTracking(font, 0.2);
    QLabel* label = resonatorText(title, font, OvTheme::inkDim, header);
    // The fixed width leaves the free space to the stretch, which pushes the trailing widget to
    // the far end.
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addWidget(label, 0, Qt::AlignVCenter);
    row->addStretch(1);
    if (trailing) {
        // The header becomes the owner, whatever parent the caller gave the widget; null means a
        // header without one.
        trailing->setParent(header);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    return header;
}

} // namespace MirelumeApp
