/*
 * Builds the export's rows from a few self-painted widgets: a symbol, an elided label, a text
 * button and a progress bar. The rows hold no export logic: clicks run the callbacks given at
 * construction, and the progress row alone listens to something, the clock's progress value. Child
 * widgets belong to their row through Qt's parent, so the pointers the rows keep are valid as long
 * as the row is.
 */
#include "export/QvExportRows.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "export/model/QvExportSheetModel.h"
#include "kit/KitFonts.h"
#include "kit/KitIcons.h"
#include "kit/OvColor.h"
#include "recording/QvExportSession.h"

namespace MirelumeApp {

namespace {

constexpr int kSymbolSize = 13;
constexpr qreal kExportRowDisabledOpacity = 0.4;

// WindowText is the role QLabel draws its text with, and QvMiddleElidedLabel::paintEvent reads the
// same one, so this works for both.
void tint(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

} // namespace

QColor exportSystemRed() { return {255, 69, 58}; }
QColor exportSystemGreen() { return {48, 209, 88}; }

QvSymbolView::QvSymbolView(QString name, QColor colour, int size, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), colour_(std::move(colour)), size_(size) {
    // Clicks on the symbol pass to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // One pixel is left free on each side of the centred symbol: size 13 gives a 15 by 15 widget.
    setFixedSize(size_ + 2, size_ + 2);
}

void QvSymbolView::setSymbol(const QString& name, const QColor& colour) {
    if (name == name_ && colour == colour_) return;
    name_ = name;
    colour_ = colour;
    update();
}

void QvSymbolView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintSymbol(p, name_, QRectF(rect()).center(), size_, colour_);
}

// The Ignored policy keeps a long name from widening the row: the label takes the width it is
// given and shortens its text to fit.
QvMiddleElidedLabel::QvMiddleElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

// The width of four ellipses stands in for QLabel's own minimum, which for an unwrapped line is
// the width of the whole text.
QSize QvMiddleElidedLabel::minimumSizeHint() const {
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) * 4, sizeHint().height()};
}

// Worked out anew from the present width on each call, so text() keeps the whole string and a
// wider label shows more of it again. Shortening in the middle keeps the start and the file
// extension readable.
QString QvMiddleElidedLabel::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

// Draws the text itself because QLabel would cut off a line that is too long instead of eliding
// it.
void QvMiddleElidedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

QvExportTextButton::QvExportTextButton(const QString& text, const QFont& font, const QColor& colour,
                                       QWidget* parent)
    : QAbstractButton(parent), colour_(colour) {
    setText(text);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The size policy is Fixed, so this hint is the button's size in a layout. Fractions are rounded
// up and two pixels added so the text is not clipped: an advance of 37.3 gives a width of 40.
QSize QvExportTextButton::sizeHint() const {
    const QFontMetricsF fm(font());
    return {static_cast<int>(std::ceil(fm.horizontalAdvance(text()))) + 2,
            static_cast<int>(std::ceil(fm.height()))};
}

void QvExportTextButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (!isEnabled()) p.setOpacity(kExportRowDisabledOpacity);
    p.setFont(font());
    p.setPen(colour_);
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

QvLinearProgress::QvLinearProgress(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("qv-export-progress-bar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(6);
}

// Stores the value as given, so value() may lie outside 0 to 1; the limits are applied when
// painting. NaN never equals itself, so setting it repaints each time.
void QvLinearProgress::setValue(double value) {
    if (value == value_) return;
    value_ = value;
    update();
}

void QvLinearProgress::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // One pixel is taken off above and below: the fixed height of 6 leaves a track 4 high with a
    // radius of 2.
    const QRectF track = QRectF(rect()).adjusted(0, 1, 0, -1);
    const qreal radius = track.height() / 2;
    QPainterPath trackShape;
    trackShape.addRoundedRect(track, radius, radius);
    p.fillPath(trackShape, ovColor(OvTheme::inkPrimary, 0.12));
    // std::clamp would let NaN through, so values that are not finite count as 0. That includes
    // infinity, which shows an empty bar and not a full one.
    const double fraction = std::isfinite(value_) ? std::clamp(value_, 0.0, 1.0) : 0.0;
    if (fraction <= 0.0) return;
    QRectF filled = track;
    // The fill is never narrower than the track is high, so its rounded ends keep their shape: on
    // a track 200 wide, 0.01 would give 2 and is raised to 4. Zero has already returned and draws
    // no fill.
    filled.setWidth(std::max(track.height(), track.width() * fraction));
    QPainterPath fill;
    fill.addRoundedRect(filled, radius, radius);
    p.fillPath(fill, ovColor(OvTheme::accent));
}

QvExportProgressRow::QvExportProgressRow(QvExportProgressClock& clock, std::function<void()> onCancel,
                                         QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("qv-export-progress-row"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    bar_ = new QvLinearProgress(this);
    percent_ = new QLabel(this);
    percent_->setObjectName(QStringLiteral("qv-export-percent"));
    percent_->setFont(ovFont(10, OvWeight::semibold, OvFontDesign::monospaced));
    // A fixed width keeps the bar from changing length as the percentage gains digits.
    percent_->setFixedWidth(32);
    percent_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    tint(percent_, ovColor(OvTheme::inkDim));
    cancel_ = new QvExportTextButton(QStringLiteral("Cancel"), ovFont(11, OvWeight::semibold),
                                     exportSystemRed(), this);
    cancel_->setObjectName(QStringLiteral("qv-export-cancel-running"));
    row->addWidget(bar_, 1, Qt::AlignVCenter);
    row->addWidget(percent_, 0, Qt::AlignVCenter);
    row->addWidget(cancel_, 0, Qt::AlignVCenter);
    connect(cancel_, &QAbstractButton::clicked, this, [cb = std::move(onCancel)] {
        if (cb) cb();
    });
    // Subscribed last, because the callback uses bar_ and percent_ and may be called with the
    // present value at once. The subscription is a member, so it goes before QWidget's destructor
    // deletes those children.
    watch_ = clock.progress.subscribe([this](const double& progress) {
        bar_->setValue(progress);
        percent_->setText(QString::fromStdString(exportPercentText(progress)));
    });
}

QvExportCompletionRow::QvExportCompletionRow(const std::filesystem::path& url, std::function<void()> onReveal,
                                             std::function<void()> onDone, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("qv-export-completion-row"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* film = new QvSymbolView(QStringLiteral("film.fill"), exportSystemGreen(), kSymbolSize, this);
    text_ = new QvMiddleElidedLabel(QString::fromStdString(exportCompletionText(url)), this);
    text_->setObjectName(QStringLiteral("qv-export-completed"));
    text_->setFont(ovFont(11, OvWeight::regular, OvFontDesign::monospaced));
    tint(text_, ovColor(OvTheme::inkDim));
    reveal_ = new QvExportTextButton(QStringLiteral("Reveal"), ovFont(11, OvWeight::semibold),
                                     ovColor(OvTheme::accent), this);
    reveal_->setObjectName(QStringLiteral("qv-export-reveal"));
    done_ = new QvExportTextButton(QStringLiteral("Done"), ovFont(11), ovColor(OvTheme::inkDim), this);
    done_->setObjectName(QStringLiteral("qv-export-done"));
    row->addWidget(film, 0, Qt::AlignVCenter);
    // The name takes the room there is and gives it up first; the buttons keep theirs.
    row->addWidget(text_, 1, Qt::AlignVCenter);
    row->addWidget(reveal_, 0, Qt::AlignVCenter);
    row->addWidget(done_, 0, Qt::AlignVCenter);
    // The callback is moved into the connection and may be empty, so it is tested at the click.
    // With the row as context, the connection ends when the row is destroyed.
    connect(reveal_, &QAbstractButton::clicked, this, [cb = std::move(onReveal)] {
        if (cb) cb();
    });
    connect(done_, &QAbstractButton::clicked, this, [cb = std::move(onDone)] {
        if (cb) cb();
    });
}

// Lays out the octagon with the message beside it, and with an action adds a column holding
// message and button. The font and word wrap are set before the measuring below, since both the
// text's advance and its height depend on them.
QvExportErrorLine::QvExportErrorLine(const QString& message, int maxTextWidth, QWidget* parent,
                                     const QString& actionTitle, std::function<void()> action)
    : QWidget(parent) {
    setObjectName(QStringLiteral("qv-export-error-line"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* octagon = new QvSymbolView(QStringLiteral("exclamationmark.octagon.fill"), exportSystemRed(),
                                     kSymbolSize, this);
    text_ = new QLabel(message, this);
    text_->setObjectName(QStringLiteral("qv-error-text"));
    text_->setFont(ovFont(11));
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (maxTextWidth > 0) {
        // A column that sizes itself to its items gives a wrapping label no width to wrap at: it
        // gets its own, and the height of all its lines there.
        const int width = std::min(maxTextWidth, text_->fontMetrics().horizontalAdvance(message) + 1);
        // With a limit of 300, a message 180 wide gets 181 and stays on one line, the extra pixel
        // leaving room for the text to fit. One 900 wide gets 300 and wraps, and heightForWidth()
        // then reserves the height of its lines.
        text_->setFixedWidth(width);
        text_->setMinimumHeight(text_->heightForWidth(width));
    }
    tint(text_, ovColor(OvTheme::inkDim));
    row->addWidget(octagon, 0, Qt::AlignTop);
    // Without an action the message stands directly in the row and action_ stays null, so callers
    // of actionButton() must allow for that.
    if (!action) {
        row->addWidget(text_, 1, Qt::AlignTop);
        return;
    }
    // Made without a parent; addLayout() below hands it to the row.
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    action_ =
        new QvExportTextButton(actionTitle, ovFont(11, OvWeight::semibold), ovColor(OvTheme::accent), this);
    action_->setObjectName(QStringLiteral("qv-export-error-action"));
    // An empty action has returned above, so the callback needs no test here.
    connect(action_, &QAbstractButton::clicked, this, [cb = std::move(action)] { cb(); });
    column->addWidget(text_, 0, Qt::AlignTop);
    column->addWidget(action_, 0, Qt::AlignLeft);
    row->addLayout(column, 1);
}

} // namespace MirelumeApp
