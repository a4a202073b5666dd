/*
 * Builds the settings controls around the gliss strip: the mode picker, the velocity selector, the
 * tuning content with its custom scale editor, the playing options and the auto-play panel that
 * takes in the last two. The controls hold no copy of the settings: their bindings read and write
 * the strip's model through a plain pointer, so the model must outlive them, and the driver
 * likewise. Where a caller passes a changed callback, it runs after the write and so finds the new
 * value in place. GlissTuningContent is the one stateful part, swapping its editor as the edited
 * slot changes.
 */
#include "gliss/GlissSettingsViews.h"

#include "autoplay/AutoPlayViews.h"
#include "autoplay/model/VelocityBrightnessSetting.h"
#include "gliss/model/GlissStripModel.h"
#include "kit/OrvaneSelector.h"
#include "kit/OvColor.h"
#include "model/AutoPlayerDriver.h"
#include "model/TuningModel.h"
#include "panels/tuning/CustomScaleEditor.h"
#include "panels/tuning/TuningSection.h"

#include <OrvaneKit/RidgeDensity.h>

#include <QBoxLayout>
#include <QFileDialog>
#include <QPainter>

#include <string>
#include <utility>
#include <vector>

namespace MirelumeApp {

namespace {

std::string modeLabel(GlissMode mode) {
    switch (mode) {
        case GlissMode::notes:
            return "NOTE";
        case GlissMode::free:
            return "FREE";
        case GlissMode::texture:
            return "TEXTURE";
    }
    return "NOTE";
}

// The one-pixel rule between the editor and the tuning section.
class FaintRule final : public QWidget {
public:
    explicit FaintRule(QWidget* parent) : QWidget(parent) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), ovColor(OvTheme::inkFaint, 0.3));
    }
};

// Installs the layout on the owner, which must not have one yet. Qt gives the layout to the owner,
// so the returned pointer is only for adding to it.
QVBoxLayout* leadingColumn(QWidget* owner, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    return layout;
}

} // namespace

QWidget* makeGlissModeHeader(GlissStripModel& model, std::function<void()> changed, QWidget* parent) {
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    std::vector<OrvaneOption<GlissMode>> options;
    // The choices are read once, while building: a mode missing from the model's inputs gets no
    // option, and their order is the order shown.
    for (GlissMode mode : model.inputs().modes) options.push_back({modeLabel(mode), mode});
    GlissStripModel* m = &model;
    auto* picker = new OrvaneSelector(std::nullopt,
                                      OvBinding<GlissMode>{[m] { return m->mode(); },
                                                           [m, changed](GlissMode mode) {
                                                               m->setMode(mode);
                                                               // An empty callback is allowed, so it is tested
                                                               // before the call.
                                                               if (changed) changed();
                                                           }},
                                      std::move(options), ovColor(OvTheme::accent), true, true, header);
    picker->setObjectName(QStringLiteral("qv-ribbon-modes"));
    picker->setAccessibleName(QStringLiteral("qv-ribbon-modes"));
    row->addWidget(picker, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return header;
}

// Takes no changed callback, unlike the mode picker: a new value goes to the model and nobody else
// is told from here.
OrvaneSelector* makeGlissVelocitySelector(GlissStripModel& model, QWidget* parent) {
    GlissStripModel* m = &model;
    auto* selector = new OrvaneSelector(
        QStringLiteral("VELOCITY"),
        OvBinding<bool>{[m] { return m->velocityBinding(); }, [m](bool on) { m->setVelocityBinding(on); }},
        std::vector<OrvaneOption<bool>>{{"OFF", false}, {"BRIGHT", true}}, ovColor(OvTheme::accentSoft),
        false, false, parent);
    selector->setObjectName(QStringLiteral("qv-gliss-velocity"));
    return selector;
}

// The tuning model may be null; then there is no tuning section and no subscription, and refresh
// runs only here and on showing. Otherwise it must already be owned by a shared_ptr, as
// shared_from_this requires.
GlissTuningContent::GlissTuningContent(GlissStripModel& model, TuningModel* tuning,
                                       std::function<void()> saved, QWidget* parent)
    : QWidget(parent), model_(model), saved_(std::move(saved)) {
    setObjectName(QStringLiteral("qv-gliss-tuning-content"));
    auto* column = leadingColumn(this, 12);
    editorHost_ = new QWidget(this);
    leadingColumn(editorHost_, 12);
    column->addWidget(editorHost_);
    if (tuning) {
        // Made with the content, so each opening of the panel starts with the importer closed and
        // no import error.
        section_ = new TuningSection(tuning->shared_from_this(), this);
        column->addWidget(section_);
        bag_.push_back(tuning->onObjectWillChange([this] {
            // Gathers a burst of notifications into one refresh: of three in a row, the first
            // queues the call and the other two return here. The queued call runs from the event
            // loop, after the notifying code has returned, and Qt drops it if this widget has been
            // destroyed by then.
            if (queued_) return;
            queued_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Cleared before refreshing, so a change announced during the refresh can
                    // queue another one.
                    queued_ = false;
                    refresh();
                },
                Qt::QueuedConnection);
        }));
    }
    refresh();
}

// Lets the subscriptions go first, while the members their callback uses still exist.
GlissTuningContent::~GlissTuningContent() { bag_.clear(); }

void GlissTuningContent::showEvent(QShowEvent* event) {
    // Catches a slot change that happened while the content was hidden, before the widget is
    // handled as shown.
    refresh();
    QWidget::showEvent(event);
}

// Brings the editor in line with the model's edited slot: none, one, or a different one. It can be
// called at any time, as it does nothing when both already agree.
void GlissTuningContent::refresh() {
    const std::optional<std::int64_t> slot = model_.editedCustomSlot();
    // The second test compares having an editor with needing one. With slot 2 open and still
    // edited, tuning notifications return here and leave the open editor alone.
    if (slot == slot_ && (editor_ != nullptr) == slot.has_value()) return;
    // Another slot, or shown again: the editor is made anew and loads the slot from the store.
    delete editor_;
    // Deleting a child widget also takes it out of its parent's layout, and deleting null does
    // nothing, so no check is needed. The pointers are cleared because the new state may have no
    // editor to replace them.
    delete divider_;
    editor_ = nullptr;
    divider_ = nullptr;
    slot_ = slot;
    if (slot) {
        GlissStripModel* m = &model_;
        CustomScaleEditorInputs in;
        in.slot = *slot;
        in.store = model_.customScales().get();
        in.rootPitchClass = model_.rootPC();
        // Captures the model pointer and a copy of the callback, not this widget. The model hears
        // of the save first, so the callback sees its updated state.
        in.onSaved = [m, saved = saved_] {
            m->customScaleSaved();
            if (saved) saved();
        };
        editor_ = new CustomScaleEditor(std::move(in), editorHost_);
        divider_ = new FaintRule(editorHost_);
        // The order of adding is the order on screen: the editor, then the rule that parts it from
        // the tuning section.
        editorHost_->layout()->addWidget(editor_);
        editorHost_->layout()->addWidget(divider_);
    }
    // A hidden host takes no room in the column, so without a slot the tuning section moves up to
    // the top.
    editorHost_->setVisible(slot.has_value());
    updateGeometry();
}

// Puts the driver's controls in the left column and the strip model's in the right. The widgets
// belong to their Qt parents, so the caller only has to place or delete the returned one.
QWidget* makeGlissPlayingOptions(GlissStripModel& model, AutoPlayerDriver& driver,
                                 std::function<void()> changed, QWidget* parent) {
    auto* options = new QWidget(parent);
    options->setObjectName(QStringLiteral("qv-gliss-playing-options"));
    auto* row = new QHBoxLayout(options);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);
    row->setAlignment(Qt::AlignTop);

    auto* left = new QWidget(options);
    auto* leftColumn = leadingColumn(left, 14);
    leftColumn->addWidget(new AutoFollowTransportRow(driver, true, left));
    leftColumn->addWidget(new MovementSection(driver, left));

    auto* right = new QWidget(options);
    auto* rightColumn = leadingColumn(right, 14);
    GlissStripModel* m = &model;
    auto* fixed = new OrvaneSelector(QStringLiteral("FIXED PITCH"),
                                     OvBinding<bool>{[m] { return m->fixed(); },
                                                     [m, changed](bool on) {
                                                         m->setFixed(on);
                                                         if (changed) changed();
                                                     }},
                                     std::vector<OrvaneOption<bool>>{{"OFF", false}, {"FIX", true}},
                                     ovColor(OvTheme::freeze), false, false, right);
    fixed->setObjectName(QStringLiteral("qv-gliss-fixed"));
    std::vector<OrvaneOption<OrvaneKit::RidgeDensity>> densities;
    // Built from the enum's own list of cases, so a density added there appears here with its
    // label and no change to this loop.
    for (OrvaneKit::RidgeDensity d : OrvaneKit::EnumCases<OrvaneKit::RidgeDensity>::values)
        densities.push_back({std::string(OrvaneKit::label(d)), d});
    auto* density =
        new OrvaneSelector(QStringLiteral("RIDGE DENSITY"),
                           OvBinding<OrvaneKit::RidgeDensity>{[m] { return m->density(); },
                                                              [m, changed](OrvaneKit::RidgeDensity d) {
                                                                  m->setDensity(d);
                                                                  if (changed) changed();
                                                              }},
                           std::move(densities), ovColor(OvTheme::accentSoft), false, false, right);
    density->setObjectName(QStringLiteral("qv-gliss-density"));
    rightColumn->addWidget(fixed);
    rightColumn->addWidget(density);
    rightColumn->addWidget(makeGlissVelocitySelector(model, right));

    // Each column takes all the width offered.
    row->addWidget(left, 1, Qt::AlignTop);
    row->addWidget(right, 1, Qt::AlignTop);
    return options;
}

AutoPlayPanelMac* makeGlissAutoPlayPanel(GlissStripModel& model, AutoPlayerDriver& driver,
                                         TuningModel* tuning, std::function<void()> changed,
                                         QWidget* parent) {
    GlissStripModel* m = &model;
    AutoPlayPanelMac::Inputs in;
    in.driver = &driver;
    in.tuningModel = tuning;
    // Copied, so the setter below owns its binding and does not rely on the model's inputs staying
    // as they are. The scale is written through this binding, whereas the root goes through the
    // model.
    const OvBinding<OrvaneKit::GlissScale> scale = model.inputs().scale;
    in.bindings.rootPitchClass = [m] { return m->rootPC(); };
    in.bindings.setRootPitchClass = [m, changed](std::int64_t pc) {
        m->setRootPC(pc);
        if (changed) changed();
    };
    in.bindings.scale = scale.get;
    in.bindings.setScale = [scale, changed](OrvaneKit::GlissScale s) {
        scale.set(s);
        if (changed) changed();
    };
    in.bindings.showsPlayingOptions = [m] { return m->autoPanelShowsPlayingOptions(); };
    // Only switches what the panel shows, so unlike the root and scale setters it does not call
    // changed.
    in.bindings.setShowsPlayingOptions = [m](bool show) { m->setAutoPanelShowsPlayingOptions(show); };
    // The panel calls these two factories itself, possibly after this function has returned, so
    // they capture pointers and a copy of the callback. The inner parent is the one the panel
    // passes in, not this function's argument.
    in.tuningContent = [m, tuning, changed](QWidget* parent) -> QWidget* {
        return new GlissTuningContent(*m, tuning, changed, parent);
    };
    AutoPlayerDriver* d = &driver;
    in.playingOptions = [m, d, changed](QWidget* parent) -> QWidget* {
        return makeGlissPlayingOptions(*m, *d, changed, parent);
    };
    in.velocityToBrightness = model.velocitySetting();
    return new AutoPlayPanelMac(std::move(in), parent);
}

} // namespace MirelumeApp
