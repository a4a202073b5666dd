/*
 * Paints and sizes the small custom buttons used by the particle controls: text pills and
 * segments, an engine picker that opens a menu, and the seed and stretch-lock cells. Pills and
 * segments keep their own flags, and their setters ask for a repaint. The picker and the two cells
 * keep callbacks instead and call them while painting, so their owner has to call update() when an
 * answer changes. The paint code changes no stored state, and clicks come out through
 * QAbstractButton's signals, with the picker alone connecting its own click here.
 */
#include "panels/particles/CloudControls.h"

#include "panels/particles/CloudPanelText.h"

#include "kit/KitFonts.h"
#include "kit/KitIcons.h"
#include "kit/OvColor.h"
#include "kit/PlainText.h"
#include "kit/ScreenRoom.h"
#include "model/OvTheme.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <utility>

namespace MirelumeApp {

using cloudtext::monoFont;
using cloudtext::textLabel;

namespace {

// Built on the first call, so no QFont exists until the first pill is constructed; later pills
// reuse the same one.
const QFont& cellPillFont() {
    static const QFont f = monoFont(8, OvWeight::semibold, 0.3);
    return f;
}

} // namespace

// ---- pills ----

CloudPill::CloudPill(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setAccessibleName(title);
    // With NoFocus, neither a click nor the Tab key moves keyboard focus to the pill.
    setFocusPolicy(Qt::NoFocus);
    setFont(cellPillFont());
}

// Returns early on an unchanged value, so an owner can push the state on each refresh without
// causing repaints.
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

// The minimum feeds sizeHint(), so the layout has to be told to ask for the hint again; a repaint
// alone would leave the old cell size.
void CloudPill::setMinimumCell(QSize size) {
    minimumCell_ = size;
    updateGeometry();
}

QSize CloudPill::sizeHint() const {
    const QFontMetricsF fm(font());
    // toSize() rounds to the nearest pixel and can round down, so one pixel is added to the width
    // to keep the text from being cut. A text 20.3 wide gives 34.3, rounds to 34 and ends at 35.
    // expandedTo() then takes the larger of the natural and minimum size separately for width and
    // height.
    const QSize natural = QSizeF(fm.horizontalAdvance(text()) + 14, fm.height() + 6).toSize() + QSize(1, 0);
    return natural.expandedTo(minimumCell_);
}

void CloudPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(drawOpacity());
    p.setPen(Qt::NoPen);
    // Selecting inverts the pill: scopeBg is the translucent plate when unselected and becomes the
    // text colour over fill_ when selected. A new fill therefore has to contrast with scopeBg.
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
    // The menu is rebuilt on each click, so the offered engines and the check mark are as fresh as
    // the callbacks. popup() returns at once, and the choice arrives later through the action's
    // triggered signal.
    QObject::connect(this, &QAbstractButton::clicked, this, [this] {
        rebuildMenu();
        menu_->popup(mapToGlobal(QPoint(0, height())));
    });
}

void EngineMenuButton::rebuildMenu() {
    // clear() deletes the actions the menu owns, and their connections go with them, so repeated
    // openings do not pile up handlers.
    menu_->clear();
    // An empty current_ callback counts as engine 0, as it does in paintEvent(); an empty offered_
    // callback yields a menu with no entries.
    const std::int64_t now = current_ ? current_() : 0;
    for (std::int64_t m : offered_ ? offered_() : std::vector<std::int64_t>{}) {
        const QString title = QString::fromStdString(CloudControlsModel::engineMenuTitle(
            CloudControlsModel::engineLabels[static_cast<std::size_t>(m)]));
        QAction* action = menu_->addAction(plainText(title));
        action->setCheckable(true);
        action->setChecked(m == now);
        // m is captured by value because the loop variable is gone by the time the user picks an
        // entry.
        QObject::connect(action, &QAction::triggered, this, [this, m] {
            if (choose_) choose_(m);
        });
    }
}

QSize EngineMenuButton::sizeHint() const {
    const QFontMetricsF fm(font());
    // The width is reserved for the fixed word "Spectral", not for the current title, so the
    // button keeps its size when the engine changes. The extra 28 pixels cover the 22 that
    // paintEvent() takes from the text width and leave 6 spare; change the two together.
    double w = 12 + fm.horizontalAdvance(QStringLiteral("Spectral")) + 6 + 10;
    double h = fm.height() + 6;
    if (refined_) h = std::max(h, 32.0);
    return QSizeF(w, h).toSize();
}

void EngineMenuButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // CloudControls::refresh() disables the button while the engine is switching, which shows here
    // as half opacity.
    if (!isEnabled()) p.setOpacity(0.5);
    const std::int64_t m = current_ ? current_() : 0;
    // The range test guards the label lookup: a selection outside 0 to 3 draws no title, only the
    // arrow.
    const QString title = m >= 0 && m < 4
                              ? QString::fromStdString(CloudControlsModel::engineMenuTitle(
                                    CloudControlsModel::engineLabels[static_cast<std::size_t>(m)]))
                              : QString();
    const QColor ink = ovColor(OvTheme::accent);
    if (!refined_) {
        p.setPen(QPen(ovColor(OvTheme::cardEdgeLight), 0.5));
        p.setBrush(ovColor(OvTheme::cardSurface2));
        // A pen stroke is centred on its path, so the 0.5 wide outline is inset by 0.25 to stay
        // inside the widget's rectangle.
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
    // save() and restore() give the caller back its own pen and brush, since
    // SeedCell::paintEvent() goes on drawing with the same painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    for (std::size_t j = 0; j < 3; ++j) {
        // Both states share the x positions. Regular sets the vertical offsets to zero, which puts
        // the three dots in a straight row, while scatter takes them from the table.
        const QPointF c = centre + QPointF(Icon::xs[j], regular ? 0.0 : Icon::scatterYs[j]);
        // dot is a diameter, and drawEllipse() takes radii, hence the halving.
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
    // Asked again on each paint, with a missing callback counting as not regular. The cell gets no
    // notice of a change, so CloudControls::refresh() calls update() on it.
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
    // The inset is half the border width, 0.5 for the regular state and 0.25 otherwise, so the
    // thicker border grows inward and the plate keeps its outer size.
    p.drawRoundedRect(plate.adjusted(border / 2, border / 2, -border / 2, -border / 2), 6, 6);
    paintSeedScatterIcon(p, plate.center(), regular, ovColor(regular ? OvTheme::accent : OvTheme::inkDim));

    const QFont caption = monoFont(10, OvWeight::semibold, 0.5);
    p.setFont(caption);
    p.setPen(ovColor(OvTheme::inkDim));
    // The two text lines are stacked below the plate: a gap of 4, a caption 13 high, a gap of 4,
    // then a state word 12 high. They need 33 pixels under the plate in total.
    const double captionTop = plate.bottom() + 4;
    p.drawText(QRectF(0, captionTop, width(), 13), Qt::AlignHCenter | Qt::AlignVCenter,
               QStringLiteral("SEED"));
    // The state word shrinks (to 0.7 at most) rather than leave the cell.
    QFont state = monoFont(9, OvWeight::regular, 0);
    const QString word = QString::fromStdString(CloudControlsModel::seedWord(regular));
    const double natural = QFontMetricsF(state).horizontalAdvance(word);
    // In a cell 40 wide, a word 50 wide gives a factor of 0.8 and 7.2, which the cast truncates to
    // 7 pixels. At the 0.7 floor the result is 6, and a still longer word is not shrunk further.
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
    // Same rounding guard as in CloudPill::sizeHint(), with wider padding.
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

// Plate, title line and state line, with text sizes that scale with size_ but have floors of 8 and
// 7. For size_ 60 the floors apply: 60 + 6 + 11.2 + 6 + 9.8 makes a height of 93. paintEvent()
// repeats these formulas, so both must change together or the state line leaves the widget.
QSize StretchLockCell::sizeHint() const {
    const double title = std::max(0.13 * size_, 8.0);
    const double state = std::max(0.11 * size_, 7.0);
    return QSizeF(size_, size_ + 6 + title * 1.4 + 6 + state * 1.4).toSize();
}

void StretchLockCell::paintEvent(QPaintEvent*) {
    const bool locked = locked_ && locked_();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The plate stays a square of size_, centred horizontally, even if the layout makes the widget
    // wider; the text lines below use the full width.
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
    // The title is fetched on each paint, so it can change with the callback's answer; without a
    // callback it reads "LOCK".
    const QString titleText = QString::fromStdString(title_ ? title_() : std::string("LOCK"));
    const double natural = QFontMetricsF(title).horizontalAdvance(titleText);
    // Shrinks as the seed word does, but from a size that depends on size_: at size 8, a title 75
    // wide in a cell 60 wide gives 6.4, truncated to 6.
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

} // namespace MirelumeApp
