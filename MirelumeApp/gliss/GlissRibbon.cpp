/*
 * Draws the gliss strip and the auto-play card, and turns mouse input on them into calls on the
 * strip's model or the player driver. The ribbon itself keeps only a dragging flag: press, move
 * and release go to the model, and each repaint reads the mode, grid and markers back from it. The
 * card keeps amount_, which the driver's on/off notifications animate between 0 and 1, and the
 * card and its disc blend their colours by it. Both buttons read the card while painting, so the
 * card has to repaint them when its state changes.
 */
#include "gliss/GlissRibbon.h"

#include "kit/KitFonts.h"
#include "kit/KitIcons.h"
#include "kit/OvColor.h"
#include "kit/PaintHelpers.h"
#include "kit/ViewEnvironment.h"
#include "model/OvTheme.h"
#include "model/AutoPlayerDriver.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

namespace {

QColor rgbF(double r, double g, double b, double a = 1.0) {
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}
const QColor kDark = rgbF(0.34, 0.25, 0.09);

OvRgb modeColour(GlissMode mode) {
    switch (mode) {
        case GlissMode::notes:
            return OvTheme::accent;
        case GlissMode::free:
            return OvTheme::bloom;
        case GlissMode::texture:
            return OvTheme::freeze;
    }
    return OvTheme::accent;
}

QColor mix(const QColor& a, const QColor& b, double t) {
    const auto lerp = [t](float x, float y) { return static_cast<float>(x + (y - x) * t); };
    return QColor::fromRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()),
                            lerp(a.blueF(), b.blueF()), lerp(a.alphaF(), b.alphaF()));
}

void roundedFill(QPainter& p, const QRectF& r, qreal radius, const QBrush& brush) {
    p.fillPath(continuousRoundedRect(r, radius), brush);
}

} // namespace

// ---- ribbon ----

GlissRibbon::GlissRibbon(GlissStripModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("qv-gliss-ribbon"));
    setMouseTracking(false);
}

// Works from its arguments alone, so the strip can be drawn on another paint device without a
// widget. The order matters: background, mode drawing, border, then markers on top.
void GlissRibbon::paintRibbon(QPainter& p, QSizeF size, const GlissStripModel& model) {
    const qreal W = size.width();
    const qreal H = size.height();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    roundedFill(p, QRectF(0, 0, W, H), radius, ovColor(OvTheme::scopeBg));

    const GlissMode mode = model.mode();
    const OrvaneKit::GlissGrid grid = model.grid();
    if (mode == GlissMode::texture) {
        const std::int64_t R = grid.ridgeCount();
        if (R > 0) {
            const qreal w = W / static_cast<qreal>(R);
            // A ridge fills 0.66 of its slot but is never thinner than 1.5. With W = 600 and 400
            // ridges the slot is 1.5 and 0.66 of it would be 0.99, so the ridges widen to 1.5 and
            // touch.
            const qreal rw = std::max(0.66 * w, 1.5);
            // Every ridge of a kind looks the same: each is drawn once into an image at the
            // painter's pixel ratio, then placed R times (a fine grid has hundreds of ridges).
            const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
            const auto ridgeImage = [&](bool root) {
                const qreal h = (root ? 0.82 : 0.6) * H;
                // Pixel sizes round up so that the ridge's last partial pixel has room: a width of
                // 4.4 at ratio 1.5 is 6.6, which becomes 7.
                QImage image(
                    QSize(static_cast<int>(std::ceil(rw * dpr)), static_cast<int>(std::ceil(h * dpr))),
                    QImage::Format_ARGB32_Premultiplied);
                // Set before the painter is opened, so the ridge is drawn in the same logical
                // units as the ribbon.
                image.setDevicePixelRatio(dpr);
                image.fill(Qt::transparent);
                QPainter ip(&image);
                ip.setRenderHint(QPainter::Antialiasing);
                const QRectF ridge(0, 0, rw, h);
                QLinearGradient across(0, 0, rw, 0);
                across.setColorAt(0, kDark);
                across.setColorAt(0.5, root ? rgbF(1.0, 0.95, 0.72) : rgbF(0.85, 0.68, 0.32));
                across.setColorAt(1, kDark);
                roundedFill(ip, ridge, 0.35 * rw, across);
                return image;
            };
            const QImage rootRidge = ridgeImage(true);
            const QImage plainRidge = ridgeImage(false);
            for (std::int64_t i = 0; i < R; ++i) {
                const bool root = grid.isRootRidge(i);
                const qreal h = (root ? 0.82 : 0.6) * H;
                // Centred in its slot: with W = 300 and 10 ridges, w is 30 and rw 19.8, so ridge 0
                // runs from 5.1 to 24.9.
                const QRectF ridge((static_cast<qreal>(i) + 0.5) * w - rw / 2, (H - h) / 2, rw, h);
                p.drawImage(ridge, root ? rootRidge : plainRidge);
            }
        }
    } else {
        QLinearGradient down(0, 0, 0, H);
        down.setColorAt(0, rgbF(0.82, 0.65, 0.31));
        down.setColorAt(1, rgbF(0.5, 0.38, 0.16));
        roundedFill(p, QRectF(0, 0, W, H), radius, down);
        const std::int64_t N = grid.degreeCount();
        if (N > 0 && mode == GlissMode::notes) {
            for (std::int64_t i = 1; i <= N; ++i) {
                // N frets divide the width into N + 1 equal gaps, so none falls on an edge: 7
                // degrees over 320 points stand at 40, 80 and so on up to 280. Degrees count from
                // 1 here, while ridges count from 0.
                const qreal x = static_cast<qreal>(i) * W / static_cast<qreal>(N + 1);
                const bool root = grid.isRootDegree(i);
                const qreal h = (root ? 0.94 : 0.74) * H;
                const qreal y = (H - h) / 2;
                QColor groove = kDark;
                groove.setAlphaF(root ? 0.95f : 0.65f);
                roundedFill(p, QRectF(x - 1.1, y, 2.2, h), 1, groove);
                // The light line covers x + 0.5 to x + 1.5, overlapping the right side of the
                // groove, which ends at x + 1.1. It must be drawn after the groove to stay
                // visible.
                roundedFill(p, QRectF(x + 0.5, y, 1, h), 1, rgbF(1.0, 0.95, 0.74, root ? 0.85 : 0.5));
            }
        } else if (N > 0) {
            QColor mark = kDark;
            mark.setAlphaF(0.4f);
            // The free glide spaces its degrees by W / N, not W / (N + 1) as the frets do. Degree
            // N would land on the right edge, so the loop stops before it. With N = 24 and W =
            // 480, a root at degree 12 is marked at 240.
            for (std::int64_t i = 1; i <= N - 1; ++i) {
                if (!grid.isRootDegree(i)) continue;
                roundedFill(
                    p,
                    QRectF(static_cast<qreal>(i) * W / static_cast<qreal>(N) - 0.75, 0.1 * H, 1.5, 0.8 * H),
                    0.75, mark);
            }
        }
    }

    const OvRgb colour = modeColour(mode);
    strokeInside(p, QRectF(0, 0, W, H), radius, ovColor(colour, 0.3), 1.0);
    for (double norm : model.markerNorms()) {
        // A marker outside 0 to 1 is held at the nearer end, so its centre never leaves the
        // ribbon.
        const QPointF centre(std::clamp(norm * W, 0.0, W), H / 2);
        // The shadow: the mode colour at 0.9 fading out over 10 points beyond the marker.
        QRadialGradient glow(centre, markerSize / 2 + 10);
        glow.setColorAt(0, ovColor(colour, 0.9));
        // The gradient's radius is 8 + 10 = 18, so this stop at 8 / 18, about 0.44, lies on the
        // marker's rim. The solid disc painted afterwards covers everything inside it.
        glow.setColorAt(markerSize / 2 / (markerSize / 2 + 10), ovColor(colour, 0.45));
        glow.setColorAt(1, ovColor(colour, 0.0));
        p.setBrush(glow);
        p.drawEllipse(centre, markerSize / 2 + 10, markerSize / 2 + 10);
        p.setBrush(ovColor(colour));
        p.drawEllipse(centre, markerSize / 2, markerSize / 2);
    }
}

void GlissRibbon::paintEvent(QPaintEvent*) {
    // Comes before the drawing, so the picture is made from the model as this call leaves it.
    model_.noticeHostChanges();
    QPainter p(this);
    paintRibbon(p, size(), model_);
}

// A press plays at once, without waiting for a move. The gesture is marked active before the first
// handleDrag, and the release undoes this in reverse order.
void GlissRibbon::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    dragging_ = true;
    model_.setRibbonGestureActive(true);
    model_.handleDrag(event->position().x(), width());
    update();
}

// Without mouse tracking, moves arrive only while a button is held; the flag drops those of a drag
// begun with another button. Qt keeps sending moves to the pressed widget beyond its edges, so x
// can be negative or larger than width().
void GlissRibbon::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    model_.handleDrag(event->position().x(), width());
    update();
}

void GlissRibbon::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go of another button in the middle of a drag does not end it.
    if (!dragging_ || event->button() != Qt::LeftButton) return;
    dragging_ = false;
    // The model handles the release while the gesture is still marked active; the mark is cleared
    // only afterwards.
    model_.handleRelease();
    model_.setRibbonGestureActive(false);
    update();
}

// ---- transport card ----

class DesktopAutoTransport::Disc final : public QAbstractButton {
public:
    explicit Disc(DesktopAutoTransport* card) : QAbstractButton(card), card_(card) {
        setObjectName(QStringLiteral("qv-auto-transport"));
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override { return {cardWidth, 36 + 3 + 12}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double t = card_->runningAmount();
        const bool on = t >= 0.5; // glyph and caption change half-way
        const QRectF disc(width() / 2.0 - 18, 0, 36, 36);
        p.setPen(Qt::NoPen);
        p.setBrush(mix(ovColor(OvTheme::scopeBg), ovColor(OvTheme::bloom), t));
        p.drawEllipse(disc);
        p.setPen(QPen(mix(ovColor(OvTheme::inkDim), ovColor(OvTheme::bloom), t), 1.5));
        p.setBrush(Qt::NoBrush);
        // The pen is 1.5 wide and centred on its path, so an inset of half that keeps the ring
        // within the 36-point disc.
        p.drawEllipse(disc.adjusted(0.75, 0.75, -0.75, -0.75));
        // The glyph sits one point right of the centre when stopped and slides back as t grows;
        // when the symbol switches at t = 0.5 it is half a point off.
        const QPointF centre = disc.center() + QPointF(1.0 - t, 0);
        paintSymbol(p, on ? QStringLiteral("stop.fill") : QStringLiteral("play.fill"), centre, 14,
                    ovColor(on ? OvTheme::scopeBg : OvTheme::inkPrimary));
        p.setFont(ovFont(9, OvWeight::bold, OvFontDesign::monospaced));
        p.setPen(mix(ovColor(OvTheme::inkDim), ovColor(OvTheme::bloom), t));
        p.drawText(QRectF(0, 39, width(), height() - 39), Qt::AlignHCenter | Qt::AlignTop,
                   on ? QStringLiteral("ON") : QStringLiteral("OFF"));
    }

private:
    DesktopAutoTransport* card_;
};

class DesktopAutoTransport::Chevron final : public QAbstractButton {
public:
    explicit Chevron(DesktopAutoTransport* card) : QAbstractButton(card), card_(card) {
        setObjectName(QStringLiteral("qv-auto-settings"));
        setToolTip(QStringLiteral("Auto play settings"));
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(20);
    }
    QSize sizeHint() const override { return {cardWidth, 20}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont font = ovFont(9, OvWeight::semibold, OvFontDesign::monospaced);
        const QFontMetricsF fm(font);
        const qreal textWidth = fm.horizontalAdvance(QStringLiteral("AUTO"));
        const qreal total = textWidth + 4 + 8;
        // Centres text, gap and symbol as one group: text 24 wide makes a total of 36, so in a
        // width of 64 it starts at 14 and the chevron's centre is at 46.
        const qreal left = (width() - total) / 2;
        p.setFont(font);
        p.setPen(ovColor(OvTheme::inkPrimary));
        p.drawText(QRectF(left, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("AUTO"));
        const QPointF centre(left + textWidth + 4 + 4, height() / 2.0);
        p.save();
        if (card_->showingSettings()) {
            // Moves the origin to the symbol's centre and back, so the half turn flips the chevron
            // in place; turning about the widget's corner would throw it out of view.
            p.translate(centre);
            p.rotate(180);
            p.translate(-centre);
        }
        paintSymbol(p, QStringLiteral("chevron.down"), centre, 8, ovColor(OvTheme::inkPrimary));
        p.restore();
    }

private:
    DesktopAutoTransport* card_;
};

DesktopAutoTransport::DesktopAutoTransport(std::shared_ptr<AutoPlayerDriver> driver,
                                           OvBinding<bool> showingSettings, QWidget* parent)
    : QWidget(parent), driver_(std::move(driver)), showingSettings_(std::move(showingSettings)) {
    // The buttons and the gap between them take 51 + 5 + 20 = 76 of the 92 points; the equal
    // stretches above and below share the rest.
    setFixedSize(cardWidth, cardHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    column->addStretch(1);
    auto* disc = new Disc(this);
    disc->setFixedSize(cardWidth, 36 + 3 + 12);
    startStop_ = disc;
    column->addWidget(startStop_);
    auto* chevron = new Chevron(this);
    chevron->setFixedSize(cardWidth, 20);
    chevron_ = chevron;
    column->addWidget(chevron_);
    column->addStretch(1);

    connect(startStop_, &QAbstractButton::clicked, this, [this] {
        // Read at the moment of the click, so two quick clicks start, then stop.
        if (driver_->isOn())
            driver_->stop();
        else
            driver_->start();
    });
    connect(chevron_, &QAbstractButton::clicked, this, [this] {
        // The card has no subscription to this flag, so it refreshes itself after the toggle. Code
        // that changes the flag elsewhere must call refresh() for the chevron to follow.
        showingSettings_.set(!showingSettings_.get());
        refresh();
    });
    // The look starts at the driver's present state, so a card built while the player runs begins
    // fully lit and does not fade in.
    amount_ = driver_->isOn() ? 1.0 : 0.0;
    isOnWatch_ = driver_->subscribeIsOn([this](const bool& on) {
        refresh();
        // Starts from wherever amount_ stands: a stop that comes when the look is at 0.4 runs from
        // 0.4 back to 0, without a jump to 1 first.
        animator_.animate(
            amount_, on ? 1.0 : 0.0, AnimationCurve::easeInOut(0.15),
            [this](double v) {
                amount_ = v;
                // The card's background and the disc both depend on amount_, so both repaint at
                // each step; the chevron does not use it.
                update();
                startStop_->update();
            },
            ViewEnvironment::get(this, Env::reduceMotion));
    });
}

bool DesktopAutoTransport::running() const { return driver_->isOn(); }

// Names and tooltips follow the driver's state at once, while the painted look follows amount_ and
// may still be on its way.
void DesktopAutoTransport::refresh() {
    const bool on = running();
    const QString label = on ? QStringLiteral("Stop Auto play") : QStringLiteral("Start Auto play");
    startStop_->setAccessibleName(label);
    startStop_->setToolTip(label);
    startStop_->setAccessibleDescription(on ? QStringLiteral("On") : QStringLiteral("Off"));
    chevron_->setAccessibleName(showingSettings() ? QStringLiteral("Close auto play settings")
                                                  : QStringLiteral("Open auto play settings"));
    update();
    startStop_->update();
    chevron_->update();
}

void DesktopAutoTransport::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = amount_;
    const QRectF card = rect();
    p.fillPath(continuousRoundedRect(card, 8),
               mix(ovColor(OvTheme::cardSurface), ovColor(OvTheme::bloom, 0.12), t));
    // The border grows with the blend, from 1 point when stopped to 2 when running.
    strokeInside(p, card, 8, mix(ovColor(OvTheme::knobChamfer), ovColor(OvTheme::bloom), t), 1.0 + t);
}

} // namespace MirelumeApp
