/*
 * Builds the ribbon strip's widgets and ties them to one GlissStripModel, which holds the playing
 * state and decides what sounds. The constructor turns the host's inputs into the model's,
 * choosing how notes reach the engine, then lays out the octave column, the transport card if
 * there is a driver, and the ribbon column. Clicks change the model first and ask for repaints
 * afterwards; syncPopovers opens and closes the popovers from the model's anchor. Show, hide and
 * environment events are passed on, so the model has its tuning before it appears and lets go of
 * its notes when the strip is hidden.
 */
#include "gliss/GlissStrip.h"

#include "gliss/GlissRibbon.h"
#include "gliss/GlissSettingsViews.h"
#include "gliss/model/GlissStripModel.h"
#include "kit/KitFonts.h"
#include "kit/KitIcons.h"
#include "kit/OvColor.h"
#include "kit/PaintHelpers.h"
#include "kit/QvPopover.h"
#include "kit/ViewEnvironment.h"
#include "model/OvTheme.h"
#include "model/AutoPlayerDriver.h"

#include <OrvaneKit/OrvaneEngine.h>

#include <QAbstractButton>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace MirelumeApp {

namespace {

// An engine the host lends without sharing it (no driver to take a shared handle from).
class LentEngineNotes final : public GlissNotes {
public:
    explicit LentEngineNotes(OrvaneKit::OrvaneEngine* engine) : engine_(engine) {}
    void noteOn(float note, std::int64_t velocity) override {
        if (engine_) engine_->noteOn(note, velocity);
    }
    void noteOff(float note) override {
        if (engine_) engine_->noteOff(note);
    }
    void allNotesOff() override {
        if (engine_) engine_->allNotesOff();
    }
    void setResonatorNote(float note) override {
        if (engine_) engine_->setResonatorNote(note);
    }
    bool vocalSynthOn() const override { return engine_ && engine_->vocalSynthOn(); }

private:
    // Not owned: the host must keep the engine alive for as long as something can play through
    // this seam. The null checks above turn the calls into no-ops when there is no engine.
    OrvaneKit::OrvaneEngine* engine_;
};

} // namespace

// The octave buttons: the chevron at 12 px semibold in inkDim on a 40 × 17 card-surface plate.
class GlissStrip::OctaveButton final : public QAbstractButton {
public:
    OctaveButton(QString symbol, QString name, QWidget* parent)
        : QAbstractButton(parent), symbol_(std::move(symbol)) {
        setAccessibleName(name);
        setFixedSize(40, 17);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(continuousRoundedRect(rect(), 4), ovColor(OvTheme::cardSurface));
        paintSymbol(p, symbol_, QRectF(rect()).center(), 12, ovColor(OvTheme::inkDim));
    }

private:
    QString symbol_;
};

// The key button: the base note's name over "KEY" on a 40 × 34 plate.
class GlissStrip::KeyButton final : public QAbstractButton {
public:
    KeyButton(GlissStripModel& model, QWidget* parent) : QAbstractButton(parent), model_(model) {
        setFixedSize(40, 34);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Set while painting because the label names the key and scale, which change without this
        // button being told. An update() after such a change therefore renews the spoken name
        // along with the drawn one.
        setAccessibleName(QString::fromStdString(model_.keyAccessibilityLabel()));
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF frame = rect();
        p.fillPath(continuousRoundedRect(frame, 7), ovColor(OvTheme::scopeBg, 0.6));
        strokeInside(p, frame, 7, ovColor(OvTheme::accentSoft, 0.45), 1.0);
        const QFont note = ovFont(11, OvWeight::bold, OvFontDesign::monospaced);
        QFont key = ovFont(6.5, OvWeight::semibold);
        setTracking(key, 1.2);
        const qreal noteH = QFontMetricsF(note).height();
        const qreal keyH = QFontMetricsF(key).height();
        // Centres the two text lines and the 1 px gap between them as one block. With line heights
        // of 14 and 8, top is (34 - 14 - 1 - 8) / 2 = 5.5 and KEY starts at 20.5.
        const qreal top = (frame.height() - noteH - 1 - keyH) / 2;
        p.setFont(note);
        p.setPen(ovColor(OvTheme::accentSoft));
        p.drawText(QRectF(0, top, frame.width(), noteH), Qt::AlignCenter,
                   QString::fromStdString(model_.keyNoteText()));
        p.setFont(key);
        p.setPen(ovColor(OvTheme::inkFaint));
        p.drawText(QRectF(0, top + noteH + 1, frame.width(), keyH), Qt::AlignCenter, QStringLiteral("KEY"));
    }

private:
    GlissStripModel& model_;
};

// The popovers' content without a driver to configure: an empty place of the panel's size.
static QWidget* emptyPanel() {
    auto* panel = new QWidget;
    // The same size whichever button opens it, so the popover has a definite extent even with
    // nothing inside.
    panel->setFixedSize(GlissStrip::kPopoverWidth, GlissStrip::kPopoverHeight);
    return panel;
}

// The model has to exist before the widgets, because the key button, the mode header and the
// ribbon take a reference to it. The click handlers use members that are assigned further down,
// which works because clicks arrive only after construction.
GlissStrip::GlissStrip(GlissStripInputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("qv-gliss-strip"));
    GlissStripModelInputs in;
    // shared_from_this needs a driver that a shared_ptr already owns and throws std::bad_weak_ptr
    // otherwise. inputs_ keeps only the raw pointer; the shared handle passed to the model keeps
    // the driver alive for both. The weak seam is chosen only if the lent engine is the driver's
    // own; a different engine is reached through the plain pointer.
    std::shared_ptr<AutoPlayerDriver> driver =
        inputs_.autoDriver ? inputs_.autoDriver->shared_from_this() : nullptr;
    // Through the driver's shared engine the strip's plucks hold it weakly, so none outlives it.
    if (driver && &driver->engine() == inputs_.engine)
        in.notes = glissNotesOver(driver->sharedEngine());
    else if (inputs_.engine)
        in.notes = std::make_shared<LentEngineNotes>(inputs_.engine);
    in.modes = inputs_.modes;
    in.startMode = inputs_.startMode;
    in.externalMode = inputs_.externalMode;
    in.externalFixed = inputs_.externalFixed;
    in.externalDensity = inputs_.externalDensity;
    in.externalFixedMidi = inputs_.externalFixedMidi;
    in.usesRefinedStudio = inputs_.usesRefinedStudio;
    in.onGestureActiveChanged = inputs_.onGestureActiveChanged;
    in.autoDriver = driver;
    in.scale = inputs_.scale;
    in.baseNote = inputs_.baseNote;
    in.spanOctaves = inputs_.spanOctaves;
    in.customScales = inputs_.customScales;
    model_ = std::make_unique<GlissStripModel>(std::move(in));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(8);
    row->setAlignment(Qt::AlignVCenter);

    auto* octave = new QWidget(this);
    octave->setFixedWidth(44);
    auto* octaveColumn = new QVBoxLayout(octave);
    octaveColumn->setContentsMargins(0, 0, 0, 0);
    octaveColumn->setSpacing(3);
    octaveColumn->setAlignment(Qt::AlignCenter);
    octaveUp_ = new OctaveButton(QStringLiteral("chevron.up"), QStringLiteral("Octave up"), octave);
    keyButton_ = new KeyButton(*model_, octave);
    octaveDown_ = new OctaveButton(QStringLiteral("chevron.down"), QStringLiteral("Octave down"), octave);
    for (QWidget* w : {static_cast<QWidget*>(octaveUp_), static_cast<QWidget*>(keyButton_),
                       static_cast<QWidget*>(octaveDown_)})
        octaveColumn->addWidget(w, 0, Qt::AlignHCenter);
    row->addWidget(octave);
    connect(octaveUp_, &QAbstractButton::clicked, this, [this] {
        model_->shiftOctave(+1);
        update();
        keyButton_->update();
    });
    connect(octaveDown_, &QAbstractButton::clicked, this, [this] {
        model_->shiftOctave(-1);
        keyButton_->update();
        ribbon_->update();
    });
    connect(keyButton_, &QAbstractButton::clicked, this, [this] {
        model_->pressKey();
        syncPopovers();
    });
    // Both popovers share this content factory. It looks the tuning model up when it runs, not
    // while the strip is being constructed, when the strip may not yet sit in its final
    // environment.
    const auto panel = [this]() -> QWidget* {
        if (!inputs_.autoDriver) return emptyPanel();
        // The popover follows the panel's height as it changes (the arpeggio's chips, the playing
        // options).
        return makeGlissAutoPlayPanel(*model_, *inputs_.autoDriver, tuningModel(),
                                      [this] { settingsChanged(); });
    };
    // The dismissal callback clears the anchor only while it still points at the key panel. When
    // syncPopovers dismisses this popover because the settings took the anchor, the check fails
    // and the new anchor survives.
    keyPopover_ = new QvPopover(
        QStringLiteral("qv-gliss-key-popover"), panel,
        [this] {
            if (model_->showKeyPanel()) model_->setShowKeyPanel(false);
        },
        this, QvPopover::Arrow::leading);
    settingsPopover_ = new QvPopover(
        QStringLiteral("qv-auto-settings-popover"), panel,
        [this] {
            // The same guard as for the key popover. The transport is refreshed only when the
            // anchor really changed here; a dismissal from syncPopovers is followed by its own
            // refresh.
            if (model_->showAutoPanel()) {
                model_->setShowAutoPanel(false);
                if (transport_) transport_->refresh();
            }
        },
        this, QvPopover::Arrow::leading);

    // Without a driver there is no card, and transport_ stays null for the life of the strip. The
    // card reads and writes the panel state through this pair of functions, so the model remains
    // the one place that holds it.
    if (driver) {
        transport_ = new DesktopAutoTransport(driver,
                                              {[this] { return model_->showAutoPanel(); },
                                               [this](bool show) {
                                                   model_->setShowAutoPanel(show);
                                                   syncPopovers();
                                               }},
                                              this);
        row->addWidget(transport_);
    }

    auto* ribbonColumn = new QWidget(this);
    auto* column = new QVBoxLayout(ribbonColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    header_ = makeGlissModeHeader(
        *model_, [this] { settingsChanged(); }, ribbonColumn);
    header_->setFixedHeight(30);
    column->addWidget(header_);
    ribbon_ = new GlissRibbon(*model_, ribbonColumn);
    column->addWidget(ribbon_, 1);
    // The only stretch in the row: the ribbon column takes the width that the octave column and
    // the card leave over.
    row->addWidget(ribbonColumn, 1);
}

// Defined here, where GlissStripModel is a complete type, because the header only declares it and
// unique_ptr needs the full type to delete it.
GlissStrip::~GlissStrip() = default;

// The mode header and the auto-play panel get this as their callback, and refresh() calls it after
// a reload from outside, so these changes all take the same path.
void GlissStrip::settingsChanged() {
    // A mode, fixed-pitch or scale change silences what it must before the next note.
    model_->noticeHostChanges();
    keyButton_->update();
    ribbon_->update();
    if (header_) header_->update();
}

void GlissStrip::refresh() { settingsChanged(); }

void GlissStrip::syncPopovers() {
    // Both answers are taken before anything is dismissed, since the dismissal callbacks can
    // change the model. They come from one anchor, so at most one of them is true.
    const bool key = model_->showKeyPanel();
    const bool play = model_->showAutoPanel();
    // Close the one that lost the anchor first, so its closing does not take the anchor away.
    if (!key) keyPopover_->dismiss();
    if (!play) settingsPopover_->dismiss();
    // Both hang from their button's bounds: the strip lies low in the window, so they usually open
    // above it.
    if (key) keyPopover_->open(keyButton_);
    // Without a transport card there is no chevron to hang the settings popover from, so it stays
    // closed.
    if (play && transport_) settingsPopover_->open(transport_->settingsChevron());
    if (transport_) transport_->refresh();
}

TuningModel* GlissStrip::tuningModel() const { return ViewEnvironment::get(this, Env::tuningModel); }

bool GlissStrip::event(QEvent* event) {
    // The new tuning goes to the model at once, and the ribbon is repainted because its grid can
    // depend on it. The event still continues to QWidget.
    if (event->type() == EnvironmentChangeEvent::eventType()) {
        model_->setTuningModel(tuningModel());
        ribbon_->update();
    }
    return QWidget::event(event);
}

void GlissStrip::showEvent(QShowEvent* event) {
    // Set here as well, so the strip has its tuning even if no environment event came before it
    // was shown, and set before appeared() so that the model starts with it.
    model_->setTuningModel(tuningModel());
    model_->appeared();
    QWidget::showEvent(event);
}

void GlissStrip::hideEvent(QHideEvent* event) {
    // A ribbon hidden in the middle of a touch may never see the release, so held notes are ended
    // here.
    model_->disappeared();
    QWidget::hideEvent(event);
}

} // namespace MirelumeApp
