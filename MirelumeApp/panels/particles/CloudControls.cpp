#include "panels/particles/CloudControls.h"

#include "panels/particles/CloudFlowLayouts.h"
#include "panels/shared/InertTreatments.h"
#include "panels/particles/MixControl.h"

#include "kit/KitFonts.h"
#include "kit/KitIcons.h"
#include "kit/OrvaneDarkCard.h"
#include "kit/OrvaneKnob.h"
#include "kit/OvColor.h"
#include "kit/PlainText.h"
#include "model/OvTheme.h"

#include "OrvaneKit/CloudEngineModeStore.h"
#include "OrvaneKit/CloudModesDistribution.h"
#include "OrvaneKit/CloudQuickPreset.h"
#include "OrvaneKit/CloudSharedSizeStore.h"
#include "OrvaneKit/OrvanePatch.h"
#include "OrvaneKit/ParticlesClockSweep.h"
#include "OrvaneKit/StretchHeadsLockStore.h"
#include "kit/ScreenRoom.h"

#include <QAction>
#include <QBoxLayout>
#include <QGridLayout>
#include <QRadialGradient>

#include <utility>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace MirelumeApp {

using OrvaneKit::ParticlesClock;
using Control = OrvaneKit::CloudControlLabels::Control;

namespace {

// The pixels per point of what a painter paints into: the screen's ratio, or that of an image the
// widget is rendered into.
double paintScale(const QPainter& p, const QWidget* w) {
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
    template <class Draw> void paint(QPainter& p, const QWidget* w, quint64 key, Draw&& draw) {
        const double scale = paintScale(p, w);
        const QSize pixels = (QSizeF(w->size()) * scale).toSize();
        if (image_.size() != pixels || image_.devicePixelRatio() != scale || key_ != key) {
            image_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            image_.setDevicePixelRatio(scale);
            image_.fill(Qt::transparent);
            key_ = key;
            QPainter g(&image_);
            g.setRenderHint(QPainter::Antialiasing);
            draw(g);
        }
        p.drawImage(QPointF(0, 0), image_);
    }

private:
    QImage image_;
    quint64 key_ = ~quint64{0};
};

QFont monoFont(qreal size, int weight, qreal tracking) {
    QFont f = ovFont(size, weight, OvFontDesign::monospaced);
    if (tracking != 0) setTracking(f, tracking);
    return f;
}

QLabel* textLabel(const QString& text, const QFont& font, OvRgb colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, ovColor(colour));
    label->setPalette(pal);
    return label;
}

// The accent bar of a heading: 3 × 11, corner radius 1.
class AccentBar final : public QWidget {
public:
    AccentBar(OvRgb colour, QWidget* parent) : QWidget(parent), colour_(colour) { setFixedSize(3, 11); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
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
        p.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 3, 3);
        p.setPen(ovColor(isDown() ? OvTheme::inkPrimary : OvTheme::inkDim));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

const QFont& pillFont() {
    static const QFont f = monoFont(8, OvWeight::semibold, 0.3);
    return f;
}

} // namespace

// ---- pills ----

CloudPill::CloudPill(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setAccessibleName(title);
    setFocusPolicy(Qt::NoFocus);
    setFont(pillFont());
}

void CloudPill::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

void CloudPill::setDimmed(bool dimmed) {
    if (dimmed_ == dimmed) return;
    dimmed_ = dimmed;
    update();
}

void CloudPill::setSelectedFill(OvRgb fill) {
    fill_ = fill;
    update();
}

void CloudPill::setMinimumCell(QSize size) {
    minimumCell_ = size;
    updateGeometry();
}

QSize CloudPill::sizeHint() const {
    const QFontMetricsF fm(font());
    const QSize natural = QSizeF(fm.horizontalAdvance(text()) + 14, fm.height() + 6).toSize() + QSize(1, 0);
    return natural.expandedTo(minimumCell_);
}

void CloudPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(drawOpacity());
    p.setPen(Qt::NoPen);
    p.setBrush(selected_ ? ovColor(fill_) : ovColor(OvTheme::scopeBg, 0.6));
    p.drawRoundedRect(QRectF(rect()), 4, 4);
    p.setFont(font());
    p.setPen(ovColor(selected_ ? OvTheme::scopeBg : OvTheme::inkFaint));
    p.drawText(rect(), Qt::AlignCenter, text());
}

// ---- the engine menu ----

EngineMenuButton::EngineMenuButton(bool refined, std::function<std::vector<std::int64_t>()> offered,
                                   std::function<std::int64_t()> current,
                                   std::function<void(std::int64_t)> choose, QWidget* parent)
    : QAbstractButton(parent), refined_(refined), offered_(std::move(offered)), current_(std::move(current)),
      choose_(std::move(choose)) {
    setObjectName(QStringLiteral("qv-engine-picker"));
    setFocusPolicy(Qt::NoFocus);
    setFont(ovFont(11, OvWeight::regular, OvFontDesign::monospaced));
    if (refined_) setAccessibleName(QStringLiteral("Engine"));
    menu_ = ownWindow(new QMenu, this);
    QObject::connect(this, &QAbstractButton::clicked, this, [this] {
        rebuildMenu();
        menu_->popup(mapToGlobal(QPoint(0, height())));
    });
}

void EngineMenuButton::rebuildMenu() {
    menu_->clear();
    const std::int64_t now = current_ ? current_() : 0;
    for (std::int64_t m : offered_ ? offered_() : std::vector<std::int64_t>{}) {
        const QString title = QString::fromStdString(CloudControlsModel::engineMenuTitle(
            CloudControlsModel::engineLabels[static_cast<std::size_t>(m)]));
        QAction* action = menu_->addAction(plainText(title));
        action->setCheckable(true);
        action->setChecked(m == now);
        QObject::connect(action, &QAction::triggered, this, [this, m] {
            if (choose_) choose_(m);
        });
    }
}

QSize EngineMenuButton::sizeHint() const {
    const QFontMetricsF fm(font());
    double w = 12 + fm.horizontalAdvance(QStringLiteral("Spectral")) + 6 + 10;
    double h = fm.height() + 6;
    if (refined_) h = std::max(h, 32.0);
    return QSizeF(w, h).toSize();
}

void EngineMenuButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.5);
    const std::int64_t m = current_ ? current_() : 0;
    const QString title = m >= 0 && m < 4
                              ? QString::fromStdString(CloudControlsModel::engineMenuTitle(
                                    CloudControlsModel::engineLabels[static_cast<std::size_t>(m)]))
                              : QString();
    const QColor ink = ovColor(OvTheme::accent);
    if (!refined_) {
        p.setPen(QPen(ovColor(OvTheme::cardEdgeLight), 0.5));
        p.setBrush(ovColor(OvTheme::cardSurface2));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 5, 5);
    }
    p.setFont(font());
    p.setPen(ink);
    const QFontMetricsF fm(font());
    p.drawText(QRectF(6, 0, width() - 22, height()), Qt::AlignLeft | Qt::AlignVCenter, title);
    paintSymbol(p, QStringLiteral("chevron.down"), QPointF(width() - 10, height() / 2.0), 8, ink);
}

// ---- the seed controls ----

void paintSeedScatterIcon(QPainter& p, QPointF centre, bool regular, const QColor& tint) {
    using Icon = SeedScatterIconMetrics;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    for (std::size_t j = 0; j < 3; ++j) {
        const QPointF c = centre + QPointF(Icon::xs[j], regular ? 0.0 : Icon::scatterYs[j]);
        p.drawEllipse(c, Icon::dot / 2, Icon::dot / 2);
    }
    p.restore();
}

SeedCell::SeedCell(std::function<bool()> regular, QWidget* parent)
    : QAbstractButton(parent), regular_(std::move(regular)) {
    setObjectName(QStringLiteral("qv-seed-compact"));
    setFocusPolicy(Qt::NoFocus);
}

void SeedCell::paintEvent(QPaintEvent*) {
    const bool regular = regular_ && regular_();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF plate = plateRect();
    p.setPen(Qt::NoPen);
    p.setBrush(regular ? ovColor(OvTheme::accent, 0.2) : ovColor(OvTheme::cardSurface2));
    p.drawRoundedRect(plate, 6, 6);
    const double border = regular ? 1.0 : 0.5;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(regular ? ovColor(OvTheme::accent) : ovColor(OvTheme::cardEdgeLight), border));
    p.drawRoundedRect(plate.adjusted(border / 2, border / 2, -border / 2, -border / 2), 6, 6);
    paintSeedScatterIcon(p, plate.center(), regular, ovColor(regular ? OvTheme::accent : OvTheme::inkDim));

    const QFont caption = monoFont(10, OvWeight::semibold, 0.5);
    p.setFont(caption);
    p.setPen(ovColor(OvTheme::inkDim));
    const double captionTop = plate.bottom() + 4;
    p.drawText(QRectF(0, captionTop, width(), 13), Qt::AlignHCenter | Qt::AlignVCenter,
               QStringLiteral("SEED"));
    // The state word shrinks (to 0.7 at most) rather than leave the cell.
    QFont state = monoFont(9, OvWeight::regular, 0);
    const QString word = QString::fromStdString(CloudControlsModel::seedWord(regular));
    const double natural = QFontMetricsF(state).horizontalAdvance(word);
    if (natural > width())
        state.setPixelSize(std::max(1, static_cast<int>(9 * std::max(0.7, width() / natural))));
    p.setFont(state);
    p.setPen(ovColor(OvTheme::inkFaint));
    p.drawText(QRectF(0, captionTop + 13 + 4, width(), 12), Qt::AlignHCenter | Qt::AlignVCenter, word);
}

SeedSegment::SeedSegment(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setAccessibleName(title);
    setFocusPolicy(Qt::NoFocus);
    setFont(monoFont(8, OvWeight::semibold, 0.5));
}

void SeedSegment::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

QSize SeedSegment::sizeHint() const {
    const QFontMetricsF fm(font());
    return QSizeF(fm.horizontalAdvance(text()) + 16, fm.height() + 10).toSize() + QSize(1, 0);
}

void SeedSegment::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(selected_ ? ovColor(OvTheme::accent, 0.25) : ovColor(OvTheme::cardSurface2));
    p.drawRoundedRect(r, 5, 5);
    const double border = selected_ ? 1.0 : 0.5;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(selected_ ? ovColor(OvTheme::accent) : ovColor(OvTheme::cardEdgeLight), border));
    p.drawRoundedRect(r.adjusted(border / 2, border / 2, -border / 2, -border / 2), 5, 5);
    p.setFont(font());
    p.setPen(ovColor(selected_ ? OvTheme::inkPrimary : OvTheme::inkDim));
    p.drawText(rect(), Qt::AlignCenter, text());
}

// ---- the stretch lock ----

StretchLockCell::StretchLockCell(double size, std::function<bool()> locked,
                                 std::function<std::string()> title, QWidget* parent)
    : QAbstractButton(parent), size_(size), locked_(std::move(locked)), title_(std::move(title)) {
    setObjectName(QStringLiteral("qv-stretch-lock"));
    setAccessibleName(QStringLiteral("LOCK HEADS"));
    setFocusPolicy(Qt::NoFocus);
}

QSize StretchLockCell::sizeHint() const {
    const double title = std::max(0.13 * size_, 8.0);
    const double state = std::max(0.11 * size_, 7.0);
    return QSizeF(size_, size_ + 6 + title * 1.4 + 6 + state * 1.4).toSize();
}

void StretchLockCell::paintEvent(QPaintEvent*) {
    const bool locked = locked_ && locked_();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF plate((width() - size_) / 2.0, 0, size_, size_);
    p.setPen(Qt::NoPen);
    p.setBrush(locked ? ovColor(OvTheme::accent, 0.2) : ovColor(OvTheme::cardSurface2));
    p.drawRoundedRect(plate, 6, 6);
    const double border = locked ? 1.0 : 0.5;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(locked ? ovColor(OvTheme::accent) : ovColor(OvTheme::cardEdgeLight), border));
    p.drawRoundedRect(plate.adjusted(border / 2, border / 2, -border / 2, -border / 2), 6, 6);
    paintSymbol(p, locked ? QStringLiteral("lock.fill") : QStringLiteral("lock.open.fill"), plate.center(),
                std::max(0.22 * size_, 10.0), ovColor(locked ? OvTheme::accent : OvTheme::inkDim));
    const double titleSize = std::max(0.13 * size_, 8.0);
    QFont title = monoFont(titleSize, OvWeight::semibold, 0.5);
    const QString titleText = QString::fromStdString(title_ ? title_() : std::string("LOCK"));
    const double natural = QFontMetricsF(title).horizontalAdvance(titleText);
    if (natural > width())
        title.setPixelSize(std::max(1, static_cast<int>(titleSize * std::max(0.7, width() / natural))));
    p.setFont(title);
    p.setPen(ovColor(OvTheme::inkDim));
    const double titleTop = plate.bottom() + 6;
    p.drawText(QRectF(0, titleTop, width(), titleSize * 1.4), Qt::AlignCenter, titleText);
    const double stateSize = std::max(0.11 * size_, 7.0);
    p.setFont(monoFont(stateSize, OvWeight::regular, 0));
    p.setPen(ovColor(OvTheme::inkFaint));
    p.drawText(QRectF(0, titleTop + titleSize * 1.4 + 6, width(), stateSize * 1.4), Qt::AlignCenter,
               QString::fromStdString(CloudControlsModel::lockState(locked)));
}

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
        return QSizeF(3 + 9 + 5 + fm.horizontalAdvance(text()) + 3, std::max(15.0, fm.height())).toSize() +
               QSize(1, 0);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const bool on = model_.state.headOn[static_cast<std::size_t>(head_)];
        const bool tinted = model_.desktopHeads() || on;
        QPainter p(this);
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
        p.drawEllipse(centre, 4.5 - 0.6, 4.5 - 0.6);
        p.setFont(font());
        p.setPen(tinted ? tint : ovColor(OvTheme::inkFaint));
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
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        const bool synced = model_.headSynced(head_);
        QPainter p(this);
        look_.paint(p, this, lookKey(model_.headTint(head_)) << 1 | (synced ? 1u : 0u), [&](QPainter& g) {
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

OrvaneKnob* makeHeadKnob(CloudControlsModel& model, int head, HeadKnob which, float size, QWidget* parent,
                         std::function<void()> changed) {
    CloudControlsModel* m = &model;
    KnobInputs k;
    k.label = m->headLabel(which);
    k.value = [m, head, which] { return m->headValue(head, which); };
    k.setValue = [m, head, which](float v) { m->setHeadValue(head, which, v); };
    k.onChange = [m, head, which, changed](float v) {
        m->headChanged(head, which, v);
        if (changed) changed();
    };
    k.defaultValue = m->headDefault(head, which);
    k.format = [m, head, which](float v) { return m->headReadout(head, which, v); };
    k.size = size;
    k.movementParam = m->headTarget(head, which);
    k.fineEnabled = true;
    k.showsValueReadout = true;
    k.forceValueReadoutVisible = which == HeadKnob::loopLength;
    if (which != HeadKnob::loopLength) k.snap = [m, which](float v) { return m->headSnap(which, v); };
    if (which == HeadKnob::loopLength)
        k.onReset = [m, head, changed] {
            m->resetHeadLoopLength(head);
            if (changed) changed();
        };
    if (CloudControlsModel::headRing(which, 0.0f))
        k.ringPosition = [which](float r) { return *CloudControlsModel::headRing(which, r); };
    auto* knob = new OrvaneKnob(std::move(k), parent);
    knob->setObjectName(QStringLiteral("qv-head%1-").arg(head + 1) +
                        QString::fromLatin1(std::array{"position", "speed", "division", "length", "pitch",
                                                       "pan"}[static_cast<std::size_t>(which)]));
    return knob;
}

// ---- the quick presets ----

namespace {

// One chip of the presets card: its look changes only while pressed.
class PresetChip final : public QAbstractButton {
public:
    PresetChip(const QString& name, QWidget* parent) : QAbstractButton(parent) {
        setText(name);
        setAccessibleName(name);
        setAccessibleDescription(
            QStringLiteral("Sets a starting point for the cloud knobs; they stay live after."));
        setFocusPolicy(Qt::NoFocus);
        setFont(monoFont(9, OvWeight::semibold, 0.5));
    }
    QSize sizeHint() const override {
        const QFontMetricsF fm(font());
        return QSizeF(fm.horizontalAdvance(text()) + 20, fm.height() + 14).toSize() + QSize(1, 0);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const bool pressed = isDown();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        p.setPen(Qt::NoPen);
        p.setBrush(pressed ? ovColor(OvTheme::accent, 0.25) : ovColor(OvTheme::cardSurface2));
        p.drawRoundedRect(r, 6, 6);
        const double border = pressed ? 1.0 : 0.5;
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(pressed ? ovColor(OvTheme::accent) : ovColor(OvTheme::cardEdgeLight), border));
        p.drawRoundedRect(r.adjusted(border / 2, border / 2, -border / 2, -border / 2), 6, 6);
        p.setFont(font());
        p.setPen(ovColor(pressed ? OvTheme::inkPrimary : OvTheme::inkDim));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

CloudPresetChips::CloudPresetChips(OrvaneKit::OrvaneEngine* engine, OrvaneKit::OrvanePatch* patch,
                                   std::function<void()> onApplied, QWidget* parent)
    : QWidget(parent), engine_(engine), patch_(patch), onApplied_(std::move(onApplied)) {
    setObjectName(QStringLiteral("qv-cloud-presets"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    column->addWidget(
        textLabel(QStringLiteral("PRESETS"), monoFont(10, OvWeight::semibold, 2), OvTheme::inkFaint, this));
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    for (const OrvaneKit::CloudQuickPreset& preset : OrvaneKit::CloudQuickPreset::slate()) {
        auto* chip = new PresetChip(QString::fromStdString(preset.name), this);
        QObject::connect(chip, &QAbstractButton::clicked, this, [this, id = preset.id] { apply(id); });
        chips_.push_back(chip);
        row->addWidget(chip, 0, Qt::AlignVCenter);
    }
    column->addLayout(row);
}

void CloudPresetChips::apply(const std::string& id) {
    for (const OrvaneKit::CloudQuickPreset& preset : OrvaneKit::CloudQuickPreset::slate()) {
        if (preset.id != id) continue;
        if (patch_ && engine_) preset.apply(*patch_, *engine_);
        if (onApplied_) onApplied_();
        return;
    }
}

void CloudPresetChips::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintOrvaneDarkCard(p, QRectF(rect()), 10, ovColor(OvTheme::cardSurface));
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
    for (HeadKnob which : {HeadKnob::position, HeadKnob::speed, HeadKnob::division, HeadKnob::loopLength,
                           HeadKnob::pitch, HeadKnob::pan}) {
        OrvaneKnob* knob = makeHeadKnob(model_, head_, which, size, cluster_,
                                        [this, which] { knobs_.at(which)->refresh(); });
        knobs_[which] = knob;
        clusterLayout->addWidget(knob);
    }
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

void HeadCard::refresh() {
    const bool silent = model_.headSilent(head_);
    const bool on = model_.state.headOn[static_cast<std::size_t>(head_)];
    on_->setEnabled(!silent);
    on_->update();
    sync_->setVisible(model_.headShowsSyncToggle(head_));
    sync_->setEnabled(!silent);
    const bool clockSyncs = model_.clock() == ParticlesClock::sync;
    fadedControl(sync_, clockSyncs, 1.0);
    if (silent) sync_->setEnabled(false);
    sync_->update();
    const std::string notice = model_.silentNotice(head_);
    notice_->setText(QString::fromStdString(notice));
    notice_->setVisible(!notice.empty());
    const std::vector<HeadKnob> seats = model_.headSeats(head_);
    const bool dimmed = model_.headReadoutDimmed(head_);
    for (auto& [which, knob] : knobs_) {
        const bool shown = std::find(seats.begin(), seats.end(), which) != seats.end();
        knob->setVisible(shown);
        const std::string label = model_.headLabel(which);
        if (knob->model().inputs().label != label) {
            knob->model().inputs().label = label;
            knob->setAccessibleName(QString::fromStdString(knob->model().accessibleName()));
            knob->updateGeometry();
        }
        knob->model().inputs().valueReadoutDimmed = dimmed;
        fadedControl(knob, model_.headKnobInert(head_, which),
                     model_.headKnobFreezeDimmed(which) ? CloudControlsModel::kFreezeOpacity : 1.0);
        knob->refresh();
    }
    fadedControl(cluster_, silent, model_.desktopHeads() || on ? 1.0 : 0.4);
    if (cluster_->layout()) cluster_->layout()->invalidate();
    update();
}

void HeadCard::paintEvent(QPaintEvent*) {
    const bool silent = model_.headSilent(head_);
    const bool on = model_.state.headOn[static_cast<std::size_t>(head_)];
    const double fill = silent ? 0.3 : 0.5;
    const double border = silent ? 0.12 : (on ? 0.45 : 0.18);
    QPainter p(this);
    const double scale = paintScale(p, this);
    const QSize pixels = (QSizeF(size()) * scale).toSize();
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

// ---- the panel ----

CloudControls::CloudControls(CloudControlsInputs inputs, QWidget* parent)
    : QWidget(parent), model_(std::move(inputs)) {
    setObjectName(QStringLiteral("qv-cloud-controls"));
    build();
    watchStores();
    refresh();
}

CloudControls::~CloudControls() = default;

void CloudControls::setInputs(CloudControlsInputs inputs) {
    const bool newToken = inputs.loadToken != model_.inputs().loadToken;
    const bool hostChanged = inputs.hostOwnsTempo != model_.inputs().hostOwnsTempo;
    model_.setInputs(std::move(inputs));
    if (hostChanged && bpmHeader_) {
        // The tempo header switches between its host and stepper forms.
        tempoDown_->setVisible(!model_.inputs().hostOwnsTempo);
        tempoUp_->setVisible(!model_.inputs().hostOwnsTempo);
        updateHostTempo();
    }
    if (newToken && shownOnce_) reseed();
    refresh();
}

void CloudControls::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        reseed();
    }
    startHostTempoPoll();
}

void CloudControls::hideEvent(QHideEvent* event) {
    hostTempoTimer_.cancel();
    QWidget::hideEvent(event);
}

void CloudControls::startHostTempoPoll() {
    if (!bpmHeader_) return;
    updateHostTempo();
    // While shown, the host form re-reads the engine's tempo every half second.
    hostTempoTimer_ = foundation::MainQueue::main().startTimer(CloudControlsModel::kTempoPollSeconds, [this] {
        if (model_.inputs().hostOwnsTempo) updateHostTempo();
    });
}

void CloudControls::reseed() {
    model_.reseed();
    if (model_.inputs().patch) lastLoopLengths_ = model_.inputs().patch->params.get().headLoopLength;
    refresh();
}

void CloudControls::build() {
    const CloudControlsInputs& in = model_.inputs();
    auto* root = new QVBoxLayout(this);
    const int inset = static_cast<int>(model_.verticalInset());
    root->setContentsMargins(0, inset, 0, inset);
    root->setSpacing(static_cast<int>(model_.bodySpacing()));
    const bool cloudish = in.section == CloudSection::full || in.section == CloudSection::cloud;
    if (cloudish) {
        if (!in.drawsBandsOnly) buildHeader(root);
        if (!in.drawsBandsOnly && !model_.headerCarriesEngineMenu()) buildEngineLine(root);
        if (model_.showsChips()) {
            chips_ = new CloudPresetChips(in.engine, in.patch, in.onChipApplied, this);
            auto* padded = new QHBoxLayout;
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
    row->addWidget(new AccentBar(OvTheme::bloom, header_), 0, Qt::AlignVCenter);
    row->addWidget(
        textLabel(QStringLiteral("PARTICLES"), monoFont(12, OvWeight::bold, 0.5), OvTheme::inkDim, header_),
        0, Qt::AlignVCenter);
    if (model_.headerCarriesEngineMenu()) {
        row->addWidget(textLabel(QStringLiteral("ENGINE"),
                                 ovFont(11, OvWeight::regular, OvFontDesign::monospaced), OvTheme::inkDim,
                                 header_),
                       0, Qt::AlignVCenter);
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
    if (in.mix && model_.mixSite() == MixSite::header && in.engine && in.patch) {
        // Read and written through the current inputs, so a later binding from the layout is the
        // one the fader moves. It shares the row's free width with the spacer before the clock.
        mixWidget_ = new MixControl(
            *in.engine,
            [this] {
                const auto& mix = model_.inputs().mix;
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
    if (model_.mixSite() == MixSite::engineLine) {
        auto* globals = new QHBoxLayout;
        globals->setSpacing(10);
        if (in.mix) globals->addWidget(makeKnob(CloudKnob::mix), 0, Qt::AlignBottom);
        globals->addWidget(makeKnob(CloudKnob::feedback), 0, Qt::AlignBottom);
        row->addLayout(globals);
    }
    root->addWidget(engineLine_);
}

OrvaneKnob* CloudControls::makeKnob(CloudKnob which) {
    const CloudKnobSpec& spec = CloudControlsModel::spec(which);
    KnobInputs k;
    k.label = model_.knobLabel(which);
    k.value = [this, which] { return model_.value(which); };
    k.setValue = [this, which](float v) { model_.setValue(which, v); };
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
    auto* knob = new OrvaneKnob(std::move(k), this);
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

void CloudControls::buildKnobs(QVBoxLayout* root) {
    if (model_.grouped() || model_.inputs().drawsBandsOnly)
        buildGrouped(root);
    else
        buildFlat(root);
}

void CloudControls::buildGrouped(QVBoxLayout* root) {
    const CloudControlsInputs& in = model_.inputs();
    const bool refinedCloud = in.usesRefinedStudio && in.section == CloudSection::cloud;
    const bool roomy = refinedCloud && in.usesRoomyParticles;
    knobArea_ = new QWidget(this);
    knobArea_->setObjectName(QStringLiteral("qv-cloud-knobs"));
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
    if (model_.mixInOutputBand() && in.mix) output->flow()->addWidget(makeKnob(CloudKnob::mix));
    if (!model_.feedbackOnEngineLine()) output->flow()->addWidget(makeKnob(CloudKnob::feedback));
    groups_[Group::output] = output;

    auto* motion = new KnobGroupBox(QStringLiteral("MOTION"), knobSpacing, stackSpacing, knobArea_);
    for (CloudKnob k : {CloudKnob::position, CloudKnob::spread}) motion->flow()->addWidget(makeKnob(k));
    jitterRow_ = new QWidget(motion);
    auto* jitter = new QHBoxLayout(jitterRow_);
    jitter->setContentsMargins(0, 0, 0, 0);
    jitter->setSpacing(6);
    jitter->addWidget(makeKnob(CloudKnob::jitter), 0, Qt::AlignBottom);
    seedCell_ = new SeedCell([this] { return model_.state.seedDeterministic; }, jitterRow_);
    QObject::connect(seedCell_, &QAbstractButton::clicked, this, [this] {
        model_.setSeed(!model_.state.seedDeterministic);
        refresh();
    });
    jitter->addWidget(seedCell_, 0, Qt::AlignBottom);
    motion->flow()->addWidget(jitterRow_);
    // In the stretch mode: head 1's loop length and the lock, at the common knob size.
    headOneLength_ = makeHeadKnob(model_, 0, HeadKnob::loopLength, model_.knobSize(), motion, [this] {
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

    for (Group g : {Group::material, Group::output, Group::motion}) bands->addWidget(groups_[g]);
    root->addWidget(knobArea_);
}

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
    for (int i = 0; i < 3; ++i)
        cards_[static_cast<std::size_t>(i)] = new HeadCard(model_, i, !row, headsArea_);
    if (row) {
        auto* layout = new QHBoxLayout(headsArea_);
        layout->setContentsMargins(8, 0, 8, 0);
        layout->setSpacing(12);
        for (HeadCard* card : cards_) layout->addWidget(card, 1);
    } else {
        arrangeHeads();
    }
    root->addWidget(headsArea_);
}

void CloudControls::arrangeHeads() {
    if (!headsArea_ || model_.inputs().section != CloudSection::heads) return;
    // The grid when two cards of at least 280 fit side by side with the padding, else a column.
    const bool grid = width() >= 16 + 280 + 10 + 280 + 16;
    if (headsArea_->layout() && grid == headsInGrid_) return;
    headsInGrid_ = grid;
    delete headsArea_->layout();
    if (grid) {
        auto* layout = new QGridLayout(headsArea_);
        layout->setContentsMargins(16, 0, 16, 0);
        layout->setSpacing(10);
        layout->addWidget(cards_[0], 0, 0);
        layout->addWidget(cards_[1], 0, 1);
        layout->addWidget(cards_[2], 1, 0, 1, 2);
        for (HeadCard* card : cards_) card->setMinimumWidth(280);
    } else {
        auto* layout = new QVBoxLayout(headsArea_);
        layout->setContentsMargins(16, 0, 16, 0);
        layout->setSpacing(10);
        for (HeadCard* card : cards_) {
            card->setMinimumWidth(0);
            layout->addWidget(card);
        }
    }
}

void CloudControls::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrangeHeads();
}

void CloudControls::buildBpmHeader(QVBoxLayout* root) {
    bpmHeader_ = new QWidget(this);
    bpmHeader_->setObjectName(QStringLiteral("qv-bpm-header"));
    auto* row = new QHBoxLayout(bpmHeader_);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(6);
    row->addWidget(new AccentBar(OvTheme::freeze, bpmHeader_), 0, Qt::AlignVCenter);
    row->addWidget(textLabel(QStringLiteral("PLAYHEADS"), monoFont(12, OvWeight::bold, 0.5), OvTheme::inkDim,
                             bpmHeader_),
                   0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(
        textLabel(QStringLiteral("BPM"), monoFont(9, OvWeight::regular, 0), OvTheme::inkFaint, bpmHeader_), 0,
        Qt::AlignVCenter);
    tempoDown_ = new StepButton(QStringLiteral("\u2212"), QStringLiteral("Tempo down"), bpmHeader_);
    tempoUp_ = new StepButton(QStringLiteral("+"), QStringLiteral("Tempo up"), bpmHeader_);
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
    const bool host = model_.inputs().hostOwnsTempo;
    tempoDown_->setVisible(!host);
    tempoUp_->setVisible(!host);
    updateHostTempo();
    root->addWidget(bpmHeader_);
}

void CloudControls::updateHostTempo() {
    if (!tempoText_) return;
    tempoText_->setText(QString::fromStdString(model_.inputs().hostOwnsTempo ? model_.hostTempoText()
                                                                             : model_.patchTempoText()));
}

void CloudControls::watchStores() {
    const CloudControlsInputs& in = model_.inputs();
    if (in.engineModeStore) {
        watches_.push_back(in.engineModeStore->mode.subscribe(
            [this](const std::int64_t&) {
                if (model_.inputs().patch)
                    model_.reseedHeadLengthDisplays(model_.inputs().patch->params.get().headLoopLength);
                refresh();
            },
            {.dropFirst = 1, .dropRepeats = true}));
        watches_.push_back(
            in.engineModeStore->switching.subscribe([this](const bool&) { refresh(); }, {.dropFirst = 1}));
    }
    if (in.clockStore)
        watches_.push_back(in.clockStore->clock.subscribe([this](const ParticlesClock&) { refresh(); },
                                                          {.dropFirst = 1, .dropRepeats = true}));
    if (in.sharedSizeStore)
        watches_.push_back(in.sharedSizeStore->size.subscribe(
            [this](const float&) {
                model_.mirrorSharedLengthToFollowers();
                refresh();
            },
            {.dropFirst = 1, .dropRepeats = true}));
    if (in.stretchLockStore)
        watches_.push_back(
            in.stretchLockStore->locked.subscribe([this](const bool&) { refresh(); }, {.dropFirst = 1}));
    if (in.patch) {
        lastLoopLengths_ = in.patch->params.get().headLoopLength;
        // The loop lengths with consecutive duplicates dropped.
        watches_.push_back(in.patch->params.subscribe(
            [this](const OrvaneKit::OrvanePresetParams& p) {
                if (p.headLoopLength == lastLoopLengths_) return;
                lastLoopLengths_ = p.headLoopLength;
                model_.reseedHeadLengthDisplays(p.headLoopLength);
            },
            {.dropFirst = 1}));
    }
}

void CloudControls::updateTempoPoll() {
    if (!model_.tempoPollRuns()) {
        tempoPoll_.cancel();
        return;
    }
    if (tempoPoll_.active()) return;
    tempoPoll_ = foundation::MainQueue::main().startTimer(CloudControlsModel::kTempoPollSeconds,
                                                          [this] { model_.tempoTick(); });
}

CloudPill* CloudControls::clockSegment(ParticlesClock clock) const {
    return clock == ParticlesClock::sync ? syncSegment_ : freeSegment_;
}

void CloudControls::refresh() {
    if (mixWidget_) mixWidget_->refresh();
    const bool switching = model_.switching();
    const std::int64_t current = model_.engineModeSelection();
    const std::vector<std::int64_t> offered = model_.offeredModes();
    for (auto& [m, pill] : pills_) {
        pill->setVisible(std::find(offered.begin(), offered.end(), m) != offered.end());
        pill->setSelected(m == current);
        pill->setEnabled(!switching);
        pill->setDimmed(switching && m != current);
    }
    if (menuButton_) {
        menuButton_->setEnabled(!switching);
        // The accessible value: the current mode's menu title.
        menuButton_->setAccessibleDescription(QString::fromStdString(CloudControlsModel::engineMenuTitle(
            current >= 0 && current < 4 ? CloudControlsModel::engineLabels[static_cast<std::size_t>(current)]
                                        : "")));
        menuButton_->update();
    }
    const ParticlesClock clock =
        model_.inputs().clockStore ? model_.inputs().clockStore->clock.get() : ParticlesClock::free;
    if (freeSegment_) freeSegment_->setSelected(clock == ParticlesClock::free);
    if (syncSegment_) syncSegment_->setSelected(clock == ParticlesClock::sync);
    updateTempoPoll();

    for (auto& [which, knob] : knobs_) {
        const std::string label = model_.knobLabel(which);
        if (knob->model().inputs().label != label) {
            knob->model().inputs().label = label;
            knob->setAccessibleName(QString::fromStdString(knob->model().accessibleName()));
            knob->updateGeometry();
        }
        const auto control = CloudControlsModel::control(which);
        const double fade =
            model_.opacity(which) / (model_.inert(which) ? CloudControlsModel::kInertOpacity : 1.0);
        fadedControl(knob, model_.inert(which), fade);
        // The flat rows place every knob; the grouped bands leave out what the mode ignores.
        const bool inBands = model_.grouped() || model_.inputs().drawsBandsOnly;
        knob->setVisible(!inBands || !control || model_.visible(*control));
        knob->refresh();
    }
    const bool regular = model_.state.seedDeterministic;
    for (auto& [group, box] : groups_) box->setVisible(model_.bandShown(group));
    if (jitterRow_ && (model_.grouped() || model_.inputs().drawsBandsOnly))
        jitterRow_->setVisible(OrvaneKit::CloudModesDistribution::jitterVisible() &&
                               model_.visible(Control::jitter));
    if (headOneLength_) {
        headOneLength_->setVisible(model_.mode() == CloudControlsModel::Mode::stretch);
        headOneLength_->refresh();
    }
    if (seedCell_) {
        seedCell_->setAccessibleName(QString::fromStdString(model_.lbl(Control::seed)));
        seedCell_->setAccessibleDescription(QString::fromStdString(CloudControlsModel::seedWord(regular)));
        seedCell_->setToolTip(QString::fromStdString(CloudControlsModel::seedHelp(regular)));
        fadedControl(seedCell_, model_.seedInert(),
                     model_.grainClockOwnsOnsets() ? CloudControlsModel::kFreezeOpacity : 1.0);
        seedCell_->update();
    }
    if (seedPill_) {
        seedRegular_->setSelected(regular);
        seedScatter_->setSelected(!regular);
        fadedControl(seedPill_, model_.seedInert(),
                     model_.grainClockOwnsOnsets() ? CloudControlsModel::kFreezeOpacity : 1.0);
    }
    if (lockCell_) {
        const bool locked = model_.stretchLocked();
        lockCell_->setVisible(model_.mode() == CloudControlsModel::Mode::stretch);
        lockCell_->setAccessibleDescription(QString::fromStdString(CloudControlsModel::lockState(locked)));
        lockCell_->setToolTip(QString::fromStdString(CloudControlsModel::lockHelp(locked)));
        lockCell_->update();
    }
    for (HeadCard* card : cards_)
        if (card) card->refresh();
    updateHostTempo();
    if (knobArea_ && knobArea_->layout()) knobArea_->layout()->invalidate();
}

} // namespace MirelumeApp
