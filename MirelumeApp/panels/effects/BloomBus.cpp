/*
 * Builds the bloom card, with its two levels and its tracking mode, on top of BloomBusModel. The
 * constructor picks one of two layouts, knobs or a four-row strip, and that choice holds for the
 * widget's life. Controls read the model through callbacks; their edits go through writeBloom(),
 * writeDrone() or writeMode(), which change the model and then call showState() to redraw the
 * rest. The model is reseeded at the first show and, after that, when the load token changes. In
 * the strip, ReturnFlowView animates the bloom level while it is visible.
 */
#include "panels/effects/BloomBus.h"

#include "kit/DrivenIndicators.h"
#include "kit/KitFonts.h"
#include "kit/KitIcons.h"
#include "kit/OrvaneDarkCard.h"
#include "kit/OrvaneFader.h"
#include "kit/OrvaneKnob.h"
#include "kit/OrvaneSelector.h"
#include "kit/OvColor.h"
#include "kit/PlainText.h"
#include "panels/effects/CardDecor.h"
#include "kit/ScreenRoom.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QActionGroup>
#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <chrono>
#include <cmath>

namespace MirelumeApp {

namespace {

// Time between repaints of the return flow: 0.05 s makes 20 frames a second.
constexpr double kFrameSeconds = 0.05;
// Shared by the strip's rows, so their second columns start at the same x whatever the label says.
constexpr int kLabelColumn = 82;
constexpr int kReadoutColumn = 30;
// Height of both the selector and the menu face in the compact control, so swapping them does not
// change the control's height.
constexpr double kTrackingHeight = 44;
constexpr double kMenuMinWidth = 82;

// The colour goes into the palette's WindowText role, which QLabel uses for its text. Letter
// spacing is touched only for a positive tracking value.
QLabel* text(const QString& s, qreal pixelSize, int weight, OvRgb colour, QWidget* parent,
             qreal tracking = 0) {
    auto* label = new QLabel(s, parent);
    QFont font = ovFont(pixelSize, weight, OvFontDesign::monospaced);
    if (tracking > 0) setTracking(font, tracking);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, ovColor(colour));
    label->setPalette(pal);
    return label;
}

std::vector<OrvaneOption<std::int64_t>> modeOptions() {
    std::vector<OrvaneOption<std::int64_t>> options;
    for (const BloomBusModel::LayerMode& m : BloomBusModel::layerModes())
        options.push_back({m.name, m.value});
    return options;
}

// A heading: the bloom accent bar beside the title.
QWidget* dockHeading(const QString& title, bool compact, QWidget* parent) {
    auto* heading = new QWidget(parent);
    auto* row = new QHBoxLayout(heading);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new AccentBar(ovColor(OvTheme::bloom), heading), 0, Qt::AlignVCenter);
    row->addWidget(
        cardTitle(title, compact ? 11 : 12, compact ? OvWeight::semibold : OvWeight::bold, heading), 0,
        Qt::AlignVCenter);
    // Fixed in both directions, so the heading keeps its natural size when the column around it
    // grows.
    heading->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return heading;
}

// Gives assistive tools the menu button's role and, as its value, the current mode. The face
// paints that name itself and never sets it as the button's text, so the base class could not
// report it.
class MenuFaceAccessible final : public QAccessibleWidget {
public:
    explicit MenuFaceAccessible(TrackingMenuFace* face) : QAccessibleWidget(face, QAccessible::ButtonMenu) {}
    QString text(QAccessible::Text t) const override {
        // The cast needs no check because the constructor accepts nothing but a TrackingMenuFace.
        auto* face = static_cast<TrackingMenuFace*>(widget());
        if (t == QAccessible::Name) return face->accessibleName();
        if (t == QAccessible::Value) return face->currentName();
        return QAccessibleWidget::text(t);
    }
};

// Qt offers objects of many kinds to an installed factory. Returning null for the others leaves
// them to Qt's remaining factories.
QAccessibleInterface* menuFaceFactory(const QString&, QObject* object) {
    if (auto* face = dynamic_cast<TrackingMenuFace*>(object)) return new MenuFaceAccessible(face);
    return nullptr;
}

} // namespace

// Wall time moved from the 1970 epoch to 2001. It follows the system clock, so it jumps when that
// clock is set and is no measure of elapsed time.
double wallSecondsSince2001() {
    const auto since1970 = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch());
    return since1970.count() - kSecondsFrom1970To2001;
}

// ---- the return flow ----

ReturnFlowView::ReturnFlowView(std::function<float()> bloom, QWidget* parent)
    : QWidget(parent), bloom_(std::move(bloom)), clock_(&wallSecondsSince2001) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(22);
    setAttribute(Qt::WA_TranslucentBackground);
}

ReturnFlowFrame ReturnFlowView::frame() const {
    // The frame depends on nothing but the clock, the widget's size and the bloom level, so a
    // substituted clock gives repeatable frames. A missing clock or level callback counts as 0.
    return returnFlowFrame(clock_ ? clock_() : 0.0, width(), height(), bloom_ ? bloom_() : 0.0f);
}

void ReturnFlowView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The timer lives between show and hide, so a hidden view asks for no repaints. The tick just
    // calls update(); the new positions are worked out when the paint event comes.
    timer_ = foundation::MainQueue::main().startTimer(kFrameSeconds, [this] { update(); });
}

void ReturnFlowView::hideEvent(QHideEvent* event) {
    timer_.cancel();
    QWidget::hideEvent(event);
}

// Paints from back to front: the dark groove, the flow line over it, the two end points, then the
// dots on top. It takes a finished frame and a painter and reads no widget state.
void ReturnFlowView::paintFrame(QPainter& p, const ReturnFlowFrame& f) {
    p.setRenderHint(QPainter::Antialiasing);
    const QLineF line(f.startX, f.midY, f.endX, f.midY);
    QPen groove(ovColor(OvTheme::cardEdgeDark), ReturnFlowFrame::kGrooveWidth, Qt::SolidLine, Qt::RoundCap,
                Qt::MiterJoin);
    groove.setMiterLimit(10);
    p.setPen(groove);
    p.drawLine(line);
    QPen flow(ovColor(OvTheme::bloom, f.flowOpacity), f.flowWidth, Qt::SolidLine, Qt::RoundCap,
              Qt::MiterJoin);
    flow.setMiterLimit(10);
    p.setPen(flow);
    p.drawLine(line);
    // The pen is switched off after the lines; otherwise the ellipses would get the flow line's
    // thick outline.
    p.setPen(Qt::NoPen);
    const auto ellipse = [&p](const ReturnFlowFrame::Box& b, const QColor& c) {
        p.setBrush(c);
        p.drawEllipse(QRectF(b.x, b.y, b.w, b.h));
    };
    ellipse(f.source, ovColor(OvTheme::grainPrimary));
    ellipse(f.destination, ovColor(OvTheme::accent));
    for (int i = 0; i < f.dotCount; ++i)
        ellipse(f.dots[static_cast<std::size_t>(i)], ovColor(OvTheme::bloomSoft, f.dotOpacity));
}

void ReturnFlowView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintFrame(p, frame());
    // Counts the frames painted, not the updates asked for: Qt may merge several update() calls
    // into one paint.
    ++frames_;
}

// ---- the tracking menu face ----

TrackingMenuFace::TrackingMenuFace(std::function<std::int64_t()> mode,
                                   std::function<void(std::int64_t)> choose, QWidget* parent)
    : QAbstractButton(parent), mode_(std::move(mode)), choose_(std::move(choose)) {
    // A function-local static runs its initialiser once per process, so the factory is installed a
    // single time however many faces are created.
    static const bool installed = [] {
        QAccessible::installFactory(&menuFaceFactory);
        return true;
    }();
    (void)installed;
    setAccessibleName(QStringLiteral("Viz Resonator tracking"));
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    menu_ = ownWindow(new QMenu, this);
    menu_->setAccessibleName(QStringLiteral("Viz Resonator tracking"));
    // An action group is exclusive by default, so checking one mode clears the mark on the one
    // before.
    auto* group = new QActionGroup(menu_);
    for (const BloomBusModel::LayerMode& m : BloomBusModel::layerModes()) {
        QAction* item = menu_->addAction(plainText(m.name));
        item->setCheckable(true);
        item->setActionGroup(group);
        const std::int64_t value = m.value;
        // The choice goes out through the callback first; the repaint after it then reads the new
        // mode for the name on the face.
        QObject::connect(item, &QAction::triggered, this, [this, value] {
            choose_(value);
            update();
        });
    }
    // Marks are set when the menu opens, since the mode can also change by other routes, such as a
    // reseed, while it is closed.
    QObject::connect(menu_, &QMenu::aboutToShow, this, [this] { markCurrent(); });
    // Opens with its top left corner at the button's lower left. popup() returns at once, and the
    // choice arrives later through the action's signal.
    QObject::connect(this, &QAbstractButton::clicked, this,
                     [this] { menu_->popup(mapToGlobal(QPoint(0, height()))); });
}

QString TrackingMenuFace::currentName() const {
    return QString::fromStdString(BloomBusModel::modeName(mode_ ? mode_() : 0));
}

// Measures the widest of the mode names, not the current one, so the face keeps its width when the
// mode changes.
QSize TrackingMenuFace::sizeHint() const {
    const QFontMetricsF fm(ovFont(11, OvWeight::semibold, OvFontDesign::monospaced));
    double widest = 0;
    for (const BloomBusModel::LayerMode& m : BloomBusModel::layerModes())
        widest = std::max(widest, fm.horizontalAdvance(QString::fromUtf8(m.name)));
    // Name, a gap of 6, the chevron's 11 and 10 of padding on both sides. A widest name of 50
    // gives 87; one of 40 gives 77 and is raised to the minimum of 82.
    const double content = widest + 6 + 11 + 2 * 10;
    return QSize(static_cast<int>(std::ceil(std::max(kMenuMinWidth, content))),
                 static_cast<int>(kTrackingHeight));
}

void TrackingMenuFace::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ovColor(OvTheme::scopeBg));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    // Must be the font that sizeHint() measures with, or the name could outgrow the width reserved
    // for it.
    const QFont font = ovFont(11, OvWeight::semibold, OvFontDesign::monospaced);
    const QFontMetricsF fm(font);
    const QString name = currentName();
    const double chevron = 11;
    const double content = fm.horizontalAdvance(name) + 6 + chevron;
    // Centres the name and chevron as one group. At a width of 100 with a name 40 wide, the
    // content is 57, the left edge 21.5 and the chevron's centre 73.
    const double left = (width() - content) / 2.0;
    p.setFont(font);
    p.setPen(ovColor(OvTheme::bloom));
    p.drawText(QRectF(left, 0, fm.horizontalAdvance(name) + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
               name);
    paintSymbol(p, QStringLiteral("chevron.down"), QPointF(left + content - chevron / 2.0, height() / 2.0),
                chevron, ovColor(OvTheme::bloom));
}

// Matches menu entries to modes by index, which holds because the constructor added them in
// layerModes() order. The loop stops at the shorter of the two lists. A mode value not in the list
// checks nothing.
void TrackingMenuFace::markCurrent() {
    const std::int64_t current = mode_ ? mode_() : 0;
    const QList<QAction*> items = menu_->actions();
    for (std::size_t i = 0;
         i < BloomBusModel::layerModes().size() && i < static_cast<std::size_t>(items.size()); ++i)
        items[static_cast<qsizetype>(i)]->setChecked(BloomBusModel::layerModes()[i].value == current);
}

// ---- the compact tracking control ----

CompactTrackingControl::CompactTrackingControl(std::function<std::int64_t()> mode,
                                               std::function<void(std::int64_t)> choose, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    caption_ = text(QStringLiteral("TRACKING"), 9, OvWeight::semibold, OvTheme::inkDim, this);
    column->addWidget(caption_, 0, Qt::AlignLeft);
    // The selector and the menu face below get the same two callbacks, so whichever is shown reads
    // and writes the same mode. Both exist from the start and the swap merely changes their
    // visibility.
    selector_ = new OrvaneSelector(std::nullopt, OvBinding<std::int64_t>{mode, choose}, modeOptions(),
                                   ovColor(OvTheme::bloom), false, true, this);
    selector_->setAccessibleName(QStringLiteral("Viz Resonator tracking"));
    selector_->setFixedHeight(static_cast<int>(kTrackingHeight));
    column->addWidget(selector_, 0, Qt::AlignLeft);
    face_ = new TrackingMenuFace(mode, choose, this);
    column->addWidget(face_, 0, Qt::AlignLeft);
    face_->hide();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Asks for the wide form: the selector's width, and the caption, the spacing of 4 and the shared
// control height. It reads the selector even while that is hidden, so the hint does not change
// with the swap.
QSize CompactTrackingControl::sizeHint() const {
    const QSize s = selector_->sizeHint();
    return QSize(s.width(), caption_->sizeHint().height() + 4 + static_cast<int>(kTrackingHeight));
}

// The narrow form's width. With it a surrounding layout may shrink the control below the
// selector's width, the case in which chooseForm() turns to the menu.
QSize CompactTrackingControl::minimumSizeHint() const {
    return QSize(face_->sizeHint().width(), sizeHint().height());
}

void CompactTrackingControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    chooseForm();
}

// Runs on resize and compares the selector's wanted width with the width given; an exact match
// still fits. Exactly one of the two is left visible, and the hidden one takes no room in the
// column.
void CompactTrackingControl::chooseForm() {
    const bool fits = selector_->sizeHint().width() <= width();
    selector_->setVisible(fits);
    face_->setVisible(!fits);
}

// ---- the card ----

BloomBus::BloomBus(BloomBusInputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(inputs), built_(inputs), model_(inputs.engine, inputs.patch) {
    // The layout follows built_, the copy of the inputs taken at construction. setInputs()
    // replaces inputs_ and leaves built_ alone, so a later change of style flags does not rebuild
    // the card.
    if (built_.usesKnobTier)
        buildKnobTier();
    else
        buildStrip();
    // Fills in the readouts, which are created empty, from the model's starting values; the
    // patch's values arrive with the first show.
    showState();
}

// Path for bloom edits from the knob or the fader. The model changes first, because showState()
// makes the controls and the readout fetch their values from it.
void BloomBus::writeBloom(float v) {
    model_.setBloom(v);
    showState();
}

void BloomBus::writeDrone(float v) {
    model_.setDrone(v);
    showState();
}

// Reached from the strip's selector, the knob tier's selector and both compact forms, so they all
// end in the same model call and refresh.
void BloomBus::writeMode(std::int64_t mode) {
    model_.setLayerMode(mode);
    showState();
}

// Lays out bloom on the left and the viz resonator on the right. The column style has one title on
// top and a caption over both halves. The other styles have a divider between the halves, and
// there the compact one drops the bloom heading.
void BloomBus::buildKnobTier() {
    const bool compact = built_.compactStyle;
    const bool column = built_.columnStyle;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, compact ? 6 : 12, 12, compact ? 6 : 12);
    outer->setSpacing(6);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    if (column) {
        auto* header = new QHBoxLayout();
        header->setSpacing(6);
        header->addWidget(new AccentBar(ovColor(OvTheme::bloom), this), 0, Qt::AlignVCenter);
        QLabel* title =
            cardTitle(QStringLiteral("BLOOM"), ovPixelSize(OvTextStyle::caption2), OvWeight::semibold, this);
        header->addWidget(title, 0, Qt::AlignVCenter);
        header->addStretch(1);
        outer->addLayout(header);
    }

    auto* main = new QHBoxLayout();
    main->setSpacing(12);
    // The compact style lines the halves up at the bottom: its bloom side has no heading, so top
    // alignment would set the two knobs at different heights.
    const Qt::Alignment rowAlign = compact ? Qt::AlignBottom : Qt::AlignTop;
    outer->addLayout(main);

    const int columnSpacing = compact ? 4 : 10;
    auto* bloomColumn = new QVBoxLayout();
    bloomColumn->setSpacing(columnSpacing);
    // Compact without the column style falls through both branches and gets no heading; the knob's
    // own label names it instead.
    if (column)
        bloomColumn->addWidget(captions_.emplace_back(new BandCaption(QStringLiteral("RETURN"), this)));
    else if (!compact)
        bloomColumn->addWidget(dockHeading(QStringLiteral("BLOOM"), compact, this), 0, Qt::AlignLeft);
    KnobInputs bloom;
    // Reads "BLOOM" where nothing above the knob says so, and "LEVEL" where a title or heading
    // already does.
    bloom.label = compact && !column ? "BLOOM" : "LEVEL";
    // The knob asks the model for its value through this callback, so a reseed or an edit made
    // elsewhere shows after a refresh without being copied into the knob.
    bloom.value = [this] { return model_.bloom; };
    bloom.setValue = [this](float v) { writeBloom(v); };
    bloom.defaultValue = BloomBusModel::kBloomDefault;
    bloom.size = BloomBusModel::kKnobSize;
    bloom.fineEnabled = true;
    bloom.showsValueReadout = true;
    bloomKnob_ = new OrvaneKnob(std::move(bloom), this);
    bloomKnob_->setAccessibleName(QStringLiteral("Bloom level"));
    bloomKnob_->setToolTip(QStringLiteral("Feedback level from Particles into the resonator"));
    bloomColumn->addWidget(bloomKnob_, 0, Qt::AlignLeft);
    main->addLayout(bloomColumn, 0);
    main->setAlignment(bloomColumn, rowAlign);

    if (!column) {
        divider_ = new QWidget(this);
        divider_->setFixedWidth(1);
        divider_->setAutoFillBackground(true);
        QPalette pal = divider_->palette();
        pal.setColor(QPalette::Window, ovColor(OvTheme::cardEdgeDark));
        divider_->setPalette(pal);
        divider_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        main->addWidget(divider_);
    }

    auto* vizColumn = new QVBoxLayout();
    vizColumn->setSpacing(columnSpacing);
    if (column)
        vizColumn->addWidget(captions_.emplace_back(new BandCaption(QStringLiteral("VIZ RESONATOR"), this)));
    else
        vizColumn->addWidget(dockHeading(QStringLiteral("VIZ RESONATOR"), compact, this), 0, Qt::AlignLeft);
    auto* vizRow = new QHBoxLayout();
    vizRow->setSpacing(12);
    KnobInputs drone;
    drone.label = "LEVEL";
    drone.value = [this] { return model_.drone; };
    drone.setValue = [this](float v) { writeDrone(v); };
    drone.defaultValue = BloomBusModel::kDroneDefault;
    drone.size = BloomBusModel::kKnobSize;
    drone.fineEnabled = true;
    drone.showsValueReadout = true;
    // Ties the knob to the drone level's modulation target. The bloom knob is given no such
    // target.
    drone.movementParam = OrvaneKit::OrvaneModTarget::droneLevel;
    droneKnob_ = new OrvaneKnob(std::move(drone), this);
    droneKnob_->setAccessibleName(QStringLiteral("Viz Resonator level"));
    droneKnob_->setToolTip(QStringLiteral("Output level of the visualization's resonator voice"));
    vizRow->addWidget(droneKnob_, 0, Qt::AlignVCenter);
    auto mode = [this] { return model_.layerMode; };
    auto choose = [this](std::int64_t m) { writeMode(m); };
    // The compact control gets the row's stretch, so its width follows the card and it can choose
    // between selector and menu. The full selector keeps its own size and leaves the spare room to
    // the stretch after it.
    if (compact) {
        compactTracking_ = new CompactTrackingControl(mode, choose, this);
        vizRow->addWidget(compactTracking_, 1, Qt::AlignVCenter);
    } else {
        trackingSelector_ =
            new OrvaneSelector(QStringLiteral("TRACKING"), OvBinding<std::int64_t>{mode, choose},
                               modeOptions(), ovColor(OvTheme::bloom), true, true, this);
        trackingSelector_->setAccessibleName(QStringLiteral("Viz Resonator tracking"));
        vizRow->addWidget(trackingSelector_, 0, Qt::AlignVCenter);
        vizRow->addStretch(1);
    }
    vizColumn->addLayout(vizRow);
    main->addLayout(vizColumn, 1);
    main->setAlignment(vizColumn, rowAlign);
    // Fixed to the content's ideal height; the width follows the embedder.
    setFixedHeight(outer->sizeHint().height());
}

// Four rows: heading with return flow, bloom fader, layer mode, resonator level. The label column
// and the readouts have fixed widths, so the parts between them take up a change in the card's
// width.
void BloomBus::buildStrip() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 8, 12, 8);
    outer->setSpacing(6);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Wraps a label in a frame of fixed width, pushed to the left by the stretch. Adding the
    // content to the row's layout makes the frame its parent, although it was created as a child
    // of another widget.
    const auto labelColumn = [this](QWidget* content) {
        auto* frame = new QWidget(this);
        frame->setFixedWidth(kLabelColumn);
        auto* row = new QHBoxLayout(frame);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(content, 0, Qt::AlignLeft | Qt::AlignVCenter);
        row->addStretch(1);
        return frame;
    };
    // Starts empty and is filled by showState(). The fixed width and right alignment keep the
    // neighbouring fader still when the number of digits changes.
    const auto readout = [this](qreal size, OvRgb colour) {
        QLabel* label = text(QString(), size, OvWeight::regular, colour, this);
        label->setFixedWidth(kReadoutColumn);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };

    // Row 1: the heading and the return flow.
    auto* row1 = new QHBoxLayout();
    row1->setSpacing(10);
    auto* heading = new QWidget(this);
    auto* headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->setSpacing(5);
    headingRow->addWidget(new AccentBar(ovColor(OvTheme::bloom), heading), 0, Qt::AlignVCenter);
    headingRow->addWidget(text(QStringLiteral("BLOOM"), 9, OvWeight::semibold, OvTheme::bloom, heading, 1.8),
                          0, Qt::AlignVCenter);
    row1->addWidget(labelColumn(heading));
    // The flow gets a callback to the model's bloom level and asks for it at each frame, so its
    // animation follows an edit without being told.
    flow_ = new ReturnFlowView([this] { return model_.bloom; }, this);
    row1->addWidget(flow_, 1, Qt::AlignVCenter);
    bloomReadout_ = readout(9, OvTheme::bloomSoft);
    row1->addWidget(bloomReadout_);
    outer->addLayout(row1);

    // Row 2: the bloom fader.
    auto* row2 = new QHBoxLayout();
    row2->setSpacing(10);
    row2->addWidget(
        labelColumn(text(QStringLiteral("BLOOM"), 8, OvWeight::regular, OvTheme::inkFaint, this)));
    FaderInputs bloom;
    bloom.accessibilityLabel = "Bloom";
    bloom.value = [this] { return model_.bloom; };
    bloom.setValue = [this](float v) { writeBloom(v); };
    bloom.defaultValue = BloomBusModel::kBloomDefault;
    bloom.tint = OvTheme::bloom;
    bloom.fineEnabled = true;
    bloomFader_ = new OrvaneFader(std::move(bloom), this);
    row2->addWidget(bloomFader_, 1);
    row2->addWidget(text(QStringLiteral("\u2192 resonator"), 7, OvWeight::regular, OvTheme::inkFaint, this));
    outer->addLayout(row2);

    // Row 3: the layer mode.
    auto* row3 = new QHBoxLayout();
    row3->setSpacing(8);
    row3->addWidget(
        labelColumn(text(QStringLiteral("LAYER"), 8, OvWeight::regular, OvTheme::inkFaint, this)));
    layerSelector_ = new OrvaneSelector(std::nullopt,
                                        OvBinding<std::int64_t>{[this] { return model_.layerMode; },
                                                                [this](std::int64_t m) { writeMode(m); }},
                                        modeOptions(), ovColor(OvTheme::bloom), false, false, this);
    row3->addWidget(layerSelector_, 1);
    outer->addLayout(row3);

    // Row 4: the viz resonator's level.
    auto* row4 = new QHBoxLayout();
    row4->setSpacing(10);
    auto* level = new QWidget(this);
    auto* levelRow = new QHBoxLayout(level);
    levelRow->setContentsMargins(0, 0, 0, 0);
    levelRow->setSpacing(4);
    levelRow->addWidget(text(QStringLiteral("LEVEL"), 8, OvWeight::regular, OvTheme::inkFaint, level), 0,
                        Qt::AlignVCenter);
    // The fader below is given no modulation target, so the movement dot stands beside the label;
    // in the knob tier the knob receives the target itself.
    levelRow->addWidget(new MovementDot(OrvaneKit::OrvaneModTarget::droneLevel, level), 0, Qt::AlignVCenter);
    row4->addWidget(labelColumn(level));
    FaderInputs drone;
    drone.accessibilityLabel = "Drone";
    drone.value = [this] { return model_.drone; };
    drone.setValue = [this](float v) { writeDrone(v); };
    drone.defaultValue = BloomBusModel::kDroneDefault;
    drone.tint = OvTheme::bloom;
    drone.fineEnabled = true;
    droneFader_ = new OrvaneFader(std::move(drone), this);
    row4->addWidget(droneFader_, 1);
    droneReadout_ = readout(7, OvTheme::inkFaint);
    row4->addWidget(droneReadout_);
    outer->addLayout(row4);
}

void BloomBus::setInputs(BloomBusInputs inputs) {
    // Compared before inputs_ is overwritten, since afterwards the old token is gone.
    const bool tokenChanged = inputs.loadToken != inputs_.loadToken;
    inputs_ = inputs;
    // The model gets the new engine and patch before any reseed, which would otherwise read from
    // the old ones.
    model_.setTargets(inputs_.engine, inputs_.patch);
    // A token change before the first show needs nothing here, because showEvent() reseeds then.
    // With an unchanged token the shown values stay as they are, even if the targets differ.
    if (tokenChanged && shownOnce_) reseed();
}

void BloomBus::setClock(ReturnFlowClock clock) {
    // The return flow exists in the strip layout alone; in the knob tier the clock is dropped.
    if (flow_) flow_->setClock(std::move(clock));
}

void BloomBus::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Reseeds at the first show only. Hiding and showing the card again keeps the current values.
    if (!shownOnce_) {
        shownOnce_ = true;
        reseed();
    }
}

void BloomBus::reseed() {
    model_.reseed();
    showState();
}

// One refresh for both layouts: the controls of the layout not built are null and are skipped. It
// reads from the model and writes nothing to it, so it can follow any change.
void BloomBus::showState() {
    for (OrvaneKnob* knob : {bloomKnob_, droneKnob_})
        if (knob) knob->refresh();
    for (OrvaneFader* fader : {bloomFader_, droneFader_})
        if (fader) fader->refresh();
    for (OrvaneSelector* selector : {trackingSelector_, layerSelector_})
        if (selector) selector->strip()->update();
    // Both forms are updated whichever is visible, so the hidden one is not left out when a later
    // resize swaps them.
    if (compactTracking_) {
        compactTracking_->selector()->strip()->update();
        compactTracking_->menuFace()->update();
    }
    if (bloomReadout_) bloomReadout_->setText(QString::fromStdString(BloomBusModel::percent(model_.bloom)));
    if (droneReadout_) droneReadout_->setText(QString::fromStdString(BloomBusModel::percent(model_.drone)));
    if (flow_) flow_->update();
}

void BloomBus::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Uses built_ like the constructor, so the corner radius and surface colour match the layout
    // that was actually built.
    if (built_.usesKnobTier)
        paintOrvaneDarkCard(p, QRectF(rect()), 10, ovColor(OvTheme::cardSurface));
    else
        paintOrvaneDarkCard(p, QRectF(rect()), 8, ovColor(OvTheme::cardSurface2));
}

} // namespace MirelumeApp
