/*
 * Draws the About card and swaps its body between two tabs. A tab click goes through setTab to
 * rebuild, which asks the registered provider for the texts, builds a fresh content widget and
 * hands it to the scroll area. The pointers to the link, the credits box and the ABOUT content
 * belong to the current body, so rebuild resets them before making a new one. The provider sits in
 * one process-wide slot, and a provider set while the window is open shows at the next rebuild.
 */
#include "shell/QvAboutLicense.h"

#include "kit/KitFonts.h"
#include "kit/OvColor.h"
#include "kit/PaintHelpers.h"
#include "model/OvTheme.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace MirelumeApp {

namespace {

// A function-local static is built on first use, so setProvider works even when called during
// another file's static initialisation. It is returned by reference because setProvider assigns
// through it.
QvProductTexts::Provider& provider() {
    static QvProductTexts::Provider p;
    return p;
}

// Changes only the text role in a copy of the label's palette and keeps the other roles. The label
// becomes a direct child of `parent`, which is how aboutLines finds it.
QLabel* line(const QString& text, int pixelSize, int weight, OvRgb colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(ovFont(pixelSize, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ovColor(colour));
    label->setPalette(palette);
    return label;
}

// One segment of the tab picker: accent when chosen.
class Segment final : public QPushButton {
public:
    Segment(const QString& title, QWidget* parent) : QPushButton(title, parent) {
        // A checkable button flips its own state before `clicked` is emitted, so a second click on
        // the chosen segment would leave it unchecked; rebuild sets both segments again from tab_.
        setCheckable(true);
        setFont(ovFont(11, OvWeight::semibold));
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(title);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        if (isChecked()) {
            p.fillPath(plate, ovColor(OvTheme::accent));
            p.setPen(ovColor(OvTheme::scopeBg));
        } else {
            p.fillPath(plate, ovColor(OvTheme::scopeBg, 0.6));
            p.setPen(ovColor(OvTheme::inkDim));
        }
        p.drawText(rect(), Qt::AlignCenter, text());
    }
    QSize sizeHint() const override {
        // The text is centred, so this leaves 12 px at each side and 5 px above and below: text of
        // 40 × 14 gives 64 × 24.
        return {fontMetrics().horizontalAdvance(text()) + 24, fontMetrics().height() + 10};
    }
};

} // namespace

void QvProductTexts::setProvider(Provider p) { provider() = std::move(p); }

// Calling an empty std::function would throw, so with no provider registered the result is a set
// of empty strings.
QvProductTexts QvProductTexts::current() { return provider() ? provider()() : QvProductTexts{}; }

bool QvAboutLicense::isWebURL(const QString& text) {
    // StrictMode refuses malformed text instead of repairing it. A bare host name with no scheme
    // parses as a relative URL and fails, and a mail address link fails because it has no host.
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.isRelative() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

QvAboutLicense::QvAboutLicense(std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), onClose_(std::move(onClose)) {
    setObjectName(QStringLiteral("qv-about-license"));
    setFixedSize(kWidth, kHeight);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kInset, kInset, kInset, kInset);
    column->setSpacing(16);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* segments = new QHBoxLayout;
    segments->setSpacing(2);
    aboutTab_ = new Segment(QStringLiteral("ABOUT"), this);
    creditsTab_ = new Segment(QStringLiteral("OPEN SOURCE"), this);
    QObject::connect(aboutTab_, &QAbstractButton::clicked, this, [this] { setTab(Tab::about); });
    QObject::connect(creditsTab_, &QAbstractButton::clicked, this, [this] { setTab(Tab::credits); });
    segments->addWidget(aboutTab_);
    segments->addWidget(creditsTab_);
    header->addLayout(segments);
    header->addSpacing(8);
    header->addStretch(1);
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    done->setObjectName(QStringLiteral("qv-about-license-done"));
    QObject::connect(done, &QPushButton::clicked, this, [this] {
        const auto close = onClose_; // closing may delete this window
        if (close) close();
    });
    done_ = done;
    header->addWidget(done_);
    column->addLayout(header);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's size, which lets the credits box fill the area and wrap
    // its text to the width.
    scroll_->setWidgetResizable(true);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);

    // Comes last because rebuild uses both segments and the scroll area without null checks.
    rebuild();
}

QAbstractButton* QvAboutLicense::tabButton(Tab tab) const {
    return tab == Tab::about ? aboutTab_ : creditsTab_;
}

void QvAboutLicense::setTab(Tab tab) {
    // There is no early return for an unchanged tab: the rebuild also restores the checked state
    // that the click has just flipped.
    tab_ = tab;
    rebuild();
}

QList<QLabel*> QvAboutLicense::aboutLines() const {
    // Null on the OPEN SOURCE tab, which gives an empty list.
    return aboutContent_ ? aboutContent_->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)
                         : QList<QLabel*>{};
}

void QvAboutLicense::rebuild() {
    aboutTab_->setChecked(tab_ == Tab::about);
    creditsTab_->setChecked(tab_ == Tab::credits);
    const QvProductTexts texts = QvProductTexts::current();
    // Cleared before the old body is deleted below, so the accessors return null for a widget the
    // new tab lacks and not a dangling pointer.
    link_ = nullptr;
    credits_ = nullptr;
    aboutContent_ = nullptr;

    // Made without a parent; setWidget at the end takes ownership.
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* lines = new QVBoxLayout(content);
    lines->setContentsMargins(0, 0, 0, 0);
    if (tab_ == Tab::about) {
        lines->setSpacing(8);
        lines->addWidget(line(texts.name, 16, OvWeight::semibold, OvTheme::inkPrimary, content));
        lines->addWidget(line(QStringLiteral("Version ") + texts.version, 11, OvWeight::regular,
                              OvTheme::inkDim, content));
        lines->addWidget(line(texts.copyright, 11, OvWeight::regular, OvTheme::inkDim, content));
        // An empty or non-web address adds no label and link_ stays null, so the tab then has
        // three lines, not four.
        if (isWebURL(texts.websiteURL)) {
            link_ = line(texts.websiteURL, 11, OvWeight::regular, OvTheme::accent, content);
            link_->setObjectName(QStringLiteral("qv-about-license-link"));
            link_->setCursor(Qt::PointingHandCursor);
            link_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
            // Drawn as plain accent text; a click hands the address to the desktop's handler.
            link_->setText(QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:none\">%3</a>")
                               .arg(texts.websiteURL.toHtmlEscaped(), ovColor(OvTheme::accent).name(),
                                    texts.websiteURL.toHtmlEscaped()));
            // The label's text is now markup, so assistive tools are given the plain address.
            link_->setAccessibleName(texts.websiteURL);
            QObject::connect(link_, &QLabel::linkActivated, link_,
                             [](const QString& href) { QDesktopServices::openUrl(QUrl(href)); });
            lines->addWidget(link_);
        }
        aboutContent_ = content;
    } else {
        // The credits in their own scroll area, selectable for copying, exactly as given.
        credits_ = new QPlainTextEdit(content);
        credits_->setObjectName(QStringLiteral("qv-about-license-credits"));
        credits_->setReadOnly(true);
        credits_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        credits_->setFrameShape(QFrame::NoFrame);
        credits_->setFont(ovFont(10, OvWeight::regular, OvFontDesign::monospaced));
        credits_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        QPalette palette = credits_->palette();
        // A text edit paints with Text and Base, not with the WindowText role that the labels use.
        palette.setColor(QPalette::Text, ovColor(OvTheme::inkDim));
        palette.setColor(QPalette::Base, ovColor(OvTheme::background));
        credits_->setPalette(palette);
        // Set as plain text, so angle brackets in a licence appear literally.
        credits_->setPlainText(texts.credits);
        lines->addWidget(credits_, 1);
    }
    // Gathers the spare height under the lines and keeps them at the top; the credits box takes
    // that height itself.
    if (tab_ == Tab::about) lines->addStretch(1);
    scroll_->setWidget(content); // deletes the previous content
}

void QvAboutLicense::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card(rect());
    QPainterPath plate;
    plate.addRoundedRect(card, kCornerRadius, kCornerRadius);
    p.fillPath(plate, ovColor(OvTheme::background));
    strokeInside(p, card, kCornerRadius, ovColor(OvTheme::inkDim, 0.22), 0.5);
}

} // namespace MirelumeApp
