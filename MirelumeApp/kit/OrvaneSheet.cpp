/*
 * Builds a settings sheet and opens it from an icon button in a modal dialog. A click on the icon
 * calls setOpen(true), present() makes the dialog, and the sheet calls the content factory for the
 * widget it scrolls. "Done" runs the callback that leads back to setOpen(false), while a close of
 * the dialog itself arrives through dialogFinished(). Both ways clear dialog_ and open_ and leave
 * the deletion to the event loop. LeadingHolder sits between the scroll area and the content and
 * decides the content's size.
 */
#include "kit/OrvaneSheet.h"

#include "kit/DarkAppearance.h"
#include "kit/DesktopPointerRegistry.h"
#include "kit/KitFonts.h"
#include "kit/KitIcons.h"
#include "kit/OvColor.h"
#include "kit/PaintHelpers.h"
#include "kit/ScreenRoom.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace MirelumeApp {
namespace {

// Holds the content at the leading edge, as wide as the scroll area allows (or its own maximum),
// at its natural height.
class LeadingHolder final : public QWidget {
public:
    // Takes the content over as a child, so it is destroyed with the holder. A null content is
    // allowed: the size methods then answer with an invalid size or 0.
    LeadingHolder(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
        if (content_) content_->setParent(this);
        setAutoFillBackground(false);
    }
    QSize sizeHint() const override {
        return content_ ? content_->sizeHint().expandedTo(QSize(0, 0)) : QSize();
    }
    // The width is 0 so that the holder can shrink to the viewport, as no horizontal scroll bar is
    // there to reach a wider one.
    QSize minimumSizeHint() const override {
        return content_ ? QSize(0, content_->minimumSizeHint().height()) : QSize();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return contentHeight(contentWidth(width)); }

protected:
    void resizeEvent(QResizeEvent*) override {
        if (!content_) return;
        const int w = contentWidth(width());
        content_->setGeometry(0, 0, w, contentHeight(w));
    }
    // With no layout here, a changed size hint of the content arrives as a LayoutRequest.
    // updateGeometry() passes it on upwards, and the content is placed again directly, because the
    // holder's own size may stay the same and then no resize event comes. The null event is fine
    // as resizeEvent() does not read it.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::LayoutRequest) {
            updateGeometry();
            if (content_) resizeEvent(nullptr);
        }
        return QWidget::event(e);
    }

private:
    // Keeps the width within the content's own limits: with a maximum of 300 and 408 on offer, the
    // content gets 300.
    int contentWidth(int width) const {
        return content_ ? std::clamp(width, content_->minimumWidth(), content_->maximumWidth()) : 0;
    }
    // Prefers the height for this width, so that wrapped text gets the lines it needs, and does
    // not go below the content's minimum hint.
    int contentHeight(int w) const {
        if (!content_) return 0;
        const int h =
            content_->hasHeightForWidth() ? content_->heightForWidth(w) : content_->sizeHint().height();
        return std::max(h, content_->minimumSizeHint().height());
    }
    QWidget* content_;
};

QFont titleFont() {
    QFont f = ovFont(12, OvWeight::semibold, OvFontDesign::monospaced);
    setTracking(f, 1);
    return f;
}

} // namespace

PlainTextButton::PlainTextButton(const QString& text, const QFont& font, const QColor& colour,
                                 QWidget* parent)
    : QAbstractButton(parent), colour_(colour) {
    setText(text);
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PlainTextButton::sizeHint() const {
    const QFontMetricsF fm(font());
    return QSize(static_cast<int>(std::ceil(fm.horizontalAdvance(text()))),
                 static_cast<int>(std::ceil(fm.height())));
}

void PlainTextButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(colour_);
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

OrvaneSheet::OrvaneSheet(const QString& title, std::function<void()> dismiss, Content content,
                         QWidget* parent)
    : QWidget(parent), dismiss_(std::move(dismiss)) {
    applyDarkAppearance(this);
    setMinimumWidth(kWidth);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kSpacing);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(0, kHeaderTop, 0, 0);
    title_ = new QLabel(title, this);
    title_->setFont(titleFont());
    QPalette titlePalette = title_->palette();
    titlePalette.setColor(QPalette::WindowText, ovColor(OvTheme::inkDim));
    title_->setPalette(titlePalette);
    title_->setTextFormat(Qt::PlainText);
    header->addWidget(title_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    done_ = new PlainTextButton(tr("Done"), ovFont(13, OvWeight::semibold), ovColor(OvTheme::accent), this);
    done_->setObjectName("qv-kit-sheet-done");
    // The callback is copied to the stack first, so it stays alive while it runs even if it
    // destroys the sheet and dismiss_ with it.
    connect(done_, &QAbstractButton::clicked, this, [this] {
        // Only tells the presenter; the sheet stays until it is taken away.
        const std::function<void()> dismiss = dismiss_;
        if (dismiss) dismiss();
    });
    header->addWidget(done_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // An empty factory leaves content_ null, which LeadingHolder accepts.
    content_ = content ? content() : nullptr;
    auto* holder = new LeadingHolder(content_, scroll_);
    scroll_->setWidget(holder);
    // The sheet's background shows through the scroll area (which fills its widget by default).
    holder->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(scroll_, 1);
}

QString OrvaneSheet::title() const { return title_->text(); }

// The width is fixed at 440, which leaves 408 between the paddings. The height is added up from
// the content's height at that width: with a button 16 high and content of 200 it is 32 + 26 + 12
// + 200 = 270, unless the layout asks for more.
QSize OrvaneSheet::sizeHint() const {
    const QSize inner = layout() ? layout()->sizeHint() : QSize();
    const int contentHeight =
        scroll_->widget() ? scroll_->widget()->heightForWidth(kWidth - 2 * kPadding) : 0;
    const int header = done_->sizeHint().height() + kHeaderTop;
    return QSize(kWidth, std::max(inner.height(), 2 * kPadding + header + kSpacing + contentHeight));
}

void OrvaneSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ovColor(OvTheme::background));
}

GearSheet::GearSheet(const QString& title, const QString& systemImage, OrvaneSheet::Content content,
                     QWidget* parent)
    : QAbstractButton(parent), title_(title), systemImage_(systemImage), content_(std::move(content)) {
    // Only the icon is drawn; the text is the button's name.
    setAccessibleName(tr("%1 settings").arg(title));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [this] { setOpen(true); });
}

// The dialog's parent is the presenting window, not the gear, so it has to be deleted here.
// Disconnecting first keeps its signals from reaching a gear that is being destroyed.
GearSheet::~GearSheet() {
    if (dialog_) {
        dialog_->disconnect(this);
        delete dialog_.data();
    }
}

QSize GearSheet::sizeHint() const {
    const int side = static_cast<int>(std::ceil(kIconSize + 2 * kPadding));
    return QSize(side, side);
}

void GearSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    p.fillPath(continuousRoundedRect(box, kRadius), ovColor(OvTheme::scopeBg, 0.7));
    paintSymbol(p, systemImage_, box.center(), kIconSize, ovColor(OvTheme::inkDim));
}

OrvaneSheet* GearSheet::sheet() const { return dialog_ ? dialog_->findChild<OrvaneSheet*>() : nullptr; }

void GearSheet::setOpen(bool open) {
    if (open == open_) return;
    open_ = open;
    if (open_) {
        present();
    } else if (dialog_) {
        // Taken away by the presenter: the dialog goes, and with it the sheet and its content.
        QDialog* d = dialog_;
        // Cleared and disconnected before close(), which emits finished and would otherwise enter
        // dialogFinished() halfway through. The deletion is put off because "Done" gets here from
        // a click on a button that the dialog owns.
        dialog_ = nullptr;
        d->disconnect(this);
        d->close();
        d->deleteLater();
    }
}

void GearSheet::present() {
    // A window of its own on the editor's real window: the gear may sit in a panel shown through a
    // graphics proxy, which would draw a dialog parented there into its scene instead.
    QWidget* owner = presentingWindow(this);
    auto* d = new QDialog(owner, Qt::Dialog | Qt::BypassGraphicsProxyWidget);
    d->setObjectName(QStringLiteral("qv-kit-sheet-dialog"));
    d->setWindowModality(Qt::WindowModal);
    // Closing only hides the dialog; setOpen(), dialogFinished() or the destructor deletes it.
    d->setAttribute(Qt::WA_DeleteOnClose, false);
    d->setWindowTitle(title_);
    applyDarkAppearance(d);
    DesktopPointerRegistry::letWheelScroll(d);
    auto* layout = new QVBoxLayout(d);
    layout->setContentsMargins(0, 0, 0, 0);
    // Each opening builds the sheet and its content anew.
    auto* sheet = new OrvaneSheet(
        title_, [this] { setOpen(false); }, content_, d);
    layout->addWidget(sheet);
    d->setGeometry(sheetGeometry(owner, sheet->sizeHint()));
    dialog_ = d;
    // A close by the window system (or Escape) clears `open` as well.
    connect(d, &QDialog::finished, this, [this, d] { dialogFinished(d); });
    d->open();
}

void GearSheet::dialogFinished(QDialog* d) {
    // Ignores a dialog that is no longer the current one, so that its signal cannot clear the
    // state of a newer one.
    if (d != dialog_) return;
    dialog_ = nullptr;
    open_ = false;
    d->deleteLater();
}

} // namespace MirelumeApp
