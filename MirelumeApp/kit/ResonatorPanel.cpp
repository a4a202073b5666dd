/*
 * Keeps a local copy of the exciter's knob values and shows it twice, in the contour and in a row
 * of numeric fields bound to the same values. An edit in either goes through commit(), which
 * passes it on with the patch and engine; reread() works the other way and replaces the local copy
 * from the patch. Both end in refreshControls(), which redraws the controls and decides which of
 * them still matter. The patch is first read when the panel is shown, not in the constructor.
 */
#include "kit/ResonatorPanel.h"

#include "kit/ExciterContourGraphic.h"
#include "kit/KitFonts.h"
#include "kit/OrvaneNumericField.h"
#include "kit/OrvaneSheet.h"
#include "kit/OvColor.h"

#include "OrvaneKit/KnobCurves.h"
#include "OrvaneKit/OrvanePatch.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace MirelumeApp {
namespace {

using Stage = ExciterContourStage;

const char* fieldLabel(Stage stage) {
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
            return "RELEASE";
    }
    return "";
}

QLabel* textLabel(const QString& text, const QFont& font, OvRgb colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ovColor(colour));
    label->setPalette(palette);
    return label;
}

} // namespace

ResonatorPanel::ResonatorPanel(ResonatorPanelInputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("qv-resonator-panel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* header = new QHBoxLayout();
    header->addWidget(
        textLabel(QStringLiteral("EXCITER"), ovFont(OvTextStyle::headline), OvTheme::inkPrimary, this));
    header->addStretch(1);
    if (inputs_.face == ResonatorPanelFace::chainEditor) {
        done_ = new PlainTextButton(QStringLiteral("Done"), ovFont(13, OvWeight::semibold),
                                    ovColor(OvTheme::accent), this);
        done_->setObjectName(QStringLiteral("qv-exciter-chain-done"));
        // Reads the callback at click time, so one set later through setInputs is used. It runs
        // from a copy because it may replace inputs_ or delete the panel, which would destroy the
        // function while it runs.
        QObject::connect(done_, &QAbstractButton::clicked, this, [this] {
            const auto done = inputs_.onChainDone;
            if (done) done();
        });
        header->addWidget(done_);
    }
    column->addLayout(header);

    ExciterContourInputs contour;
    // The bindings look up state_ on each call, so they stay right after reread() replaces it.
    // Setting one changes only the local value; the patch is reached through commit().
    auto knob = [this](Stage stage) {
        return OvBinding<float>{[this, stage] { return state_.knob(stage); },
                                [this, stage](float n) { state_.knob(stage) = n; }};
    };
    contour.delay = knob(Stage::delay);
    contour.attack = knob(Stage::attack);
    contour.decay = knob(Stage::decay);
    contour.sustain = knob(Stage::sustain);
    contour.release = knob(Stage::release);
    contour.commit = [this](Stage stage, float n) { commit(stage, n); };
    contour.plotHeight = 60;
    contour_ = new ExciterContourGraphic(std::move(contour), this);
    column->addWidget(contour_);

    for (Stage stage : kExciterContourStages) {
        const ExciterDisplayRange range = displayRange(stage);
        const bool level = stage == Stage::sustain;
        // The field works in display units while the state holds normalised values; the two
        // lambdas at the end convert between them.
        auto* field = new OrvaneNumericField(
            QString::fromLatin1(fieldLabel(stage)),
            exciterContourDisplayBinding(stage, knob(stage), [this, stage](float n) { commit(stage, n); }),
            range.lower, range.upper, level ? 1.0f : 10.0f,
            level ? QStringLiteral("%") : QStringLiteral("ms"),
            [stage](float v) { return exciterContourNormalized(stage, v); },
            [stage](float n) { return exciterContourDisplayValue(stage, n); }, this);
        // The stage's enum value is the index, so the values must stay within 0 to 4.
        fields_[static_cast<int>(stage)] = field;
        column->addWidget(field);
    }
    mootNote_ = textLabel(QStringLiteral("No effect: armed exciters are one-shot"),
                          ovFont(OvTextStyle::caption), OvTheme::inkFaint, this);
    column->addWidget(mootNote_);
    // Needs the contour, every field and the note to exist, since it uses them unchecked.
    refreshControls();
}

ResonatorPanel::~ResonatorPanel() = default;

void ResonatorPanel::setInputs(ResonatorPanelInputs inputs) {
    // Compared before the move below empties the new inputs into inputs_. A different patch
    // pointer alone does not cause a reread; a token has to change with it.
    const bool tokenChanged =
        inputs.loadToken != inputs_.loadToken || inputs.reseedToken != inputs_.reseedToken;
    const auto face = inputs_.face;
    inputs_ = std::move(inputs);
    // The face is fixed at construction in this form of the panel.
    inputs_.face = face;
    if (tokenChanged) reread();
}

void ResonatorPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events come again after each hiding; only the first one rereads.
    if (!shownOnce_) {
        shownOnce_ = true;
        reread();
    }
}

bool ResonatorPanel::envelopeMoot() const {
    using OrvaneKit::ExciterSlotKind;
    const auto armed = [](ExciterSlotKind k) { return k != ExciterSlotKind::off; };
    // With both slots off there is nothing to call one-shot, so the envelope counts as live.
    if (!armed(state_.exciterSlotA) && !armed(state_.exciterSlotB)) return false;
    // An unarmed slot has no say: a one-shot in A with B off gives true, but arming B with a
    // sustained kind gives false.
    return (!armed(state_.exciterSlotA) || OrvaneKit::isOneShot(state_.exciterSlotA)) &&
           (!armed(state_.exciterSlotB) || OrvaneKit::isOneShot(state_.exciterSlotB));
}

void ResonatorPanel::reread() {
    if (!inputs_.patch) return;
    state_ = ResonatorPanelExciterState::from(inputs_.patch->params.get());
    ++rereads_;
    refreshControls();
}

void ResonatorPanel::commit(Stage stage, float normalized) {
    // Without both a patch and an engine nothing is committed, yet the controls still refresh from
    // state_.
    if (inputs_.patch && inputs_.engine) state_.commit(stage, normalized, *inputs_.patch, *inputs_.engine);
    refreshControls();
}

void ResonatorPanel::refreshControls() {
    const bool moot = envelopeMoot();
    contour_->setMoot(moot);
    contour_->refresh();
    for (Stage stage : kExciterContourStages) {
        OrvaneNumericField* field = fields_[static_cast<int>(stage)];
        field->refresh();
        // Delay stays enabled and undimmed even when the envelope is moot.
        if (stage == Stage::delay) continue;
        field->setEnabled(!moot);
        // Refreshes follow every commit, so an effect already in place is kept. The field owns it,
        // and setting null below deletes it.
        if (moot && !field->graphicsEffect()) {
            auto* effect = new QGraphicsOpacityEffect(field);
            effect->setOpacity(kMootFieldOpacity);
            field->setGraphicsEffect(effect);
        } else if (!moot) {
            field->setGraphicsEffect(nullptr);
        }
    }
    mootNote_->setVisible(moot);
}

} // namespace MirelumeApp
