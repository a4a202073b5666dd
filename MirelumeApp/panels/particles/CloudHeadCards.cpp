/*
 * Builds the playhead cards: an on/off button and a sync toggle, a notice line and six knobs, all
 * working on one shared CloudControlsModel. Input goes into the model first, then
 * HeadCard::refresh() reads the state back and decides what is visible, enabled or faded. The
 * constructor does not call refresh(), so a new card needs one before it matches the model. The
 * card's ground and its two buttons are painted through cached images, so whatever affects their
 * look has to take part in the cache check.
 */
#include "panels/particles/CloudControls.h"

#include "panels/particles/CloudFlowLayouts.h"
#include "panels/particles/CloudPanelText.h"
#include "panels/shared/InertTreatments.h"

#include "kit/KitFonts.h"
#include "kit/OrvaneKnob.h"
#include "kit/OvColor.h"
#include "model/OvTheme.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <utility>

namespace MirelumeApp {

using OrvaneKit::ParticlesClock;
using Control = OrvaneKit::CloudControlLabels::Control;
using cloudtext::monoFont;
using cloudtext::textLabel;

namespace {

// The pixels per point of what a painter paints into: the screen's ratio, or that of an image the
// widget is rendered into.
double paintScale(const QPainter& p, const QWidget* w) {
    // Only an even, positive scale without rotation counts as a pixel ratio. A mirrored, rotated
    // or unevenly stretched painter falls back to the widget's own ratio.
    const QTransform t = p.deviceTransform();
    return t.type() <= QTransform::TxScale && t.m11() > 0 && t.m11() == t.m22() ? t.m11()
                                                                                : w->devicePixelRatioF();
}

// A colour as part of a look's key.
quint64 lookKey(OvRgb c) { return quint64{c.r} << 16 | quint64{c.g} << 8 | quint64{c.b}; }

// A small widget's whole look kept as an image and redrawn only when its size, scale or `key` (the
// state it is drawn from) changed: the playheads row repaints every card with each knob.
class CachedLook {
public:
    // The callback draws in the widget's logical coordinates, since the image carries the scale.
    // It may depend only on size, scale and what `key` encodes; any other state that changes would
    // leave a stale image on screen.
    template <class Draw> void paint(QPainter& p, const QWidget* w, quint64 key, Draw&& draw) {
        const double scale = paintScale(p, w);
        // The image is sized in device pixels: a 44 × 30 widget at scale 1.5 needs 66 × 45.
        const QSize pixels = (QSizeF(w->size()) * scale).toSize();
        if (image_.size() != pixels || image_.devicePixelRatio() != scale || key_ != key) {
            image_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            image_.setDevicePixelRatio(scale);
            // A new QImage has uninitialised memory, and the looks leave parts of it unpainted.
            image_.fill(Qt::transparent);
            key_ = key;
            // This painter ends with the block, so the image is no longer being painted on when it
            // is drawn below.
            QPainter g(&image_);
            g.setRenderHint(QPainter::Antialiasing);
            draw(g);
        }
        p.drawImage(QPointF(0, 0), image_);
    }

private:
    QImage image_;
    // All ones differs from the keys built below, which are a colour shifted by one or two bits,
    // so the first paint does not match.
    quint64 key_ = ~quint64{0};
};

} // namespace

// ---- the playhead cards ----

namespace {

// The head's on/off button: the status dot and "HEAD n".
class HeadOnButton final : public QAbstractButton {
public:
    HeadOnButton(CloudControlsModel& model, int head, QWidget* parent)
        : QAbstractButton(parent), model_(model), head_(head) {
        setText(QString::fromStdString(CloudControlsModel::headCaption(head)));
        setAccessibleName(text());
        setFocusPolicy(Qt::NoFocus);
        setFont(monoFont(9, OvWeight::semibold, 0.5));
    }
    QSize sizeHint() const override {
        const QFontMetricsF fm(font());
        // The sum is left margin, dot, gap, caption and right margin. toSize() rounds to nearest,
        // so the extra pixel keeps the caption from being cut: 50.4 becomes 50, then 51.
        return QSizeF(3 + 9 + 5 + fm.horizontalAdvance(text()) + 3, std::max(15.0, fm.height())).toSize() +
               QSize(1, 0);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const bool on = model_.state.headOn[static_cast<std::size_t>(head_)];
        // Desktop heads keep the caption tinted even when off; there the dot alone shows the
        // state.
        const bool tinted = model_.desktopHeads() || on;
        QPainter p(this);
        // The two low bits hold the flags and the colour sits above them, which covers all that
        // draw() takes from the model.
        const quint64 key = lookKey(model_.headTint(head_)) << 2 | (on ? 1u : 0u) | (tinted ? 2u : 0u);
        look_.paint(p, this, key, [&](QPainter& g) { draw(g, on, tinted); });
    }

private:
    void draw(QPainter& p, bool on, bool tinted) const {
        const QColor tint = ovColor(model_.headTint(head_));
        const QPointF centre(3 + 4.5, height() / 2.0);
        if (on) {
            // The glow: the tint fading out over 3 points around the dot.
            QRadialGradient glow(centre, 4.5 + 3);
            QColor inner = tint;
            inner.setAlphaF(0.6f);
            QColor outer = tint;
            outer.setAlphaF(0.0f);
            // 0.55 of the 7.5 radius is about 4.1, just inside the dot's 4.5, so the fade starts
            // under the dot's edge and leaves no gap around it.
            glow.setColorAt(0.55, inner);
            glow.setColorAt(1.0, outer);
            p.setPen(Qt::NoPen);
            p.setBrush(glow);
            p.drawEllipse(centre, 7.5, 7.5);
        }
        p.setBrush(on ? QBrush(tint) : QBrush(Qt::NoBrush));
        QColor ring = tint;
        ring.setAlphaF(on ? 1.0f : 0.5f);
        p.setPen(QPen(ring, 1.2));
        // Half of the 1.2 pen lies outside the path, so the radius is reduced by 0.6 and the
        // ring's outer edge lands on 4.5.
        p.drawEllipse(centre, 4.5 - 0.6, 4.5 - 0.6);
        p.setFont(font());
        p.setPen(tinted ? tint : ovColor(OvTheme::inkFaint));
        // The text starts at 17, the same 3 + 9 + 5 that sizeHint() reserves; the two must change
        // together.
        p.drawText(QRectF(3 + 9 + 5, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

    CloudControlsModel& model_;
    int head_;
    CachedLook look_;
};

// The head's tempo-sync toggle: "♪" on a 15 × 13 plate inside a hit area of at least 44 × 30.
class HeadSyncToggle final : public QAbstractButton {
public:
    HeadSyncToggle(CloudControlsModel& model, int head, QWidget* parent)
        : QAbstractButton(parent), model_(model), head_(head) {
        setText(QStringLiteral("\u266A"));
        setAccessibleName(QStringLiteral("Sync head %1").arg(head + 1));
        setFocusPolicy(Qt::NoFocus);
        setFont(ovFont(10, OvWeight::bold));
    }
    QSize sizeHint() const override { return {44, 30}; }
    // Equal to the size hint so that a tight layout does not squeeze the hit area.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        const bool synced = model_.headSynced(head_);
        QPainter p(this);
        look_.paint(p, this, lookKey(model_.headTint(head_)) << 1 | (synced ? 1u : 0u), [&](QPainter& g) {
            // Centred in whatever size the button gets: at 44 × 30 the plate starts at 14.5, 8.5.
            const QRectF plate(width() / 2.0 - 7.5, height() / 2.0 - 6.5, 15, 13);
            g.setPen(Qt::NoPen);
            g.setBrush(synced ? ovColor(model_.headTint(head_)) : ovColor(OvTheme::scopeBg, 0.6));
            g.drawRoundedRect(plate, 3, 3);
            g.setFont(font());
            g.setPen(ovColor(synced ? OvTheme::scopeBg : OvTheme::inkFaint));
            g.drawText(plate, Qt::AlignCenter, text());
        });
    }

private:
    CloudControlsModel& model_;
    int head_;
    CachedLook look_;
};

} // namespace

// Connects one knob to the model through callbacks, so the value stays in the model. `changed` may
// be empty; otherwise it runs after each reported change and after a loop length reset.
OrvaneKnob* makeHeadKnob(CloudControlsModel& model, int head, HeadKnob which, float size, QWidget* parent,
                         std::function<void()> changed) {
    // The callbacks copy this pointer and outlast the call, so the model must outlive the knob.
    CloudControlsModel* m = &model;
    KnobInputs k;
    k.label = m->headLabel(which);
    k.value = [m, head, which] { return m->headValue(head, which); };
    k.setValue = [m, head, which](float v) { m->setHeadValue(head, which, v); };
    k.onChange = [m, head, which, changed](float v) {
        // The model goes first, so that `changed` already sees its updated state.
        m->headChanged(head, which, v);
        if (changed) changed();
    };
    k.defaultValue = m->headDefault(head, which);
    k.format = [m, head, which](float v) { return m->headReadout(head, which, v); };
    k.size = size;
    k.movementParam = m->headTarget(head, which);
    k.fineEnabled = true;
    k.showsValueReadout = true;
    // Loop length is the exception among the knobs: its readout is forced visible, it has no
    // snapping, and its reset goes through the model's own method.
    k.forceValueReadoutVisible = which == HeadKnob::loopLength;
    if (which != HeadKnob::loopLength) k.snap = [m, which](float v) { return m->headSnap(which, v); };
    if (which == HeadKnob::loopLength)
        k.onReset = [m, head, changed] {
            m->resetHeadLoopLength(head);
            if (changed) changed();
        };
    // Probing at 0 tells whether this kind of knob has a ring mapping at all. The dereference
    // below relies on such a kind giving a value for every position, not just 0.
    if (CloudControlsModel::headRing(which, 0.0f))
        k.ringPosition = [which](float r) { return *CloudControlsModel::headRing(which, r); };
    auto* knob = new OrvaneKnob(std::move(k), parent);
    // The suffix is picked by the enum's numeric value, so this array must keep the order of
    // HeadKnob. Heads count from 0 in code and from 1 in names: head 0 gives "qv-head1-".
    knob->setObjectName(QStringLiteral("qv-head%1-").arg(head + 1) +
                        QString::fromLatin1(std::array{"position", "speed", "division", "length", "pitch",
                                                       "pan"}[static_cast<std::size_t>(which)]));
    return knob;
}

HeadCard::HeadCard(CloudControlsModel& model, int head, bool largeKnobs, QWidget* parent)
    : QWidget(parent), model_(model), head_(head) {
    setObjectName(QStringLiteral("qv-head-card-%1").arg(head + 1));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 6, 10, 6);
    column->setSpacing(3);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    on_ = new HeadOnButton(model_, head_, this);
    QObject::connect(on_, &QAbstractButton::clicked, this, [this] {
        model_.toggleHeadOn(head_);
        refresh();
    });
    sync_ = new HeadSyncToggle(model_, head_, this);
    QObject::connect(sync_, &QAbstractButton::clicked, this, [this] {
        model_.toggleHeadSync(head_);
        refresh();
    });
    header->addWidget(on_, 0, Qt::AlignVCenter);
    header->addWidget(sync_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    column->addLayout(header);
    notice_ = textLabel(QString(), monoFont(7, OvWeight::medium, 0.2), OvTheme::inkFaint, this);
    column->addWidget(notice_);

    cluster_ = new QWidget(this);
    QLayout* clusterLayout = nullptr;
    if (model_.desktopHeads()) {
        clusterLayout = new DesktopHeadKnobQLayout(CloudLayouts::DesktopHeadKnobLayout{5}, cluster_);
    } else {
        auto* row = new QHBoxLayout(cluster_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(5);
        clusterLayout = row;
    }
    const float size = model_.headKnobSize(largeKnobs);
    // All six knobs are created whatever the head currently uses; refresh() only shows and hides
    // them.
    for (HeadKnob which : {HeadKnob::position, HeadKnob::speed, HeadKnob::division, HeadKnob::loopLength,
                           HeadKnob::pitch, HeadKnob::pan}) {
        // The knob is looked up when the callback runs, because its entry in knobs_ is made only
        // after this call returns.
        OrvaneKnob* knob = makeHeadKnob(model_, head_, which, size, cluster_,
                                        [this, which] { knobs_.at(which)->refresh(); });
        knobs_[which] = knob;
        clusterLayout->addWidget(knob);
    }
    // Without an alignment the desktop grid receives the full card width, which it needs to place
    // its knobs; the plain row keeps its own width and is centred.
    column->addWidget(cluster_, 0, model_.desktopHeads() ? Qt::Alignment() : Qt::AlignHCenter);
    column->addStretch(1);
}

std::vector<HeadKnob> HeadCard::shownKnobs() const {
    std::vector<HeadKnob> shown;
    for (HeadKnob which : {HeadKnob::position, HeadKnob::speed, HeadKnob::division, HeadKnob::loopLength,
                           HeadKnob::pitch, HeadKnob::pan})
        if (!knobs_.at(which)->isHidden()) shown.push_back(which);
    return shown;
}

// Brings the whole card in line with the model. It has to run after any model change that affects
// this head, since the card does not listen for changes itself.
void HeadCard::refresh() {
    const bool silent = model_.headSilent(head_);
    const bool on = model_.state.headOn[static_cast<std::size_t>(head_)];
    on_->setEnabled(!silent);
    on_->update();
    sync_->setVisible(model_.headShowsSyncToggle(head_));
    sync_->setEnabled(!silent);
    const bool clockSyncs = model_.clock() == ParticlesClock::sync;
    fadedControl(sync_, clockSyncs, 1.0);
    // Repeated after fadedControl so that silence has the last word: whatever that call leaves, a
    // silent head's toggle ends up disabled.
    if (silent) sync_->setEnabled(false);
    sync_->update();
    const std::string notice = model_.silentNotice(head_);
    notice_->setText(QString::fromStdString(notice));
    // A hidden label gives up its row in the column, so no blank line remains when there is no
    // notice.
    notice_->setVisible(!notice.empty());
    const std::vector<HeadKnob> seats = model_.headSeats(head_);
    const bool dimmed = model_.headReadoutDimmed(head_);
    for (auto& [which, knob] : knobs_) {
        const bool shown = std::find(seats.begin(), seats.end(), which) != seats.end();
        knob->setVisible(shown);
        const std::string label = model_.headLabel(which);
        // Done only on a real change, as updateGeometry() triggers a new layout pass. The label is
        // stored first because the accessible name is read from the model afterwards.
        if (knob->model().inputs().label != label) {
            knob->model().inputs().label = label;
            knob->setAccessibleName(QString::fromStdString(knob->model().accessibleName()));
            knob->updateGeometry();
        }
        knob->model().inputs().valueReadoutDimmed = dimmed;
        fadedControl(knob, model_.headKnobInert(head_, which),
                     model_.headKnobFreezeDimmed(which) ? CloudControlsModel::kFreezeOpacity : 1.0);
        // Comes last, once the new label and dimming are in place.
        knob->refresh();
    }
    // Outside the desktop style a head that is off passes 0.4 for the whole cluster, in addition
    // to what each knob was given above; desktop heads pass 1.0 either way.
    fadedControl(cluster_, silent, model_.desktopHeads() || on ? 1.0 : 0.4);
    // Knobs may have appeared or vanished, so sizes remembered by the row layout are dropped.
    if (cluster_->layout()) cluster_->layout()->invalidate();
    update();
}

void HeadCard::paintEvent(QPaintEvent*) {
    const bool silent = model_.headSilent(head_);
    const bool on = model_.state.headOn[static_cast<std::size_t>(head_)];
    const double fill = silent ? 0.3 : 0.5;
    // Silence outranks the on state: a silent head that is on still gets the faint 0.12 edge.
    const double border = silent ? 0.12 : (on ? 0.45 : 0.18);
    QPainter p(this);
    const double scale = paintScale(p, this);
    const QSize pixels = (QSizeF(size()) * scale).toSize();
    // Exact comparison of the doubles works here because fill and border come from the same few
    // literals each time.
    if (ground_.size() != pixels || ground_.devicePixelRatio() != scale || groundFill_ != fill ||
        groundBorder_ != border || groundTint_ != model_.headTint(head_)) {
        ground_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        ground_.setDevicePixelRatio(scale);
        ground_.fill(Qt::transparent);
        groundFill_ = fill;
        groundBorder_ = border;
        groundTint_ = model_.headTint(head_);
        QPainter g(&ground_);
        g.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset keeps the one-point outline wholly inside the card instead of
        // cutting off its outer half.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        g.setPen(Qt::NoPen);
        g.setBrush(ovColor(OvTheme::scopeBg, fill));
        g.drawRoundedRect(r, 8, 8);
        QColor edge = ovColor(model_.headTint(head_));
        edge.setAlphaF(static_cast<float>(border));
        g.setBrush(Qt::NoBrush);
        g.setPen(QPen(edge, 1));
        g.drawRoundedRect(r, 8, 8);
    }
    p.drawImage(QPointF(0, 0), ground_);
}

} // namespace MirelumeApp
