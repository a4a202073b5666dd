/*
 * Assembles the desktop auto-play panel as a scrolled column of sections and keeps it matching the
 * driver, the tuning model and the velocity setting. Controls edit through model_; refresh()
 * re-reads it, switches parts for the current mode and measures the content, which may resize the
 * panel. Published values call refresh() directly, while will-change notices queue it because they
 * arrive before the new value is in place. The chips, the playing options and the tuning popover
 * are built only when first needed. bpm_ is the panel's own tempo, loaded from the patch when the
 * panel is shown.
 */
#include "autoplay/AutoPlayPanelMac.h"

#include "autoplay/AutoPanelControls.h"
#include "autoplay/AutoPlayStyle.h"
#include "autoplay/AutoPlayViews.h"
#include "autoplay/PanelDropdown.h"
#include "autoplay/model/AutoConfigContentModel.h"
#include "kit/OrvaneChipGrid.h"
#include "kit/OrvaneFader.h"
#include "kit/OrvaneSelector.h"
#include "kit/OrvaneStepper.h"
#include "kit/PlainText.h"
#include "model/TuningModel.h"
#include "kit/QvPopover.h"
#include "kit/ScreenRoom.h"

#include <OrvaneKit/AutoDivision.h>
#include <OrvaneKit/EnumSupport.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QActionGroup>
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cmath>

namespace MirelumeApp {

using OrvaneKit::ArpPattern;

namespace {

QHBoxLayout* rowLayout(QWidget* owner, int spacing) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// The font is taken by value, so the caller's copy keeps its spacing. AbsoluteSpacing adds a fixed
// distance between letters, whatever the font size.
QFont tracked(QFont font, qreal spacing) {
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

// `sectionDivider`: the faint rule with 12 above and below.
QWidget* sectionDivider(QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* layout = autoColumn(holder, 0, {0, 12, 0, 12});
    layout->addWidget(autoDivider(holder));
    return holder;
}

// Section titles are headings for assistive tools: a label marked by this property gets the
// heading role through the factory below.
constexpr const char* kHeadingProperty = "qvAccessibleHeading";

// Qt offers objects of many kinds to an installed factory. Null for anything but a marked label
// lets Qt go on to its other factories, so ordinary labels keep their usual interface.
QAccessibleInterface* headingFactory(const QString&, QObject* object) {
    auto* label = qobject_cast<QLabel*>(object);
    if (!label || !label->property(kHeadingProperty).toBool()) return nullptr;
    return new QAccessibleWidget(label, QAccessible::Heading, label->text());
}

// `sectionTitle`: 10 px semibold, tracking 2, bloom; a heading for assistive tools.
QLabel* sectionTitle(const QString& text, QWidget* parent) {
    // The static initialiser runs once per process, so the factory is installed a single time
    // however many titles and panels are made.
    static const bool installed = [] {
        QAccessible::installFactory(&headingFactory);
        return true;
    }();
    (void)installed;
    auto* label = autoText(text, tracked(ovFont(10, OvWeight::semibold), 2), OvTheme::bloom, parent);
    label->setProperty(kHeadingProperty, true);
    // An interface Qt made for the label before it was marked would stay the plain one.
    if (QAccessibleInterface* cached = QAccessible::queryAccessibleInterface(label);
        cached && cached->role() != QAccessible::Heading)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
    return label;
}

// `rowLabel`: 12 px regular, inkPrimary, one line at its ideal size.
QLabel* rowLabel(const QString& text, QWidget* parent) {
    auto* label = autoText(text, ovFont(12), OvTheme::inkPrimary, parent);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

// The key row's captions: 10 px semibold, tracking 1.5, inkDim.
QLabel* keyCaption(const QString& text, QWidget* parent) {
    return autoText(text, tracked(ovFont(10, OvWeight::semibold), 1.5), OvTheme::inkDim, parent);
}

// The drift lane's frame: the lane padded 12 across, 40 high, on the dark rounded strip.
class DriftLaneFrame final : public QWidget {
public:
    // The frame has a fixed height of 40 and the lane is centred in it at its own height, so the
    // lane can change its height without moving the rows below.
    DriftLaneFrame(AutoPlayerDriver& driver, QWidget* parent) : QWidget(parent) {
        setFixedHeight(40);
        auto* layout = autoColumn(this, 0, {12, 0, 12, 0});
        lane_ = new DriftDegreeCellsView(driver, this);
        layout->addWidget(lane_, 0, Qt::AlignVCenter);
    }
    DriftDegreeCellsView* lane() const { return lane_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        p.fillPath(shape, ovColor(OvTheme::scopeBg, 0.7));
        // The fill covers the whole rectangle, while the border path is inset by half a pixel to
        // keep its one-pixel stroke inside. Its radius shrinks by the same half, from 8 to 7.5, so
        // both curves share a centre.
        QPainterPath inner;
        inner.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
        p.setPen(QPen(ovColor(OvTheme::knobChamfer), 1.0));
        p.drawPath(inner);
    }

private:
    DriftDegreeCellsView* lane_ = nullptr;
};

// The tuning popover's content: the caller's content padded 16 and 320 wide on the panel's
// background.
class TuningPopup final : public QFrame {
public:
    explicit TuningPopup(QWidget* parent) : QFrame(parent) {
        setObjectName(QStringLiteral("qv-auto-tuning-content"));
        setAutoFillBackground(true);
        // Automatic filling of a plain widget paints with the palette's Window role, so that role
        // has to carry the panel's background colour.
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, ovColor(OvTheme::background));
        setPalette(palette);
        setFixedWidth(320);
        // The layout is made here because toggleTuning() adds the caller's content through
        // layout(). The margins leave 320 - 32 = 288 for that content.
        autoColumn(this, 0, {16, 16, 16, 16});
    }
};

} // namespace

std::optional<double> AutoPlayPanelMac::realScreenHeight(const QWidget* editor) {
    // The screen the editor is seen on (inside a plug-in, wherever the host's window is).
    const QRect room = availableRoom(editor);
    // An empty room gives no height to work with. Nullopt passes that on, and ceiling() leaves the
    // choice of limit to the model.
    if (room.isEmpty()) return std::nullopt;
    return static_cast<double>(room.height());
}

// The model is built from inputs_ and not from the parameter, which has been moved from by then,
// so inputs_ must stay declared before model_. The driver must not be null, as it is dereferenced
// here; the tuning model may be null and is tested before use. Without a velocity setting from the
// caller, the shared one for the driver's preferences is used.
AutoPlayPanelMac::AutoPlayPanelMac(Inputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)),
      model_(*inputs_.driver, inputs_.tuningModel, inputs_.bindings,
             inputs_.velocityToBrightness
                 ? inputs_.velocityToBrightness
                 : VelocityBrightnessSetting::shared(inputs_.driver->preferences())) {
    setObjectName(QStringLiteral("qv-auto-panel"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ovColor(OvTheme::background));
    palette.setColor(QPalette::Base, ovColor(OvTheme::background));
    setPalette(palette);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The scroll area keeps the content as wide as its viewport, so with the horizontal bar turned
    // off nothing runs out of reach to the side.
    scroll_->setWidgetResizable(true);
    // An unfilled viewport lets the panel's own background show through behind the sections.
    scroll_->viewport()->setAutoFillBackground(false);
    auto* frame = autoColumn(this, 0);
    frame->addWidget(scroll_);

    // Made without a parent because setWidget() hands it to the scroll area below. It must exist
    // before the builders run, since they parent their sections to it.
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("qv-auto-panel-content"));
    // As wide as the scroll area shows it: 460, less a scroll bar that takes room while it scrolls.
    auto* sections = autoColumn(content_, 0, {18, 16, 18, 16});
    sections->addWidget(buildHeader());
    sections->addWidget(sectionDivider(content_));
    sections->addWidget(buildKeyRow());
    sections->addWidget(sectionDivider(content_));
    sections->addWidget(buildPatternSection());
    sections->addWidget(sectionDivider(content_));
    // The section and the divider after it are kept together so that refresh() can hide both.
    // Hiding the section alone would leave two rules next to each other.
    repetition_ = buildRepetitionSection();
    sections->addWidget(repetition_);
    repetitionDivider_ = sectionDivider(content_);
    sections->addWidget(repetitionDivider_);
    sections->addWidget(buildNoteShapeSection());
    sections->addWidget(sectionDivider(content_));
    sections->addWidget(buildDisclosure());
    sections->addStretch(0);
    scroll_->setWidget(content_);
    content_->installEventFilter(this);

    AutoPlayerDriver& driver = *inputs_.driver;
    // The first delivery is dropped here and for the velocity setting below, because the
    // constructor calls refresh() itself once everything is built.
    bag_.push_back(driver.subscribeConfig([this](const auto&) { refresh(); }, {.dropFirst = 1}));
    // Changes announced before they are made (the vocalize write, the tuning model): read after.
    bag_.push_back(driver.onObjectWillChange([this] { scheduleRefresh(); }));
    if (inputs_.tuningModel)
        bag_.push_back(inputs_.tuningModel->onObjectWillChange([this] { scheduleRefresh(); }));
    if (VelocityBrightnessSetting* velocity = model_.velocityToBrightness())
        bag_.push_back(velocity->subscribe([this](const bool&) { refresh(); }, {.dropFirst = 1}));
    if (driver.hasLiveHostTempo()) {
        hostTempoTimer_ = foundation::MainQueue::main().startTimer(0.5, [this] {
            // A tick rewrites the line only while the readout is the host-synced one; in its other
            // forms the text is left to refresh() and setBpm().
            if (model_.readout() == AutoPlayPanelModel::Readout::hostSynced)
                readout_->setText(QString::fromStdString(model_.readoutLine(bpm_)));
        });
    }
    refresh();
    // refresh() sets the panel's size only when the model asks for it after a measurement. This
    // call gives the panel its fixed size in either case.
    applyHeight();
}

AutoPlayPanelMac::~AutoPlayPanelMac() {
    // The timer and the subscriptions hold closures over this object, so they are ended before the
    // members those closures use are destroyed.
    hostTempoTimer_.cancel();
    bag_.clear();
}

double AutoPlayPanelMac::ceiling() const {
    // Without an editor the panel itself tells which screen to measure.
    const QWidget* editor = inputs_.editor ? inputs_.editor.data() : this;
    // The caller may supply its own height query; otherwise the real screen is asked. The result
    // is worked out afresh on each call, so a move to another screen counts from the next
    // applyHeight().
    const ScreenQuery& query = inputs_.screenHeight ? inputs_.screenHeight : ScreenQuery(&realScreenHeight);
    return AutoPlayPanelModel::ceiling(query(editor));
}

// ---- builders ----

QWidget* AutoPlayPanelMac::buildHeader() {
    auto* header = new QWidget(content_);
    auto* row = rowLayout(header, 16);
    row->addWidget(autoText(QStringLiteral("AUTO PLAY"), tracked(ovFont(15, OvWeight::semibold), 2.5),
                            OvTheme::inkPrimary, header));
    row->addStretch(1);
    modeSelector_ = makeAutoModeSelector(*inputs_.driver, false, true, header);
    modeSelector_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(modeSelector_);
    return header;
}

QWidget* AutoPlayPanelMac::buildKeyRow() {
    auto* keyRow = new QWidget(content_);
    auto* row = rowLayout(keyRow, 8);
    row->addWidget(keyCaption(QStringLiteral("KEY"), keyRow));
    key_ = new PanelDropdown(QString(), 62, std::nullopt, QStringLiteral("Key"), keyRow);
    key_->setObjectName(QStringLiteral("qv-auto-key"));
    // The menu is filled again just before each opening, so its check mark follows the key the
    // model holds then, even if it was changed elsewhere. The scale and rate menus work the same
    // way.
    QObject::connect(key_->menu(), &QMenu::aboutToShow, this, [this] { fillKeyMenu(); });
    row->addWidget(key_);
    row->addSpacing(8);
    row->addWidget(keyCaption(QStringLiteral("SCALE"), keyRow));
    scale_ = new PanelDropdown(QString(), 112, 170, QStringLiteral("Scale"), keyRow);
    scale_->setObjectName(QStringLiteral("qv-auto-scale"));
    QObject::connect(scale_->menu(), &QMenu::aboutToShow, this, [this] { fillScaleMenu(); });
    row->addWidget(scale_);
    row->addSpacing(8);
    row->addStretch(1);
    tuningButton_ = new AutoTuningButton(keyRow);
    QObject::connect(tuningButton_, &QAbstractButton::clicked, this, [this] { toggleTuning(); });
    row->addWidget(tuningButton_);
    // A first fill gives both menus their entries before anyone opens them.
    fillKeyMenu();
    fillScaleMenu();
    return keyRow;
}

QWidget* AutoPlayPanelMac::buildPatternSection() {
    AutoPlayerDriver& driver = *inputs_.driver;
    auto* section = new QWidget(content_);
    auto* layout = autoColumn(section, 10);

    auto* titleRow = new QWidget(section);
    titleRow->setMinimumHeight(30);
    auto* title = rowLayout(titleRow, 8);
    title->addWidget(sectionTitle(QStringLiteral("PATTERN"), titleRow));
    title->addStretch(1);
    newLoop_ = new AutoNewLoopButton(driver, titleRow);
    title->addWidget(newLoop_);
    layout->addWidget(titleRow);

    turingCells_ = new TuringPatternCellsView(driver, section);
    layout->addWidget(turingCells_);
    driftLane_ = new DriftLaneFrame(driver, section);
    layout->addWidget(driftLane_);
    // Kept for makeChips(), which adds the grid to this section later.
    patternLayout_ = layout;
    patternSection_ = section;
    const AutoPlayPanelModel* model = &model_;

    auto* clockRow = new QWidget(section);
    auto* clock = rowLayout(clockRow, 8);
    clock->setContentsMargins(0, 4, 0, 0);
    // The label, the stepper and the gap after them share one widget, so hiding it in refresh()
    // also removes the space and lets the rate move to the left edge.
    lengthGroup_ = new QWidget(clockRow);
    auto* lengthRow = rowLayout(lengthGroup_, 8);
    lengthRow->addWidget(rowLabel(QStringLiteral("Length"), lengthGroup_));
    length_ = new AutoLengthStepper([model](int delta) { model->stepLength(delta); }, lengthGroup_);
    lengthRow->addWidget(length_);
    lengthRow->addSpacing(10);
    clock->addWidget(lengthGroup_);
    rateLabel_ = rowLabel(QStringLiteral("Rate"), clockRow);
    clock->addWidget(rateLabel_);
    rate_ = new PanelDropdown(QString(), 76, std::nullopt, QStringLiteral("Rate"), clockRow);
    rate_->setObjectName(QStringLiteral("qv-auto-rate"));
    QObject::connect(rate_->menu(), &QMenu::aboutToShow, this, [this] { fillRateMenu(); });
    clock->addWidget(rate_);
    clock->addSpacing(10);
    clock->addStretch(1);
    clock_ = new OrvaneSelector(
        std::nullopt,
        OvBinding<bool>{[model] { return model->sync(); }, [model](bool on) { model->setSync(on); }},
        std::vector<OrvaneOption<bool>>{{"FREE", false}, {"SYNC", true}}, ovColor(OvTheme::bloom), true, true,
        clockRow);
    clock_->setObjectName(QStringLiteral("qv-auto-clock"));
    clock_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    clock->addWidget(clock_);
    layout->addWidget(clockRow);

    auto* readoutRow = new QWidget(section);
    auto* readout = rowLayout(readoutRow, 6);
    readout->addStretch(1);
    // Under a live host tempo tempo_ stays null, which is why setBpm() and refresh() test it. The
    // readout beside it is built in both cases.
    if (!driver.hasLiveHostTempo()) {
        tempo_ = makeTempoStepper(
            QStringLiteral("Tempo"), [this] { return bpm_; }, [this](double v) { setBpm(v); }, readoutRow);
        readout->addWidget(tempo_);
    }
    readout_ = autoText(QString(), ovFont(10, OvWeight::regular, OvFontDesign::monospaced), OvTheme::inkDim,
                        readoutRow);
    readout_->setObjectName(QStringLiteral("qv-auto-rate-readout"));
    readout->addWidget(readout_);
    layout->addWidget(readoutRow);
    return section;
}

void AutoPlayPanelMac::makeChips() {
    // Made when arpeggio mode first shows, on screen: a grid made hidden left chips undrawn.
    const AutoPlayPanelModel* model = &model_;
    chips_ = makeArpPatternGrid(
        AutoPlayPanelModel::chips(), [model] { return model->arpPattern(); },
        [model](ArpPattern p) { model->chooseArp(p); }, AutoPlayPanelModel::kChipMinimum, patternSection_);
    chips_->setObjectName(QStringLiteral("qv-auto-patterns"));
    // The grid belongs among the pattern faces and not at the end, where addWidget() would put it
    // below the clock and readout rows. The title is item 0, the Turing cells 1 and the drift lane
    // 2, so the chips go in at 3.
    patternLayout_->insertWidget(patternLayout_->indexOf(driftLane_) + 1, chips_);
}

OrvaneFader* AutoPlayPanelMac::configFader(const char* label, std::function<float()> get,
                                           std::function<void(float)> set, float defaultValue,
                                           std::function<std::string(float)> format, QWidget* parent) {
    // No detents are set here, so these faders keep the default of FaderInputs. An empty format
    // function is handed on as it is.
    FaderInputs in;
    in.accessibilityLabel = label;
    in.value = std::move(get);
    in.setValue = std::move(set);
    in.defaultValue = defaultValue;
    in.tint = OvTheme::bloom;
    in.format = std::move(format);
    in.fineEnabled = true;
    auto* fader = new OrvaneFader(std::move(in), parent);
    fader->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return fader;
}

AutoPlayPanelMac::FaderRow& AutoPlayPanelMac::addFaderRow(QWidget* owner, const QString& label,
                                                          OrvaneFader* fader,
                                                          std::function<std::string()> text) {
    // The label is more than a caption: refresh() decides by its text whether the row shows, and
    // row() and rowReadout() look rows up by it. Rewording one means changing those comparisons
    // too. The owner must already have a layout, because the row is added through owner->layout().
    FaderRow r;
    r.label = label;
    r.row = new QWidget(owner);
    auto* row = rowLayout(r.row, 12);
    auto* name = autoText(label, ovFont(12), OvTheme::inkPrimary, r.row);
    name->setFixedWidth(72);
    row->addWidget(name);
    // configFader() parented the fader to the section; moving it under the row makes it hide and
    // show with the row.
    fader->setParent(r.row);
    row->addWidget(fader, 1);
    r.readout =
        autoText(QString(), ovFont(11, OvWeight::medium, OvFontDesign::monospaced), OvTheme::inkDim, r.row);
    // The name and the readout both have a fixed width of 72, so the faders between them start and
    // end at the same places in each row and do not shift as the numbers change.
    r.readout->setFixedWidth(72);
    r.readout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(r.readout);
    r.fader = fader;
    r.text = std::move(text);
    owner->layout()->addWidget(r.row);
    rows_.push_back(std::move(r));
    return rows_.back();
}

QWidget* AutoPlayPanelMac::buildRepetitionSection() {
    const AutoPlayPanelModel* model = &model_;
    auto* section = new QWidget(content_);
    auto* layout = autoColumn(section, 10);
    layout->addWidget(sectionTitle(QStringLiteral("REPETITION"), section));
    // The fader's own format and the row's readout both go through AutoPlayPanelModel::held(), so
    // the two texts for one value cannot differ.
    const auto held = [](float v) { return AutoPlayPanelModel::held(v); };
    addFaderRow(section, QStringLiteral("Pitch"),
                configFader(
                    "Pitch repetition", [model] { return model->lock(); },
                    [model](float v) { model->setLock(v); }, 0.85f, held, section),
                [model] { return AutoPlayPanelModel::held(model->lock()); });
    addFaderRow(section, QStringLiteral("Rhythm"),
                configFader(
                    "Rhythm repetition", [model] { return model->gateLock(); },
                    [model](float v) { model->setGateLock(v); }, 0.85f, held, section),
                [model] { return AutoPlayPanelModel::held(model->gateLock()); });
    auto* axis = new QWidget(section);
    auto* axisRow = rowLayout(axis, 12);
    // The 72 at each end echoes the name and readout columns of the rows above, which places the
    // two words towards the ends of the fader tracks.
    axisRow->addSpacing(72);
    const QFont faint = ovFont(10);
    axisRow->addWidget(autoText(QStringLiteral("Changing"), faint, OvTheme::inkFaint, axis));
    axisRow->addStretch(1);
    axisRow->addWidget(autoText(QStringLiteral("Repeating"), faint, OvTheme::inkFaint, axis));
    axisRow->addSpacing(72);
    // Hidden from assistive tools: the faders carry their own labels.
    axis->setAccessibleName(QString());
    axis->setProperty("accessibilityHidden", true);
    layout->addWidget(axis);
    return section;
}

QWidget* AutoPlayPanelMac::buildNoteShapeSection() {
    const AutoPlayPanelModel* model = &model_;
    auto* section = new QWidget(content_);
    auto* layout = autoColumn(section, 10);
    layout->addWidget(sectionTitle(QStringLiteral("NOTE SHAPE"), section));
    // Used as the fader format for Range and Probability only. The other rows pass an empty
    // format, yet all five readouts are written by AutoPlayPanelModel::percent().
    const auto percent = [](float v) { return AutoPlayPanelModel::percent(v); };
    addFaderRow(section, QStringLiteral("Vocalize"),
                configFader(
                    "Vocalize", [model] { return model->vocalize(); },
                    [model](float v) { model->setVocalize(v); }, 0.0f, {}, section),
                [model] { return AutoPlayPanelModel::percent(model->vocalize()); });
    addFaderRow(section, QStringLiteral("Range"),
                configFader(
                    "Range", [model] { return model->range(); }, [model](float v) { model->setRange(v); },
                    1.0f, percent, section),
                [model] { return AutoPlayPanelModel::percent(model->range()); });
    addFaderRow(section, QStringLiteral("Density"),
                configFader(
                    "Density", [model] { return model->density(); },
                    [model](float v) { model->setDensity(v); }, 0.88f, {}, section),
                [model] { return AutoPlayPanelModel::percent(model->density()); });
    addFaderRow(section, QStringLiteral("Probability"),
                configFader(
                    "Probability", [model] { return model->probability(); },
                    [model](float v) { model->setProbability(v); }, 1.0f, percent, section),
                [model] { return AutoPlayPanelModel::percent(model->probability()); });
    addFaderRow(section, QStringLiteral("Accent"),
                configFader(
                    "Accent", [model] { return model->accent(); }, [model](float v) { model->setAccent(v); },
                    0.28125f, {}, section),
                [model] { return AutoPlayPanelModel::percent(model->accent()); });
    accentHint_ = autoText(QString::fromUtf8("Accents need VELOCITY \u2192 BRIGHT (Playing options)"),
                           ovFont(10), OvTheme::inkFaint, section);
    accentHint_->setObjectName(QStringLiteral("qv-auto-accent-hint"));
    layout->addWidget(accentHint_);
    return section;
}

QWidget* AutoPlayPanelMac::buildDisclosure() {
    auto* holder = new QWidget(content_);
    auto* layout = autoColumn(holder, 0);
    disclosure_ = new AutoDisclosureButton(holder);
    const AutoPlayPanelModel* model = &model_;
    // The open state is flipped in the model and shown by refresh(), which also builds the options
    // at the first opening. It is called by hand so that the click takes effect at once.
    QObject::connect(disclosure_, &QAbstractButton::clicked, this, [this, model] {
        model->togglePlayingOptions();
        refresh();
    });
    layout->addWidget(disclosure_);
    // Built at the first opening: the caller's options cost nothing while closed.
    optionsColumn_ = new QWidget(holder);
    // The column gets its layout now although it is empty, because refresh() adds the options
    // through it. The 14 on top separates them from the button and vanishes with the hidden
    // column.
    autoColumn(optionsColumn_, 14, {0, 14, 0, 0});
    optionsColumn_->hide();
    layout->addWidget(optionsColumn_);
    return holder;
}

// ---- menus ----

void AutoPlayPanelMac::fillKeyMenu() {
    QMenu* menu = key_->menu();
    menu->clear();
    auto* group = new QActionGroup(menu);
    const std::int64_t current = model_.rootPitchClass();
    const auto names = AutoPlayPanelModel::keyNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        QAction* action = menu->addAction(plainText(names[i]));
        action->setCheckable(true);
        action->setChecked(static_cast<std::int64_t>(i) == current);
        group->addAction(action);
        // The position in the list is the pitch class itself: the third name has i = 2 and stores
        // 2. Reordering keyNames() would therefore change which key an entry sets.
        const auto pitchClass = static_cast<std::int64_t>(i);
        QObject::connect(action, &QAction::triggered, this, [this, pitchClass] {
            model_.chooseKey(pitchClass);
            refresh();
        });
    }
}

void AutoPlayPanelMac::fillScaleMenu() {
    QMenu* menu = scale_->menu();
    menu->clear();
    auto* group = new QActionGroup(menu);
    const auto current = model_.scale();
    for (const auto& section : AutoPlayPanelModel::scaleSections()) {
        menu->addSection(QString::fromStdString(section.title));
        for (const auto& [label, scale] : section.rows) {
            QAction* action = menu->addAction(plainText(label));
            action->setCheckable(true);
            // Checked by equality with the model's scale, so if the current scale is not in the
            // list, no entry is marked.
            action->setChecked(scale == current);
            group->addAction(action);
            // A plain copy is needed because before C++20 a lambda cannot capture a structured
            // binding such as scale.
            const auto chosen = scale;
            QObject::connect(action, &QAction::triggered, this, [this, chosen] {
                model_.chooseScale(chosen);
                refresh();
            });
        }
    }
}

void AutoPlayPanelMac::fillRateMenu() {
    QMenu* menu = rate_->menu();
    menu->clear();
    // The same menu serves both clocks: the divisions when synced, the list of free times
    // otherwise. Because it is refilled at each opening, a switch of clock needs no extra work
    // here.
    if (model_.sync()) {
        auto* group = new QActionGroup(menu);
        for (const auto division : OrvaneKit::EnumCases<OrvaneKit::AutoDivision>::values) {
            QAction* action = menu->addAction(plainText(OrvaneKit::displayName(division)));
            action->setCheckable(true);
            action->setChecked(division == model_.division());
            group->addAction(action);
            QObject::connect(action, &QAction::triggered, this,
                             [this, division] { model_.chooseDivision(division); });
        }
        return;
    }
    for (const double seconds : AutoPlayPanelModel::freeTimes()) {
        QAction* action = menu->addAction(plainText(AutoPlayPanelModel::secondsLabel(seconds)));
        // The entry within half a millisecond of the stored time carries the check mark.
        action->setCheckable(true);
        action->setChecked(model_.freeTimeChecked(seconds));
        QObject::connect(action, &QAction::triggered, this,
                         [this, seconds] { model_.chooseFreeTime(seconds); });
    }
}

// ---- state ----

void AutoPlayPanelMac::toggleTuning() {
    // A click while the popover is open closes it, so the one button works as a toggle.
    if (tuningPopup_ && tuningPopup_->isOpen()) {
        tuningPopup_->dismiss();
        return;
    }
    if (!tuningPopup_) {
        // The popover object is made at the first click and used again afterwards. Its content
        // comes from a function that reads inputs_ when it runs, and the frame is returned without
        // a parent.
        tuningPopup_ = new QvPopover(
            QStringLiteral("qv-auto-tuning-popover"),
            [this]() -> QWidget* {
                auto* popup = new TuningPopup(nullptr);
                if (inputs_.tuningContent) {
                    // The caller's function may be absent or return null; the popup then stays an
                    // empty frame of the same width.
                    if (QWidget* body = inputs_.tuningContent(popup)) popup->layout()->addWidget(body);
                }
                // The width is fixed, so this settles the height from the content before the frame
                // is handed over.
                popup->adjustSize();
                return popup;
            },
            {}, this);
    }
    // Below the button where the screen has room, like every popover kept on the screen.
    tuningPopup_->open(tuningButton_);
}

void AutoPlayPanelMac::setBpm(double bpm) {
    // Stored before the refreshes because the stepper's getter and the readout line both take
    // bpm_. The stepper's changes and the load in showEvent() come through here, so the model's
    // tempo edit runs for both.
    bpm_ = bpm;
    model_.editTempo(bpm_);
    if (tempo_) tempo_->refresh();
    readout_->setText(QString::fromStdString(model_.readoutLine(bpm_)));
}

void AutoPlayPanelMac::scheduleRefresh() {
    // Several notices before the event loop runs again lead to one refresh: the first sets the
    // flag and queues the call, and the next ones return here.
    if (refreshQueued_) return;
    refreshQueued_ = true;
    // The call has to be queued because a will-change notice comes before the write, and reading
    // at once would show the old value. With this object as its context, Qt drops the call if the
    // panel is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before refresh() so that a notice raised during the refresh queues another
            // one and is not lost.
            refreshQueued_ = false;
            refresh();
        },
        Qt::QueuedConnection);
}

void AutoPlayPanelMac::refresh() {
    // Two questions are asked of the model. isTuring() governs the loop button, length, repetition
    // and some fader rows, while face() picks which of the Turing cells, drift lane or chips is
    // drawn.
    const bool turing = model_.isTuring();
    const auto face = model_.face();
    using Kind = OrvaneKit::AutoMode::Kind;

    modeSelector_->strip()->update();
    key_->setTitle(QString::fromStdString(model_.keyTitle()));
    scale_->setTitle(QString::fromStdString(model_.scaleTitle()));
    const bool replaced = model_.tuningReplacesScale();
    // The dropdown is locked while a tuning stands in for the scale, since a choice made in it
    // would not be the one in force.
    scale_->setEnabled(!replaced);
    tuningButton_->present(model_.tuningActive(), QString::fromStdString(model_.tuningLabel()));

    newLoop_->setVisible(turing);
    turingCells_->setVisible(face == Kind::turing);
    driftLane_->setVisible(face == Kind::drift);
    // In the constructor the panel is not visible yet, so the chips wait; showEvent() calls
    // refresh() again when the arpeggio face is the one to show.
    if (face == Kind::arp && !chips_ && isVisible()) makeChips();
    if (chips_) {
        chips_->setVisible(face == Kind::arp);
        // The grid makes its chips for the part on screen; shown again, it has to look afresh.
        if (face == Kind::arp) chips_->body()->refreshCells();
    }
    lengthGroup_->setVisible(turing);
    length_->present(QString::fromStdString(model_.lengthText()), model_.canShorten(), model_.canLengthen());
    rate_->setTitle(QString::fromStdString(model_.rateTitle()));
    clock_->strip()->update();
    readout_->setText(QString::fromStdString(model_.readoutLine(bpm_)));
    if (tempo_) tempo_->refresh();

    repetition_->setVisible(turing);
    repetitionDivider_->setVisible(turing);
    for (FaderRow& r : rows_) {
        // Rows named below follow the mode: in Turing mode Range and Density show and Probability
        // goes, and outside it the reverse. Vocalize follows its own test in the model. Rows not
        // named, such as Accent, stay shown; Pitch and Rhythm disappear with their whole section
        // above.
        bool shown = true;
        if (r.label == QLatin1String("Vocalize"))
            shown = model_.showsVocalize();
        else if (r.label == QLatin1String("Range") || r.label == QLatin1String("Density"))
            shown = turing;
        else if (r.label == QLatin1String("Probability"))
            shown = !turing;
        r.row->setVisible(shown);
        // A hidden row keeps its old text and position. The refresh that shows it again also
        // brings it up to date.
        if (!shown) continue;
        r.readout->setText(QString::fromStdString(r.text()));
        r.fader->refresh();
    }
    accentHint_->setVisible(model_.showsAccentHint());

    const bool open = model_.playingOptionsOpen();
    disclosure_->present(open);
    // Runs at the first opening only; callerOptions_ marks that it is done. Later openings just
    // show the column again.
    if (open && !callerOptions_) {
        auto* gateRow = new QWidget(optionsColumn_);
        // The row needs this layout first, because addFaderRow() adds to the layout its owner
        // already has.
        autoColumn(gateRow, 4);
        const AutoPlayPanelModel* model = &model_;
        addFaderRow(gateRow, QStringLiteral("Gate"), makeAutoGateFader(*inputs_.driver, gateRow),
                    [model] { return model->gateReadout(); });
        // The loop over rows_ has already run in this pass, so the new Gate row would keep an
        // empty readout until the next refresh unless it is filled here.
        rows_.back().readout->setText(QString::fromStdString(model_.gateReadout()));
        gateRow->layout()->addWidget(autoText(
            QStringLiteral("Shapes sustained and bowed exciters; struck patches ring out regardless."),
            ovFont(10), OvTheme::inkFaint, gateRow));
        optionsColumn_->layout()->addWidget(gateRow);
        callerOptions_ = inputs_.playingOptions ? inputs_.playingOptions(optionsColumn_) : nullptr;
        if (!callerOptions_) callerOptions_ = new QWidget(optionsColumn_);
        optionsColumn_->layout()->addWidget(callerOptions_);
    }
    optionsColumn_->setVisible(open);
    // Comes last because the height depends on which parts were shown, hidden or built above.
    measure();
}

void AutoPlayPanelMac::measure() {
    QLayout* layout = content_->layout();
    // Changes of visibility or text only mark the layout as outdated. Activating it makes the
    // sizes read below count them.
    layout->activate();
    const int viewport = scroll_->viewport()->width();
    // Before the first layout the viewport may have no width, and the panel's nominal width then
    // stands in. Otherwise the viewport's is used, since a scroll bar may have narrowed it.
    const int width = viewport > 0 ? viewport : static_cast<int>(AutoPlayPanelModel::kWidth);
    // The earlier report is cleared first, so the value passed on comes from this measurement
    // alone and the content can shrink as well as grow.
    heights_.reset();
    heights_.report(static_cast<double>(layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                                    : layout->totalSizeHint().height()));
    // The panel is resized only when the model answers that the new height calls for it. Resizing
    // after each measurement could raise further layout requests and measure again.
    if (model_.reportContentHeight(heights_.value())) applyHeight();
}

void AutoPlayPanelMac::applyHeight() {
    const double height = model_.panelHeight(ceiling());
    // The height is rounded up, so 512.3 becomes 513 and the last row does not lose a fraction of
    // a pixel. Both sides are fixed, which leaves the scroll area to take up content beyond the
    // ceiling.
    setFixedSize(static_cast<int>(AutoPlayPanelModel::kWidth), static_cast<int>(std::ceil(height)));
}

bool AutoPlayPanelMac::eventFilter(QObject* watched, QEvent* event) {
    // An event filter runs before the watched widget handles the event, so content_ has not dealt
    // with the request yet. Queuing the measurement lets that finish first. The event itself is
    // passed on and not swallowed.
    if (watched == content_ && event->type() == QEvent::LayoutRequest)
        QMetaObject::invokeMethod(
            this, [this] { measure(); }, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void AutoPlayPanelMac::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shows sent by the window system, such as a restore from the taskbar, do not reload the tempo
    // or resize the panel.
    if (event->spontaneous()) return;
    // Picks up a tempo changed while the panel was hidden. Going through setBpm() also runs the
    // model's tempo edit with that value.
    setBpm(static_cast<double>(inputs_.driver->patch().params.get().tempoBpm));
    if (!chips_ && model_.face() == OrvaneKit::AutoMode::Kind::arp) refresh();
    // The limit depends on the screen, which may have changed since the last showing, so the
    // height is worked out again even if the content is the same.
    applyHeight();
}

// Searches by the fader's accessibility label and not by its row's: the Pitch row's fader is found
// as "Pitch repetition". Gives null when nothing matches, as for the Gate fader before the playing
// options were first opened.
OrvaneFader* AutoPlayPanelMac::fader(const QString& accessibilityLabel) const {
    for (const FaderRow& r : rows_)
        if (QString::fromStdString(r.fader->model().inputs().accessibilityLabel) == accessibilityLabel)
            return r.fader;
    return nullptr;
}

// Takes the visible row label, as row() does, so here the same row is "Pitch". The readout of a
// row hidden by the mode is returned too and may hold old text.
QLabel* AutoPlayPanelMac::rowReadout(const QString& rowLabel) const {
    for (const FaderRow& r : rows_)
        if (r.label == rowLabel) return r.readout;
    return nullptr;
}

QWidget* AutoPlayPanelMac::row(const QString& rowLabel) const {
    for (const FaderRow& r : rows_)
        if (r.label == rowLabel) return r.row;
    return nullptr;
}

} // namespace MirelumeApp
