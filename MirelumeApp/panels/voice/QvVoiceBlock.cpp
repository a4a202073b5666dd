/*
 * Shows a VOICE element with a gear while the patch calls for the sung voice, and fills the sheet
 * that the gear opens. The block follows the patch's params and makes or drops its element, gear
 * and model together; the gear's factory builds each sheet content on that same model. Inside the
 * sheet, controls write to the model and showState reads everything back from it. A patch change,
 * the switch, the button and a timer that runs while the sheet is shown each lead to showState.
 */
#include "panels/voice/QvVoiceBlock.h"

#include "OrvaneKit/OrvanePatch.h"
#include "kit/KitFonts.h"
#include "kit/OrvaneDarkCard.h"
#include "kit/OrvaneFader.h"
#include "kit/OrvaneSheet.h"
#include "kit/OvColor.h"
#include "model/QvEngineFacade.h"
#include "panels/shared/model/PanelText.h"
#include "visualizers/VizFrameInput.h"
#include "panels/particles/CloudPanelText.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>

namespace MirelumeApp {

using cloudtext::textLabel;

namespace {

// The passage number lives in the link shared with the word board, not in the patch's params, so
// no patch notice announces a new passage and the sheet polls for it.
constexpr double kPassageRefreshSeconds = 0.5;

QFont tracked(QFont f, qreal tracking) {
    setTracking(f, tracking);
    return f;
}

// A card of the sheet: its title over its rows, on the dark card.
QWidget* card(const QString& title, QWidget* parent, QVBoxLayout*& rows) {
    auto* box = new OrvaneDarkCardWidget(10, ovColor(OvTheme::cardSurface), parent);
    rows = new QVBoxLayout(box);
    rows->setContentsMargins(12, 12, 12, 12);
    rows->setSpacing(12);
    rows->addWidget(
        textLabel(title, tracked(ovFont(OvTextStyle::caption, OvWeight::bold), 1), OvTheme::inkDim, box));
    return box;
}

} // namespace

// ---- the sheet's content ----

QvVoiceSheetContent::QvVoiceSheetContent(VoiceBlockModel& model, OrvaneKit::OrvanePatch& patch,
                                         QWidget* parent)
    : QWidget(parent), model_(model), patch_(patch) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(14);

    QVBoxLayout* routing = nullptr;
    stack->addWidget(card(QStringLiteral("ROUTING"), this, routing));
    // Builds one row: the caption and its readout on a line, the fader below. The readout and
    // fader go out through the references into the members, which showState uses without a null
    // check, so both rows have to exist before it first runs.
    const auto faderRow = [&](const char* label, float reset, QLabel*& readout, OrvaneFader*& fader,
                              bool toResonator) {
        auto* row = new QVBoxLayout();
        row->setSpacing(5);
        auto* line = new QHBoxLayout();
        const QFont caption = ovFont(OvTextStyle::caption);
        line->addWidget(textLabel(QString::fromUtf8(label), caption, OvTheme::inkPrimary, this), 0,
                        Qt::AlignVCenter);
        line->addStretch(1);
        readout = textLabel(QString(), caption, OvTheme::inkDim, this);
        line->addWidget(readout, 0, Qt::AlignVCenter);
        row->addLayout(line);
        FaderInputs in;
        in.accessibilityLabel = "Vocal synth " + QString::fromUtf8(label).toLower().toStdString();
        // The fader keeps these closures after the constructor has returned, so they capture the
        // flag by value; a reference to this call's parameter would dangle.
        in.value = [this, toResonator] { return toResonator ? model_.toResonator() : model_.direct(); };
        in.setValue = [this, toResonator](float v) {
            if (toResonator)
                model_.setToResonator(v);
            else
                model_.setDirect(v);
        };
        in.defaultValue = reset;
        in.tint = OvTheme::accent;
        in.fineEnabled = true;
        fader = new OrvaneFader(std::move(in), this);
        row->addWidget(fader);
        routing->addLayout(row);
    };
    // The reset values, 0 for the send and 1 for the direct level, match what the model reports
    // when it has no patch.
    faderRow("TO RESONATOR", 0.0f, toResonatorReadout_, toResonator_, true);
    faderRow("DIRECT", 1.0f, directReadout_, direct_, false);

    QVBoxLayout* words = nullptr;
    stack->addWidget(card(QStringLiteral("WORDS"), this, words));
    switch_ = new QCheckBox(QStringLiteral("Sing a Word Flipper passage"), this);
    switch_->setFont(ovFont(OvTextStyle::caption));
    QPalette pal = switch_->palette();
    pal.setColor(QPalette::WindowText, ovColor(OvTheme::inkPrimary));
    switch_->setPalette(pal);
    // Only a real toggle gets here: showState blocks the switch's signals when it copies the
    // model's state into it.
    QObject::connect(switch_, &QAbstractButton::toggled, this, [this](bool on) {
        model_.setWordsOn(on);
        showState();
    });
    words->addWidget(switch_);
    // One parent for the passage, hint and button, so a single setVisible in showState hides or
    // shows them together.
    words_ = new QWidget(this);
    auto* wordRows = new QVBoxLayout(words_);
    wordRows->setContentsMargins(0, 0, 0, 0);
    wordRows->setSpacing(12);
    auto* readout = new QVBoxLayout();
    readout->setSpacing(4);
    passage_ = textLabel(QString(), ovFont(10, OvWeight::regular, OvFontDesign::monospaced), OvTheme::inkDim,
                         words_);
    passage_->setWordWrap(true);
    attribution_ = textLabel(QString(), ovFont(9, OvWeight::regular, OvFontDesign::monospaced),
                             OvTheme::inkFaint, words_);
    readout->addWidget(passage_);
    readout->addWidget(attribution_);
    wordRows->addLayout(readout);
    hint_ = textLabel(QStringLiteral("With the Word Flipper skin up, tap the board for the next one."),
                      ovFont(9), OvTheme::inkFaint, words_);
    hint_->setWordWrap(true);
    wordRows->addWidget(hint_);
    next_ = new PlainTextButton(QStringLiteral("NEXT PASSAGE"),
                                ovFont(10, OvWeight::bold, OvFontDesign::monospaced),
                                ovColor(OvTheme::accent), words_);
    next_->setAccessibleName(QStringLiteral("NEXT PASSAGE"));
    // Refreshing here shows the new passage at once instead of up to half a second later at the
    // next timer tick.
    QObject::connect(next_, &QAbstractButton::clicked, this, [this] {
        model_.nextPassage();
        showState();
    });
    wordRows->addWidget(next_, 0, Qt::AlignLeft);
    words->addWidget(words_);
    stack->addStretch(1);

    // The faders show the patch: a change made elsewhere shows at once.
    patchWatch_ = patch_.params.subscribe([this](const OrvaneKit::OrvanePresetParams&) { showState(); });
    // The switch follows whether the engine sings words now.
    model_.sheetAppeared();
    showState();
}

void QvVoiceSheetContent::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Started on each show and cancelled on each hide, so a hidden sheet does no polling.
    timer_ = foundation::MainQueue::main().startTimer(kPassageRefreshSeconds, [this] { showState(); });
}

void QvVoiceSheetContent::hideEvent(QHideEvent* event) {
    timer_.cancel();
    QWidget::hideEvent(event);
}

void QvVoiceSheetContent::showState() {
    toResonatorReadout_->setText(QString::fromStdString(wholePercent(model_.toResonator())));
    directReadout_->setText(QString::fromStdString(wholePercent(model_.direct())));
    toResonator_->refresh();
    direct_->refresh();
    const bool on = model_.wordsOn();
    // Without the blocker, setChecked would emit toggled, and the handler would call showState
    // again from inside itself.
    if (switch_->isChecked() != on) {
        const QSignalBlocker quiet(switch_);
        switch_->setChecked(on);
    }
    words_->setVisible(on);
    // While the words are off the labels are hidden and keep their old text; it is replaced on the
    // next pass with the switch on.
    if (on) {
        passage_->setText(QString::fromStdString(model_.currentPassage()));
        attribution_->setText(QString::fromStdString(model_.currentAttribution()));
    }
}

// ---- the block ----

QvVoiceBlock::QvVoiceBlock(QvVoiceBlockInputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    if (inputs_.patch)
        patchWatch_ =
            inputs_.patch->params.subscribe([this](const OrvaneKit::OrvanePresetParams& p) { follow(p); });
    // Sets the starting state from the current params. A repeated call with the same visibility
    // changes nothing, because follow acts only on a flip.
    if (inputs_.patch) follow(inputs_.patch->params.get());
}

// Ends the subscription before the members go, so a patch change cannot call follow on a block
// that is being torn down.
QvVoiceBlock::~QvVoiceBlock() { patchWatch_ = {}; }

void QvVoiceBlock::follow(const OrvaneKit::OrvanePresetParams& p) {
    const bool show = inputs_.facade && VoiceBlockModel::visible(p);
    // Acts only when visibility flips. A fader drag edits the params too, but show stays true and
    // element_ is set, so the element and its open sheet are kept.
    if (show == (element_ != nullptr)) return;
    if (!show) {
        // The gear is a child of element_ and goes with it. Its factory holds a raw pointer to the
        // model, so the widgets are deleted before the model is reset.
        delete element_;
        element_ = nullptr;
        gear_ = nullptr;
        model_.reset();
        updateGeometry();
        return;
    }
    // Made anew each time the patch brings the block back: the switch starts off.
    std::shared_ptr<VizVocalLink> link = inputs_.facade->vocalLink();
    // Both closures copy the shared pointer, which keeps the link alive for as long as the model
    // may read or move the passage.
    model_ = std::make_unique<VoiceBlockModel>(
        &inputs_.facade->engine(), inputs_.patch,
        VoiceBlockModel::PassageLink{[link] { return link->passage; },
                                     [link](std::int64_t p) { link->passage = p; }},
        inputs_.corpus);
    element_ = new QWidget(this);
    element_->setObjectName(QStringLiteral("qv-voice-block"));
    auto* row = new QHBoxLayout(element_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(textLabel(QStringLiteral("VOICE"),
                             tracked(ovFont(OvTextStyle::caption2, OvWeight::semibold), 0.5), OvTheme::inkDim,
                             element_),
                   0, Qt::AlignVCenter);
    VoiceBlockModel* model = model_.get();
    OrvaneKit::OrvanePatch* patch = inputs_.patch;
    gear_ = new GearSheet(
        QStringLiteral("VOICE ROUTING"), QStringLiteral("slider.horizontal.3"),
        [model, patch]() -> QWidget* { return new QvVoiceSheetContent(*model, *patch); }, element_);
    row->addWidget(gear_, 0, Qt::AlignVCenter);
    layout()->addWidget(element_);
    // Qt does not show a child added to a parent that is already visible, so this has to be asked
    // for.
    element_->show();
    updateGeometry();
}

// Null while the block is hidden, while no sheet exists, or if the sheet holds some other widget.
QvVoiceSheetContent* QvVoiceBlock::content() const {
    if (!gear_ || !gear_->sheet()) return nullptr;
    return dynamic_cast<QvVoiceSheetContent*>(gear_->sheet()->content());
}

QSize QvVoiceBlock::sizeHint() const { return element_ ? element_->sizeHint() : QSize(0, 0); }

} // namespace MirelumeApp
