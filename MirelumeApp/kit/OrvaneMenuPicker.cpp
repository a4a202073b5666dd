/*
 * Shows the row that matches a bound value and lets the user pick another from a popup menu. A
 * click runs openMenu(), a triggered row runs choose(), which writes the tag through the binding,
 * and refresh() reads the binding back into the button's text. No selection is stored here, so an
 * owner that changes the value itself has to call refresh(). The button's text decides its size as
 * well as its painting.
 */
#include "kit/OrvaneMenuPicker.h"

#include "kit/KitFonts.h"
#include "kit/KitIcons.h"
#include "kit/OvColor.h"
#include "kit/PlainText.h"
#include "model/OvTheme.h"
#include "kit/ScreenRoom.h"

#include <QEvent>
#include <QMenu>
#include <QPainter>

#include <cmath>

namespace MirelumeApp {

namespace {

QFont pickerFont() { return ovFont(11, OvWeight::regular, OvFontDesign::monospaced); }

} // namespace

OrvaneMenuPicker::OrvaneMenuPicker(const QString& title, std::vector<MenuPickerRow> rows,
                                   OvBinding<std::int64_t> selection, QWidget* parent)
    : QAbstractButton(parent), title_(title), rows_(std::move(rows)), selection_(std::move(selection)) {
    setAccessibleName(title_);
    setFont(pickerFont());
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The button's own clicked signal opens the menu, so an accessibility press or click() goes
    // the same way as the mouse.
    QObject::connect(this, &QAbstractButton::clicked, this, [this] { openMenu(); });
    refresh();
}

void OrvaneMenuPicker::setRows(std::vector<MenuPickerRow> rows) {
    rows_ = std::move(rows);
    refresh();
}

QString OrvaneMenuPicker::shownText() const {
    // A binding without a getter gives an empty text, like a value that matches no row. If two
    // rows share a tag, the first one's text is shown.
    if (!selection_.get) return {};
    const std::int64_t current = selection_.get();
    for (const MenuPickerRow& row : rows_)
        if (row.tag == current) return row.text;
    return {};
}

void OrvaneMenuPicker::refresh() {
    setText(shownText());
    // The ideal size depends on the text, so the layout must be told to ask for it again.
    updateGeometry();
    update();
}

void OrvaneMenuPicker::openMenu() {
    // A menu still open is closed first, so menu_ never has to stand for two. WA_DeleteOnClose
    // deletes a closed menu, and the QPointer then turns null by itself.
    if (menu_) menu_->close();
    auto* menu = ownWindow(new QMenu, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(objectName() + QStringLiteral("-menu"));
    menu->setFont(pickerFont());
    const std::int64_t current = selection_.get ? selection_.get() : 0;
    for (const MenuPickerRow& row : rows_) {
        QAction* action = menu->addAction(plainText(row.text));
        action->setCheckable(true);
        action->setChecked(row.tag == current);
        action->setEnabled(row.enabled);
        // Copied, because the menu stays open after this function returns and setRows() may
        // replace the rows meanwhile.
        const std::int64_t tag = row.tag;
        QObject::connect(action, &QAction::triggered, this, [this, tag] { choose(tag); });
    }
    menu_ = menu;
    // popup(), never exec(): no event loop of our own inside a host's process.
    menu->popup(mapToGlobal(QPoint(0, height())));
}

void OrvaneMenuPicker::choose(std::int64_t tag) {
    if (selection_.set) selection_.set(tag);
    // The text is read back from the binding and not set from the tag, so a setter that refuses or
    // alters the choice is shown truthfully.
    refresh();
}

QSize OrvaneMenuPicker::sizeHint() const {
    const QFontMetricsF fm(font());
    // The gap counts only when there is text: a text of 60 gives 60 + 4 + 8 = 72, an empty one
    // leaves the chevron's 8.
    const qreal textWidth = text().isEmpty() ? 0.0 : fm.horizontalAdvance(text()) + kGap;
    return QSize(static_cast<int>(std::ceil(textWidth + kChevronSize)),
                 static_cast<int>(std::ceil(std::max(fm.height(), kChevronSize))));
}

void OrvaneMenuPicker::changeEvent(QEvent* event) {
    // The opacity depends on the enabled state, so a change needs a repaint.
    if (event->type() == QEvent::EnabledChange) update();
    QAbstractButton::changeEvent(event);
}

void OrvaneMenuPicker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(kDisabledOpacity);
    const QColor ink = ovColor(OvTheme::accent);
    p.setFont(font());
    p.setPen(ink);
    const QFontMetricsF fm(font());
    qreal x = 0;
    if (!text().isEmpty()) {
        p.drawText(QRectF(0, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        x = fm.horizontalAdvance(text()) + kGap;
    }
    // The symbol is placed by its centre, hence half its size is added. The x offset follows the
    // same rule as sizeHint(), and the two must change together.
    paintSymbol(p, QStringLiteral("chevron.down"), QPointF(x + kChevronSize / 2.0, height() / 2.0),
                kChevronSize, ink);
}

} // namespace MirelumeApp
