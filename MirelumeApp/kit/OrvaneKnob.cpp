/*
 * Turns pointer events on a dial into model updates and paints what the model then holds. The
 * mouse handlers offer their events to drag_, which calls back into dragTo, endDrag or reset.
 * Those change the model, and its setValue is wrapped in the constructor so that a write repaints.
 * Painting goes through the bleed layer, whose callback reaches paintDial, and dialState gathers
 * the value, the animation amounts and the ring geometry for it. Animators and rings do not paint
 * by themselves: they change their state and ask the bleed layer to update.
 */
#include "kit/OrvaneKnob.h"

#include "kit/BleedLayer.h"
#include "kit/BubbleOverlay.h"
#include "kit/KitAccessibility.h"
#include "kit/KitFonts.h"
#include "kit/OvColor.h"
#include "kit/ValueBubble.h"
#include "kit/ViewEnvironment.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace MirelumeApp {
namespace {

QFont captionFont() {
    QFont f = ovFont(10, OvWeight::semibold, OvFontDesign::monospaced);
    setTracking(f, 0.2);
    return f;
}
QFont readoutFont() { return ovFont(9, OvWeight::regular, OvFontDesign::monospaced); }

double lineHeight(const QFont& f) { return std::ceil(QFontMetricsF(f).height()); }

// How far the dial's drawing reaches beyond the frame (well, rings with their glow, cap shadow).
int bleedFor(double size) { return static_cast<int>(std::ceil(0.25 * size)) + 12; }

} // namespace

OrvaneKnob::OrvaneKnob(KnobInputs inputs, QWidget* parent)
    : QWidget(parent), model_(std::move(inputs)),
      drag_(ControlDrag::Axis::vertical,
            {[this] { return model_.active(); }, [this](const DragUpdate& u) { dragTo(u); },
             [this] { endDrag(); }, [this] { reset(); }}) {
    // WA_Hover makes Qt send the HoverEnter and HoverLeave that event() handles. With tracking
    // off, move events come only while a button is held.
    setAttribute(Qt::WA_Hover);
    setMouseTracking(false);
    // This is a reference into the model, so replacing setValue below changes the model's own
    // callback and not a copy.
    auto& in = model_.inputs();
    // Every write (drag, reset, scroll, menu) repaints.
    const auto write = in.setValue;
    // The wrapper must be in place before setValue is copied into the affordances below, or their
    // writes would reach the binding without a repaint. It can run before bleed_ exists, which is
    // why refresh() checks that pointer.
    in.setValue = [this, write](float v) {
        if (write) write(v);
        refresh();
    };
    setAccessibleName(QString::fromStdString(model_.accessibleName()));

    ControlAffordanceInputs aff;
    aff.label = in.label;
    aff.value = in.value;
    aff.setValue = in.setValue;
    aff.defaultValue = in.defaultValue;
    aff.format = [this](float v) { return model_.format(v); };
    aff.dragGain = KnobModel::dragGain;
    aff.snap = in.snap;
    aff.onChange = in.onChange;
    aff.modTarget = in.movementParam;
    affordances_ = new DesktopControlAffordances(this, std::move(aff));
    // The menu's default entry uses the reset target, looked up afresh when the menu opens.
    affordances_->beacon()->onContextMenu = [this](QMouseEvent* e, QWidget*) {
        readEnvironment();
        affordances_->contextMenuRequested(e);
    };

    AccessibleValueControl access;
    access.valueText = [this] { return QString::fromStdString(model_.format(model_.value())); };
    access.increment = [this] { model_.increment(); };
    access.decrement = [this] { model_.decrement(); };
    if (model_.hasResetAction())
        access.customActions.emplace_back(QStringLiteral("Reset"), [this] { reset(); });
    setAccessibleValueControl(this, std::move(access));

    // The layer's margin grows with the dial: a size of 40 gives ceil(10) + 12 = 22.
    bleed_ = new BleedLayer(this, bleedFor(in.size),
                            [this](QPainter& p, const QRectF& frame) { paintDial(p, frame); });
    // The rings come first and the environment second, but readEnvironment() writes into
    // affordances_, so it has to stay below their creation.
    syncRings();
    readEnvironment();
    const auto f = layoutFrame();
    // Fractions are rounded up, so the fixed size never cuts the laid-out frame.
    setFixedSize(static_cast<int>(std::ceil(f.width)), static_cast<int>(std::ceil(f.height)));
}

OrvaneKnob::~OrvaneKnob() {
    // The overlay is not owned here, and the QPointer is null once it has gone. Hiding by `this`
    // keeps a bubble from staying up for a deleted knob.
    if (bubbleOverlay_) bubbleOverlay_->hideBubble(this);
}

KnobEnvironment OrvaneKnob::environment() const {
    KnobEnvironment env;
    env.relay = ViewEnvironment::get(this, Env::desktopControlGesture);
    env.paramDefaults = ViewEnvironment::get(this, Env::desktopParamDefaults);
    env.midiLearnTouched = ViewEnvironment::get(this, Env::midiLearnTouched);
    env.forceValueReadouts = ViewEnvironment::get(this, Env::orvaneForceValueReadouts);
    return env;
}

KnobModel::Frame OrvaneKnob::layoutFrame() const {
    // A caption wider than the frame is not cut: it is drawn in the bleed layer, over the frame's
    // sides.
    return model_.frame(lineHeight(captionFont()), lineHeight(readoutFont()));
}

QSize OrvaneKnob::sizeHint() const {
    const auto f = layoutFrame();
    return {static_cast<int>(std::ceil(f.width)), static_cast<int>(std::ceil(f.height))};
}

QPointF OrvaneKnob::dialCentre() const {
    const auto f = layoutFrame();
    const double half = model_.inputs().size / 2.0;
    return {f.dialLeft + half, f.dialTop + half};
}

// paintEvent() draws nothing, so the bleed layer needs its own update for a new value to show.
// During a drag the bubble is shown again too, as its text and width follow the value.
void OrvaneKnob::refresh() {
    update();
    if (bleed_) bleed_->update();
    if (model_.active()) showBubble();
}

// Pushes the current reset target and modulation bridge into the affordances, which hold copies.
// It therefore runs again on a new parent, on an environment change and just before the menu
// opens.
void OrvaneKnob::readEnvironment() {
    const auto env = environment();
    affordances_->model().inputs().defaultValue = model_.resetTarget(env);
    affordances_->model().inputs().modBridge = ViewEnvironment::get(this, Env::desktopModBridge);
    affordances_->syncBeacon();
}

void OrvaneKnob::syncRings() {
    const auto& in = model_.inputs();
    const auto m = model_.metrics();
    // Handed to the ring as a function, so that tracker and movement values can be looked up when
    // the ring asks and are not fixed at construction.
    const auto environment = [this] {
        return DrivenEnvironment{
            ViewEnvironment::get(this, Env::automationTracker), movementValuesBoxOf(this), {}};
    };
    const auto make = [&](DrivenRingSource source, std::function<float(float)> position) {
        auto ring = std::make_unique<DrivenRing>();
        ring->inputs = {source, in.size, m.arcWidth, m.grooveDelta, false, std::move(position)};
        ring->environment = environment;
        ring->drawn = [this] {
            if (bleed_) bleed_->update();
        };
        return ring;
    };
    // The automation ring gets an empty position function, while the movement ring gets the
    // caller's ringPosition. A knob with neither input keeps both pointers null, and the users of
    // the rings check for that.
    if (in.externalAddress) automationRing_ = make(DrivenRingSource::automation(*in.externalAddress), {});
    if (in.movementParam)
        movementRing_ = make(DrivenRingSource::movement(*in.movementParam), in.ringPosition);
}

bool OrvaneKnob::event(QEvent* e) {
    switch (e->type()) {
        // The rings run between Show and Hide, so a hidden knob does not keep them going.
        case QEvent::Show:
            if (automationRing_) automationRing_->start();
            if (movementRing_) movementRing_->start();
            break;
        case QEvent::Hide:
            // A knob hidden mid-drag never sees its release.
            endDrag();
            if (automationRing_) automationRing_->stop();
            if (movementRing_) movementRing_->stop();
            break;
        case QEvent::HoverEnter:
            model_.setHovering(true);
            refresh();
            break;
        case QEvent::HoverLeave:
            model_.setHovering(false);
            refresh();
            break;
        case QEvent::UngrabMouse:
        case QEvent::WindowDeactivate:
            // The pointer went elsewhere: the gesture is cancelled.
            endDrag();
            break;
        // The environment is looked up from this widget, so a new parent can change the answers.
        case QEvent::ParentChange:
            readEnvironment();
            break;
        default:
            if (e->type() == EnvironmentChangeEvent::eventType()) {
                readEnvironment();
                refresh();
            }
            break;
    }
    // The cases above only add to the normal handling. The base call must still run, as it is what
    // dispatches to the mouse and paint handlers.
    return QWidget::event(e);
}

// In the four mouse handlers drag_ has first refusal, and an event it turns down gets QWidget's
// default treatment.
void OrvaneKnob::mousePressEvent(QMouseEvent* e) {
    if (!drag_.press(e)) QWidget::mousePressEvent(e);
}

void OrvaneKnob::mouseDoubleClickEvent(QMouseEvent* e) {
    if (!drag_.doubleClick(e)) QWidget::mouseDoubleClickEvent(e);
}

void OrvaneKnob::mouseMoveEvent(QMouseEvent* e) {
    if (!drag_.move(e)) QWidget::mouseMoveEvent(e);
}

void OrvaneKnob::mouseReleaseEvent(QMouseEvent* e) {
    if (!drag_.release(e)) QWidget::mouseReleaseEvent(e);
}

void OrvaneKnob::dragTo(const DragUpdate& u) {
    // Taken before dragUpdate(), which may make the model active. Comparing the two runs
    // activeChanged() once at the start of a gesture and not on each move.
    const bool wasActive = model_.active();
    // A drag takes over from a reset's spring.
    if (resetAnimator_.running()) resetAnimator_.stop();
    // A stopped spring delivers no last step, so without this the dial would stay at the spring's
    // halfway value and ignore the drag.
    shownValue_.reset();
    model_.dragUpdate(u, environment());
    if (!wasActive) activeChanged();
    showBubble();
}

void OrvaneKnob::endDrag() {
    // The model returns false when there is no drag to end. Release, hide, lost grab and window
    // deactivation can thus all come here, in any order, and the closing work is done once.
    if (!model_.endDrag(environment())) return;
    activeChanged();
    if (bubbleOverlay_) bubbleOverlay_->hideBubble(this);
}

void OrvaneKnob::reset() {
    // Read before model_.reset() writes the target, since afterwards the old value is gone. From
    // 0.8 with a target of 0.5, the binding reads 0.5 at once while shownValue_ starts at 0.8 and
    // moves there.
    const float from = model_.value();
    const bool reduce = ViewEnvironment::get(this, Env::reduceMotion);
    const float target = model_.reset(environment());
    // The binding holds the target at once; the dial springs to it.
    shownValue_ = from;
    resetAnimator_.animate(
        from, target, AnimationCurve::spring(0.25, 0.825),
        [this, target](double v) {
            // On reaching the target the override is dropped, so the dial follows the binding
            // again and shows later changes from outside.
            shownValue_ =
                static_cast<float>(v) == target ? std::nullopt : std::optional<float>(static_cast<float>(v));
            if (bleed_) bleed_->update();
        },
        reduce);
    // With reduced motion, or when the animation is already over, no later step may come to clear
    // the override, so it is cleared here.
    if (reduce || !resetAnimator_.running()) shownValue_.reset();
    refresh();
}

// Runs after the model's active state has flipped, either way. It suppresses the driven rings
// during a gesture and starts the highlight's fade and the sweep.
void OrvaneKnob::activeChanged() {
    const bool active = model_.active();
    const bool reduce = ViewEnvironment::get(this, Env::reduceMotion);
    for (auto* ring : {automationRing_.get(), movementRing_.get()})
        if (ring) ring->inputs.suppressed = active;
    // Starts from the present amount and not from 0 or 1, so a quick release and press turns the
    // fade round without a jump.
    activeAnimator_.animate(
        activeAmount_, active ? 1.0 : 0.0, AnimationCurve::easeOut(0.12),
        [this](double v) {
            activeAmount_ = v;
            if (bleed_) bleed_->update();
        },
        reduce);
    if (active) {
        sweep_ = 0;
        sweepAnimator_.animate(0, 360, AnimationCurve::linearRepeat(2.4), [this](double v) {
            sweep_ = v;
            if (bleed_) bleed_->update();
        });
    } else {
        // Replaces the endless turn with a short run back from wherever it stood: let go at 270,
        // the sweep goes from 270 to 0 in 0.2 seconds.
        sweepAnimator_.animate(sweep_, 0, AnimationCurve::easeOut(0.2), [this](double v) {
            sweep_ = v;
            if (bleed_) bleed_->update();
        });
    }
    update();
    if (bleed_) bleed_->update();
}

QRectF OrvaneKnob::bubbleRect() const {
    const QString text = QString::fromStdString(model_.format(model_.value()));
    const QSizeF size = ValueBubble::size(text);
    // The bubble's centre lies 26 above the dial's top edge. For a size of 40 that is 26 + 20 = 46
    // above the dial's centre.
    const QPointF c = dialCentre() - QPointF(0, 26 + model_.inputs().size / 2.0);
    return {c.x() - size.width() / 2, c.y() - size.height() / 2, size.width(), size.height()};
}

void OrvaneKnob::showBubble() {
    auto text = model_.bubbleText();
    if (!text) {
        // Hiding uses the remembered overlay and does not ask forWidget() for one.
        if (bubbleOverlay_) bubbleOverlay_->hideBubble(this);
        return;
    }
    auto* overlay = BubbleOverlay::forWidget(this);
    if (!overlay) return;
    bubbleOverlay_ = overlay;
    if (!text) return overlay->hideBubble(this);
    const QRectF local = bubbleRect();
    // The overlay works in window coordinates, so the knob's origin is mapped to its window and
    // the local rectangle is moved by it.
    const QRectF inWindow(QPointF(mapTo(window(), QPoint(0, 0))) + local.topLeft(), local.size());
    const QString label = QString::fromStdString(*text);
    overlay->showBubble(this, inWindow,
                        [label](QPainter& p, const QRectF& r) { ValueBubble::paint(p, r, label); });
}

DialPaintState OrvaneKnob::dialState() const {
    DialPaintState st;
    st.size = model_.inputs().size;
    // While a reset springs, the dial shows shownValue_; the bubble, readout and accessible value
    // read the model and so already show the target.
    const float v = shownValue_.value_or(model_.value());
    // An infinite or NaN value from the binding is drawn as 0, which keeps it out of the dial's
    // geometry.
    st.value = std::isfinite(v) ? v : 0.0f;
    st.active = model_.active();
    st.activeAmount = activeAmount_;
    st.sweep = sweep_;
    st.pointer = model_.pointerColor(environment());
    const auto add = [&](const DrivenRing* ring, OvRgb tint) {
        if (!ring) return;
        const auto g = ring->geometry();
        st.rings.push_back(
            {g.frame, g.arcWidth, g.glowWidth, g.sweepDegrees, g.arcOpacity, g.glowOpacity, tint});
    };
    add(automationRing_.get(), OvTheme::bloom);
    add(movementRing_.get(), OvTheme::accentSoft);
    return st;
}

// frame is where the knob lies inside the layer. The dial gets that offset through its centre, the
// text through a translation, so paintText() can work in the knob's own coordinates.
void OrvaneKnob::paintDial(QPainter& p, const QRectF& frame) {
    painter_.paint(p, frame.topLeft() + dialCentre(), dialState());
    p.save();
    p.translate(frame.topLeft());
    paintText(p);
    p.restore();
}

void OrvaneKnob::paintEvent(QPaintEvent*) {
    // Everything is drawn in the bleed layer, which reaches beyond the frame.
}

void OrvaneKnob::paintText(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const auto f = layoutFrame();
    const auto env = environment();
    const QFont cf = captionFont();
    p.setFont(cf);
    p.setPen(ovColor(model_.captionColor()));
    // A long caption makes the rectangle wider than the knob and its left edge negative, which
    // keeps it centred. At a width of 40 and a text of 56, it is 58 wide and starts at -9.
    const double captionWidth = std::max<double>(
        width(), QFontMetricsF(cf).horizontalAdvance(QString::fromStdString(model_.caption())) + 2);
    const QRectF captionRect((width() - captionWidth) / 2, f.captionTop, captionWidth, lineHeight(cf));
    p.drawText(captionRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip,
               QString::fromStdString(model_.caption()));
    if (!model_.inputs().showsValueReadout) return;
    const double opacity = model_.readoutOpacity(env);
    if (opacity <= 0) return;
    QFont rf = readoutFont();
    const QString text = QString::fromStdString(model_.readoutText());
    // Shrinks, down to 0.6 of its size, when the frame is too narrow.
    const double natural = QFontMetricsF(rf).horizontalAdvance(text);
    // A width of 40 and a text of 50 give 9 * 0.8 = 7.2, cut to 7 pixels. A text of 100 would need
    // 0.4, but is held at 0.6 and gets 5 pixels.
    if (natural > width())
        rf.setPixelSize(std::max(1, static_cast<int>(9 * std::max(0.6, width() / natural))));
    p.setFont(rf);
    p.setOpacity(opacity);
    p.setPen(ovColor(OvTheme::inkFaint));
    p.drawText(QRectF(0, f.readoutTop, width(), lineHeight(readoutFont())), Qt::AlignHCenter | Qt::AlignTop,
               text);
}

} // namespace MirelumeApp
