/*
 * Paints the cards and section headers of the preset browser. PresetCardBase lays out the shared
 * row and handles presses, while its subclasses supply the leading square and the text column. A
 * card's height comes from heightForWidth(), which asks textWidth() for the free width and the
 * subclass's textHeight() for the lines; paintEvent() goes through the same two again. Measuring
 * and painting therefore have to change together. The star and trash are child buttons placed in
 * resizeEvent(), but the checkmark is only painted.
 */
#include "soundbrowser/PresetCards.h"

#include "kit/KitFonts.h"
#include "kit/KitIcons.h"
#include "model/SoundBrowserRules.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QHash>
#include <QPair>
#include <QStaticText>

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

namespace {

// These sizes describe the row from left to right: padding, leading square, text, star, checkmark,
// trash, padding, with kSpacing between neighbours. textWidth(), resizeEvent() and paintEvent()
// all build on them, so a new part has to be added in each.
constexpr double kPadding = 10;
constexpr double kSpacing = 11;
constexpr double kLeading = 38;
constexpr double kCheck = 16; // the checkmark's drawing box
constexpr double kStarW = 34, kStarH = 44;
constexpr double kDelete = 32;
constexpr double kLineGap = 2;
constexpr int kHeavy = 800;

// Channels run from 0 to 1, as fromRgbF() expects.
QColor rgbF(const std::array<float, 3>& c) { return QColor::fromRgbF(c[0], c[1], c[2]); }

// Made once: a list of a few hundred cards asks for them many times while it lays out.
const QFont& nameFont() {
    static const QFont font = ovFont(13, OvWeight::semibold);
    return font;
}
const QFont& blurbFont() {
    static const QFont font = ovFont(10.5);
    return font;
}
const QFont& captionFont() {
    static const QFont font = ovFont(OvTextStyle::caption);
    return font;
}

// Rounded up to whole pixels; the measuring and painting code both use it, so their sums agree.
double lineHeight(const QFont& font) { return std::ceil(QFontMetricsF(font).height()); }

// Draws one line with its top at y. Text too long for the width ends in an ellipsis instead of
// wrapping, which lets callers count exactly one lineHeight() for it.
void drawLine(QPainter& p, const QFont& font, OvRgb colour, double x, double y, double width,
              const QString& text) {
    p.setFont(font);
    p.setPen(ovColor(colour));
    const QFontMetricsF fm(font);
    p.drawText(QRectF(x, y, width, lineHeight(font)), Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(text, Qt::ElideRight, width));
}

// A painted symbol button with an exact hit frame.
class SymbolButton final : public QAbstractButton {
public:
    SymbolButton(const QString& symbol, QColor colour, double symbolSize, QSize frame, QWidget* parent)
        : QAbstractButton(parent), symbol_(symbol), colour_(colour), symbolSize_(symbolSize) {
        // The frame is the clickable area and does not depend on the symbol's size: the trash
        // symbol is 12 in a 32 by 32 frame.
        setFixedSize(frame);
        setCursor(Qt::PointingHandCursor);
        // A click leaves the keyboard focus where it was.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintSymbol(p, symbol_, QRectF(rect()).center(), symbolSize_, colour_);
    }

private:
    QString symbol_;
    QColor colour_;
    double symbolSize_;
};

} // namespace

// ---- swatch ----

PresetHeatSwatch::PresetHeatSwatch(float heat, QWidget* parent) : QWidget(parent), heat_(heat) {
    setFixedSize(kSide, kSide);
    // Clicks pass through to the widget beneath, so the swatch does not block a press on it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Takes the painter and frame from outside, so that PresetRowCard can draw the swatch into its own
// square without a child widget. save() and restore() keep the pen, brush and render hint from
// leaking into the caller's painting.
void PresetHeatSwatch::paint(QPainter& p, const QRectF& frame, float heat) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const auto colours = SoundBrowserRules::swatchColors(heat);
    QLinearGradient chip(frame.topLeft(), frame.bottomRight());
    chip.setColorAt(0, rgbF(colours.base));
    chip.setColorAt(1, rgbF(colours.light));
    QPainterPath square;
    square.addRoundedRect(frame, 8, 8);
    p.fillPath(square, chip);

    // The meter: a 7-high stack inset 4 on each side, centred at (W/2, H − 7).
    const double w = frame.width(), h = frame.height();
    // In a frame 38 high the centre lies at 31, so the track covers 29.5 to 32.5 and the knob 27.5
    // to 34.5.
    const double centreY = frame.top() + h - 7;
    const QRectF track(frame.left() + 4, centreY - 1.5, w - 8, 3);
    QLinearGradient hot(track.topLeft(), track.topRight());
    hot.setColorAt(0, ovColor(OvTheme::freeze));
    hot.setColorAt(1.0 / 3, QColor(212, 164, 74));
    hot.setColorAt(2.0 / 3, ovColor(OvTheme::accent));
    hot.setColorAt(1, QColor(227, 60, 46));
    QPainterPath capsule;
    capsule.addRoundedRect(track, 1.5, 1.5);
    p.fillPath(capsule, hot);
    // The offset counts from the track's left end, hence the same inset of 4 as the track.
    const QRectF knob(frame.left() + 4 + SoundBrowserRules::knobOffset(w, heat), centreY - 3.5, 7, 7);
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.8), 1.5));
    p.drawEllipse(knob);
    p.restore();
}

void PresetHeatSwatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(rect()), heat_);
}

// ---- star ----

PresetStarButton::PresetStarButton(const QString& name, bool favorite, std::function<void()> onToggle,
                                   QWidget* parent)
    : QAbstractButton(parent), favorite_(favorite) {
    setFixedSize(static_cast<int>(kStarW), static_cast<int>(kStarH));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("qv-browser-star"));
    setAccessibleName(
        QString::fromStdString(SoundBrowserRules::starAccessibleName(name.toStdString(), favorite)));
    // The click only reports to onToggle and leaves favorite_ alone, so the symbol and the
    // accessible name do not change here.
    QObject::connect(this, &QAbstractButton::clicked, this, [onToggle = std::move(onToggle)] {
        if (onToggle) onToggle();
    });
}

void PresetStarButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintSymbol(p, QString::fromLatin1(SoundBrowserRules::starSymbol(favorite_).data()),
                QRectF(rect()).center(), 13, ovColor(favorite_ ? OvTheme::accent : OvTheme::inkFaint));
}

// ---- the card's row ----

PresetCardBase::PresetCardBase(const QString& name, bool selected, std::optional<bool> favorite,
                               std::function<void()> onToggleFavorite, std::function<void()> onPress,
                               QWidget* parent)
    : QWidget(parent), name_(name), selected_(selected), onPress_(std::move(onPress)) {
    setObjectName(QStringLiteral("qv-browser-card"));
    setAccessibleName(name);
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The height depends on how the text wraps, so the layout has to ask heightForWidth() instead
    // of relying on the size hint.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The star needs both a state and a callback; with either missing the card has none and the
    // text gets its room.
    if (favorite && onToggleFavorite)
        star_ = new PresetStarButton(name, *favorite, std::move(onToggleFavorite), this);
}

// Each part brings the gap on its left: star, checkmark and trash together take 45 + 27 + 43 =
// 115.
double PresetCardBase::trailingWidth() const {
    double w = 0;
    if (star_) w += kSpacing + kStarW;
    if (selected_) w += kSpacing + kCheck;
    if (delete_) w += kSpacing + kDelete;
    return w;
}

// At width 348 a card without trailing parts leaves 348 - 20 - 38 - 11 = 279 for text, and one
// with only a star 234. A very narrow card gets 0, not a negative width.
double PresetCardBase::textWidth(double width) const {
    return std::max(0.0, width - 2 * kPadding - kLeading - kSpacing - trailingWidth());
}

// The tallest part decides: with short text a card is 38 + 20 = 58 high, or 44 + 20 = 64 with a
// star. The last result is kept for its width alone, so a change to the text or the trailing parts
// must set cachedWidth_ to -1, as setProblem() does.
int PresetCardBase::heightForWidth(int width) const {
    if (width == cachedWidth_) return cachedHeight_;
    double content = std::max(kLeading, textHeight(textWidth(width)));
    if (star_) content = std::max(content, kStarH);
    if (delete_) content = std::max(content, kDelete);
    cachedWidth_ = width;
    cachedHeight_ = static_cast<int>(std::ceil(content + 2 * kPadding));
    return cachedHeight_;
}

QSize PresetCardBase::sizeHint() const { return {348, heightForWidth(348)}; }
// A floor only: the list lays cards out by height for width, so no narrow width is measured.
QSize PresetCardBase::minimumSizeHint() const { return {160, static_cast<int>(kLeading + 2 * kPadding)}; }

// Walks inwards from the right edge, in the reverse of the reading order. At width 348 with all
// three parts the trash lands at 306 and the star at 234, which is 11 past the end of the text
// column at 223.
void PresetCardBase::resizeEvent(QResizeEvent*) {
    const double mid = height() / 2.0;
    double x = width() - kPadding;
    if (delete_) {
        x -= kDelete;
        delete_->move(static_cast<int>(std::round(x)), static_cast<int>(std::round(mid - kDelete / 2)));
        x -= kSpacing;
    }
    // The checkmark has no widget to move; this only steps over the room where paintEvent() draws
    // it.
    if (selected_) x -= kCheck + kSpacing;
    if (star_) {
        x -= kStarW;
        star_->move(static_cast<int>(std::round(x)), static_cast<int>(std::round(mid - kStarH / 2)));
    }
}

void PresetCardBase::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    QPainterPath shape;
    shape.addRoundedRect(bounds, 11, 11);
    p.fillPath(shape, ovColor(selected_ ? OvTheme::cardSurface : OvTheme::cardSurface2));
    QPainterPath edge;
    // Inset by half a pixel so that the one-pixel line falls wholly inside the card; the radius
    // shrinks by the same half to stay parallel to the fill.
    edge.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 10.5, 10.5);
    p.strokePath(edge,
                 QPen(selected_ ? ovColor(OvTheme::accent, 0.55) : ovColor(OvTheme::cardEdgeLight, 0.35), 1));

    const double mid = bounds.height() / 2;
    paintLeading(p, QRectF(kPadding, mid - kLeading / 2, kLeading, kLeading));
    const double tw = textWidth(bounds.width());
    // The text block is centred as a whole, so a wrong textHeight() would shift every line and not
    // just the last.
    const double th = textHeight(tw);
    paintText(p, QRectF(kPadding + kLeading + kSpacing, mid - th / 2, tw, th));
    if (selected_) {
        double x = bounds.width() - kPadding;
        // Must skip the trash exactly as resizeEvent() does, or the checkmark would overlap a
        // button.
        if (delete_) x -= kDelete + kSpacing;
        paintSymbol(p, QStringLiteral("checkmark.circle.fill"), QPointF(x - kCheck / 2, mid), kCheck,
                    ovColor(OvTheme::freeze));
    }
}

// QWidget ignores presses by default, which would hand the press and its release to the parent.
// Accepting it makes the card receive the release.
void PresetCardBase::mousePressEvent(QMouseEvent* event) { event->accept(); }

// Acts on release and only inside the card, so dragging off before letting go cancels the press.
// Left clicks on the star or trash are taken by those buttons and do not reach this.
void PresetCardBase::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onPress_)
        onPress_();
}

// ---- curated, baseline and effect card ----

PresetRowCard::PresetRowCard(const QString& name, const QString& blurb, float heat, bool selected,
                             std::optional<QString> subtitle, std::optional<bool> favorite,
                             std::function<void()> onToggleFavorite, std::function<void()> onPress,
                             QWidget* parent)
    : PresetCardBase(name, selected, favorite, std::move(onToggleFavorite), std::move(onPress), parent),
      blurb_(blurb), heat_(heat), subtitle_(std::move(subtitle)) {}

// There are two levels of reuse: the card keeps the layout for its last width, and the static
// table shares layouts between cards. The font is not part of the key, which holds as long as
// blurbFont() stays constant.
const QStaticText& PresetRowCard::blurbAt(double width) const {
    // Wrapped once per text and width for the whole run: measuring and drawing share the one
    // layout, and a browser opened again finds its curated blurbs already shaped. The blurbs are
    // few (the curated library's); the cache starts over should it ever grow large.
    if (width != blurbWidth_) {
        static QHash<QPair<QString, int>, QStaticText> shaped;
        // Widths are keyed in quarter pixels, so 279 becomes 1116 and tiny rounding differences
        // find the same entry.
        const QPair<QString, int> key(blurb_, static_cast<int>(std::lround(width * 4)));
        auto it = shaped.find(key);
        if (it == shaped.end()) {
            // Clearing does not disturb cards already shown, because each holds its own
            // QStaticText value.
            if (shaped.size() > 1024) shaped.clear();
            QStaticText text(blurb_);
            // Without this QStaticText guesses the format, and a blurb that looks like markup
            // would be drawn as rich text.
            text.setTextFormat(Qt::PlainText);
            // textWidth() may be 0 on a very narrow card, so the wrapping width is kept at 1 or
            // more.
            text.setTextWidth(std::max(width, 1.0));
            text.prepare(QTransform(), blurbFont());
            it = shaped.insert(key, text);
        }
        blurbText_ = it.value();
        blurbWidth_ = width;
    }
    return blurbText_;
}

// Adds up name, blurb and subtitle with the same gaps and rounding as paintText(). The blurb is
// the one part that wraps, so it alone makes the height depend on the width.
double PresetRowCard::textHeight(double textWidth) const {
    double h = lineHeight(nameFont());
    if (!blurb_.isEmpty()) h += kLineGap + std::ceil(blurbAt(textWidth).size().height());
    if (subtitle_) h += kLineGap + lineHeight(captionFont());
    return h;
}

void PresetRowCard::paintLeading(QPainter& p, const QRectF& square) const {
    PresetHeatSwatch::paint(p, square, heat_);
}

void PresetRowCard::paintText(QPainter& p, const QRectF& column) const {
    double y = column.top();
    drawLine(p, nameFont(), OvTheme::inkPrimary, column.left(), y, column.width(), name_);
    y += lineHeight(nameFont());
    if (!blurb_.isEmpty()) {
        y += kLineGap;
        p.setFont(blurbFont());
        p.setPen(ovColor(OvTheme::inkDim));
        // The column is as wide as the textWidth() just measured, so this normally returns the
        // layout the card already holds.
        const QStaticText& text = blurbAt(column.width());
        p.drawStaticText(QPointF(column.left(), y), text);
        y += std::ceil(text.size().height());
    }
    if (subtitle_) {
        y += kLineGap;
        drawLine(p, captionFont(), OvTheme::inkFaint, column.left(), y, column.width(), *subtitle_);
    }
}

// ---- user card ----

UserPresetRowCard::UserPresetRowCard(const QString& name, bool selected, std::optional<QString> subtitle,
                                     std::function<void()> onDelete, std::optional<bool> favorite,
                                     std::function<void()> onToggleFavorite, std::function<void()> onPress,
                                     QWidget* parent)
    : PresetCardBase(name, selected, favorite, std::move(onToggleFavorite), std::move(onPress), parent),
      subtitle_(std::move(subtitle)) {
    // Without a callback no trash is made, and delete_ stays null so that the base class reserves
    // no room for it.
    if (onDelete) {
        auto* button = new SymbolButton(QStringLiteral("trash"), QColor(184, 80, 60), 12,
                                        QSize(static_cast<int>(kDelete), static_cast<int>(kDelete)), this);
        button->setObjectName(QStringLiteral("qv-browser-delete"));
        button->setAccessibleName(
            QString::fromStdString(SoundBrowserRules::deleteAccessibleName(name.toStdString())));
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [onDelete = std::move(onDelete)] { onDelete(); });
        // The base class reads this pointer for the text width, the minimum height and the placing
        // of the other trailing parts.
        delete_ = button;
    }
}

// The problem adds a line to the card. The cached height is dropped first, so that the layout pass
// requested by updateGeometry() measures the taller card; update() then repaints it even if its
// size stays the same.
void UserPresetRowCard::setProblem(const QString& problem) {
    problem_ = problem;
    setAccessibleDescription(problem);
    cachedWidth_ = -1;
    updateGeometry();
    update();
}

// The width does not matter here: every line is cut with an ellipsis and none wraps.
double UserPresetRowCard::textHeight(double) const {
    double h = lineHeight(nameFont());
    if (subtitle_) h += kLineGap + lineHeight(captionFont());
    if (problem_) h += kLineGap + lineHeight(captionFont());
    return h;
}

void UserPresetRowCard::paintLeading(QPainter& p, const QRectF& square) const {
    QLinearGradient fill(square.topLeft(), square.bottomRight());
    fill.setColorAt(0, QColor(36, 52, 71));
    fill.setColorAt(1, QColor(60, 74, 102));
    QPainterPath path;
    path.addRoundedRect(square, 8, 8);
    p.fillPath(path, fill);
}

// Lines come in the order name, subtitle, problem. Without a subtitle the problem moves up into
// its place, just as textHeight() counts it.
void UserPresetRowCard::paintText(QPainter& p, const QRectF& column) const {
    drawLine(p, nameFont(), OvTheme::inkPrimary, column.left(), column.top(), column.width(), name_);
    double y = column.top() + lineHeight(nameFont());
    if (subtitle_) {
        drawLine(p, captionFont(), OvTheme::inkFaint, column.left(), y + kLineGap, column.width(),
                 *subtitle_);
        y += kLineGap + lineHeight(captionFont());
    }
    if (problem_)
        drawLine(p, captionFont(), OvTheme::accent, column.left(), y + kLineGap, column.width(), *problem_);
}

// ---- section header ----

PresetSectionHeader::PresetSectionHeader(const QString& title, const QString& note, QColor color,
                                         double topPadding, QWidget* parent, const QString& symbol)
    : QWidget(parent), title_(title), note_(note), color_(color), topPadding_(topPadding), symbol_(symbol) {
    setObjectName(QStringLiteral("qv-browser-section"));
    setAccessibleName(title);
    // The height is fixed from the font and padding at construction, so a later change of either
    // would need it set again.
    setFixedHeight(static_cast<int>(std::ceil(rowHeight(topPadding))));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

double PresetSectionHeader::rowHeight(double topPadding) {
    QFont font = ovFont(10, kHeavy);
    // At least 10, the height of the coloured bar, so that a small font cannot cut it off.
    return topPadding + std::max(10.0, lineHeight(font));
}

// Draws bar, optional symbol, title and optional note from left to right and returns the x where
// the text ends, so a caller can go on from there. That x adds full text widths and may lie beyond
// the line's right edge.
double PresetSectionHeader::paintLine(QPainter& p, const QRectF& line, const QString& title,
                                      const QString& note, QColor color, const QString& symbol) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double mid = line.center().y();
    QPainterPath bar;
    bar.addRoundedRect(QRectF(line.left(), mid - 5, 3, 10), 1, 1);
    p.fillPath(bar, color);
    // The title starts 9 from the left, or 24 with a symbol, which takes 9 more and a gap of 6.
    double x = line.left() + 3 + 6;
    if (!symbol.isEmpty()) {
        paintSymbol(p, symbol, QPointF(x + 4.5, mid), 9, color);
        x += 9 + 6;
    }
    QFont font = ovFont(10, kHeavy);
    // Set before the title is measured, so that titleWidth includes the extra letter spacing and
    // the note does not run into the title.
    setTracking(font, 2);
    p.setFont(font);
    p.setPen(ovColor(OvTheme::inkFaint));
    const double titleWidth = QFontMetricsF(font).horizontalAdvance(title);
    p.drawText(QRectF(x, line.top(), line.right() - x, line.height()), Qt::AlignLeft | Qt::AlignVCenter,
               title);
    x += titleWidth;
    if (!note.isEmpty()) {
        x += 6;
        const QFont noteFont = ovFont(10);
        p.setFont(noteFont);
        p.drawText(QRectF(x, line.top(), std::max(0.0, line.right() - x), line.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, note);
        x += QFontMetricsF(noteFont).horizontalAdvance(note);
    }
    p.restore();
    return x;
}

void PresetSectionHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The top padding stays empty; the line is centred in what remains below it.
    paintLine(p, QRectF(0, topPadding_, width(), height() - topPadding_), title_, note_, color_, symbol_);
}

} // namespace MirelumeApp
