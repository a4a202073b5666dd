/*
 * Edits the targets of one modulation slot, with one row per route and a button that adds another.
 * Rows know their route only by slot and position: they read it afresh from the facade's patch and
 * write through QvModRouteRules. The editor refreshes when the facade's modRevision or loadToken
 * changes; it makes new rows if the number of routes differs and otherwise updates the present
 * ones. The live contribution label runs apart from this, on the preview tick, and only while it
 * is shown.
 */
#include "modulation/QvModRouteEditor.h"

#include "kit/KitFonts.h"
#include "kit/KitIcons.h"
#include "kit/OrvaneFader.h"
#include "kit/OvColor.h"
#include "kit/PlainText.h"
#include "model/QvEngineFacade.h"
#include "modulation/model/QvModRailRules.h"
#include "modulation/model/QvModRouteRules.h"
#include "kit/ScreenRoom.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace MirelumeApp {

using OrvaneKit::OrvaneModTarget;

namespace {

// "Add target" on a card-coloured rounded rectangle, accent while a route can be added.
class AddTargetButton final : public QAbstractButton {
public:
    explicit AddTargetButton(QWidget* parent) : QAbstractButton(parent) {
        setText(QStringLiteral("Add target"));
        setAccessibleName(text());
        setObjectName(QStringLiteral("qv-mod-add-route"));
        setCursor(Qt::PointingHandCursor);
        // Fixed in both directions, so a layout gives the button exactly its sizeHint().
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetricsF m(ovFont(10, OvWeight::semibold));
        // Rounded up so the text is never cut. A text 50.3 wide and 12.2 high gives 51 + 16 = 67
        // by 13 + 6 = 19.
        return {static_cast<int>(std::ceil(m.horizontalAdvance(text()))) + 16,
                static_cast<int>(std::ceil(m.height())) + 6};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 3.0, 3.0);
        p.fillPath(shape, ovColor(OvTheme::cardSurface));
        p.setFont(ovFont(10, OvWeight::semibold));
        p.setPen(ovColor(isEnabled() ? OvTheme::accent : OvTheme::inkFaint));
        p.drawText(QRectF(rect()), Qt::AlignCenter, text());
    }
};

// The "minus.circle" symbol at 11 points with 3 points around it.
class RemoveRouteButton final : public QAbstractButton {
public:
    explicit RemoveRouteButton(QWidget* parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        // The 11 point symbol plus 3 on either side: 11 + 2 * 3 = 17.
        setFixedSize(17, 17);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintSymbol(p, QStringLiteral("minus.circle"), QRectF(rect()).center(), 11, ovColor(OvTheme::inkDim));
    }
};

} // namespace

// The starting text is a placeholder until the label is first shown, when showEvent() evaluates
// it.
QvModRouteContribution::QvModRouteContribution(std::shared_ptr<QvEngineFacade> facade, int slotIndex,
                                               float depth, QWidget* parent)
    : QvModLabel(QStringLiteral("+0.00"), ovFont(10, OvWeight::regular, OvFontDesign::monospaced),
                 OvTheme::accent, parent),
      facade_(std::move(facade)), slotIndex_(slotIndex), depth_(depth) {
    setFixedTextWidth(46);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// A hidden label only remembers the depth; showEvent() works out the text when it appears.
void QvModRouteContribution::setDepth(float depth) {
    depth_ = depth;
    if (isVisible()) evaluate();
}

// The text needs both the live value from the engine's telemetry and the route's depth, so it is
// worked out again when either may have changed: at each tick and at each new depth.
void QvModRouteContribution::evaluate() {
    const float value = facade_->engine().modTelemetry(slotIndex_).second;
    setText(QString::fromStdString(QvModRouteRules::contributionText(value, depth_)));
}

void QvModRouteContribution::showEvent(QShowEvent*) {
    // A show event can come again without a hide event seen in between, for example when the
    // window system restores a window, so a listener already in place is kept.
    if (!listening_) listening_ = QvModTick::preview().listen([this](double) { evaluate(); });
    // Evaluated at once so that no old text stays until the next tick.
    evaluate();
}

// Dropping the listener means a hidden label does no work on the ticks.
void QvModRouteContribution::hideEvent(QHideEvent*) { listening_.reset(); }

QvModTargetMenuButton::QvModTargetMenuButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFixedWidth(116);
    setFixedHeight(static_cast<int>(std::ceil(QFontMetricsF(ovFont(10)).height())) + 4);
    // Opens on press, not on release.
    QObject::connect(this, &QAbstractButton::pressed, this, [this] { openMenu(); });
}

// The menu is filled anew at each opening, so it reflects the routes as they are then, and it
// deletes itself on closing. popup() returns at once, so the choice arrives later through the
// actions the builder connected.
void QvModTargetMenuButton::openMenu() {
    if (menu_) menu_->close();
    auto* menu = ownWindow(new QMenu, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (build_) build_(*menu);
    menu_ = menu;
    // The button's lower left corner in screen coordinates, so the menu drops down from below it.
    menu->popup(mapToGlobal(QPoint(0, height())));
}

void QvModTargetMenuButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(ovFont(10));
    p.setPen(ovColor(OvTheme::inkPrimary));
    // The button has a fixed width, so a long target name is shortened with an ellipsis; the
    // accessible name set by the row stays whole.
    p.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(p.font()).elidedText(text(), Qt::ElideRight, width()));
}

// routeIndex is the route's position in the slot, not a lasting identity. If the first of three
// routes is removed, the editor makes two new rows with positions 0 and 1 instead of keeping the
// old ones. The object names are built from the same position.
QvModRouteRow::QvModRouteRow(std::shared_ptr<QvEngineFacade> facade, int slotIndex, std::size_t routeIndex,
                             QWidget* parent)
    : QWidget(parent), facade_(std::move(facade)), slotIndex_(slotIndex), routeIndex_(routeIndex) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    target_ = new QvModTargetMenuButton(this);
    target_->setObjectName(QString::fromStdString(QvModRouteRules::targetIdentifier(routeIndex)));
    target_->setMenuBuilder([this](QMenu& menu) { buildMenu(menu); });
    row->addWidget(target_);

    FaderInputs in;
    in.accessibilityLabel = "Route depth";
    // Reads the patch each time it is asked, so the fader follows depth changes made elsewhere
    // once refresh() reaches it.
    in.value = [this] { return storedDepth(); };
    in.setValue = [this](float v) { QvModRouteRules::setDepth(*facade_, slotIndex_, routeIndex_, v); };
    in.defaultValue = QvModRouteRules::kDefaultDepth;
    in.tint = OvTheme::accent;
    in.format = [](float v) { return QvModRouteRules::depthText(v); };
    in.fineEnabled = true;
    fader_ = new OrvaneFader(std::move(in), this);
    fader_->setObjectName(QString::fromStdString(QvModRouteRules::depthIdentifier(routeIndex)));
    row->addWidget(fader_, 1);

    readout_ =
        new QvModLabel({}, ovFont(10, OvWeight::regular, OvFontDesign::monospaced), OvTheme::inkDim, this);
    readout_->setFixedTextWidth(34);
    readout_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(readout_);

    contribution_ = new QvModRouteContribution(facade_, slotIndex, storedDepth(), this);
    row->addWidget(contribution_);

    remove_ = new RemoveRouteButton(this);
    remove_->setObjectName(QString::fromStdString(QvModRouteRules::removeIdentifier(routeIndex)));
    QObject::connect(remove_, &QAbstractButton::clicked, this,
                     [this] { QvModRouteRules::remove(*facade_, slotIndex_, routeIndex_); });
    row->addWidget(remove_);
    refresh();
}

// A row can briefly outlive its route, between the removal and the rebuild; its position is then
// past the end and the depth reads as 0.
float QvModRouteRow::storedDepth() const {
    const auto slot = QvModRailRules::slot(*facade_, slotIndex_);
    return routeIndex_ < slot.routes.size() ? slot.routes[routeIndex_].depth : 0.0f;
}

void QvModRouteRow::refresh() {
    const auto slot = QvModRailRules::slot(*facade_, slotIndex_);
    // The route is gone: the row keeps what it shows until the editor replaces it.
    if (routeIndex_ >= slot.routes.size()) return;
    const auto& route = slot.routes[routeIndex_];
    const QString name = QString::fromStdString(QvModRouteRules::targetName(route.target));
    target_->setText(name);
    target_->setAccessibleName(name);
    target_->update();
    remove_->setToolTip(QString::fromStdString(QvModRouteRules::removeHelp(route.target)));
    remove_->setAccessibleName(remove_->toolTip());
    readout_->setText(QString::fromStdString(QvModRouteRules::depthText(route.depth)));
    // Passes the depth on because the contribution label keeps its own copy and does not read the
    // patch.
    contribution_->setDepth(route.depth);
    fader_->refresh();
}

void QvModRouteRow::buildMenu(QMenu& menu) {
    // The reference is used only while the menu is being filled. The actions capture the target by
    // value and read the slot and position from the row when triggered.
    const auto& slots = facade_->patch().params.get().modSlots;
    bool first = true;
    for (const auto& section : QvModRouteRules::targetMenu(slots, slotIndex_, routeIndex_)) {
        if (!first) menu.addSeparator();
        first = false;
        if (section.label) {
            QAction* header = menu.addAction(plainText(*section.label));
            // Disabled so the section title can be read but not chosen.
            header->setEnabled(false);
        }
        for (const OrvaneModTarget t : section.targets) {
            QAction* a = menu.addAction(plainText(QvModRouteRules::targetName(t)));
            // The row is the receiver, so if it is destroyed while its menu is still open, the
            // connection goes with it and a late choice does nothing.
            QObject::connect(a, &QAction::triggered, this,
                             [this, t] { QvModRouteRules::retarget(*facade_, slotIndex_, routeIndex_, t); });
        }
    }
}

QvModRouteEditor::QvModRouteEditor(std::shared_ptr<QvEngineFacade> facade, int slotIndex, QWidget* parent)
    : QWidget(parent), facade_(std::move(facade)), slotIndex_(slotIndex) {
    setObjectName(QStringLiteral("qv-mod-routes"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(
        new QvModLabel(QStringLiteral("TARGETS"), ovFont(10, OvWeight::semibold), OvTheme::inkDim, this));
    rowsLayout_ = new QVBoxLayout();
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(6);
    column->addLayout(rowsLayout_);

    auto* addRow = new QHBoxLayout();
    addRow->setSpacing(8);
    add_ = new AddTargetButton(this);
    QObject::connect(add_, &QAbstractButton::clicked, this,
                     [this] { QvModRouteRules::add(*facade_, slotIndex_); });
    addRow->addWidget(add_);
    footnote_ = new QvModLabel({}, ovFont(9), OvTheme::inkDim, this);
    // Ignoring the width hint keeps a long footnote from forcing the whole editor wider.
    footnote_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    addRow->addWidget(footnote_, 1);
    column->addLayout(addRow);

    foundation::SubscribeOptions changes;
    // The first value is skipped because the constructor calls refresh() itself once everything is
    // built.
    changes.dropFirst = 1;
    bag_.push_back(facade_->modRevision.subscribe([this](const std::int64_t&) { refresh(); }, changes));
    bag_.push_back(facade_->loadToken.subscribe([this](const std::int64_t&) { refresh(); }, changes));
    refresh();
}

// All rows are dropped before the refresh because refresh() compares only the number of routes. If
// the old and new slots both had two, it would keep rows that still read and write the old slot.
void QvModRouteEditor::setSlotIndex(int slotIndex) {
    if (slotIndex == slotIndex_) return;
    slotIndex_ = slotIndex;
    // Rows belong to one slot: a new slot gets rows of its own.
    rebuildRows(0);
    refresh();
}

void QvModRouteEditor::rebuildRows(std::size_t count) {
    for (QvModRouteRow* row : rows_) {
        // The row's own remove button may be what asked for this: it goes on the next turn.
        row->hide();
        // The old row lives until the event loop deletes it, so it leaves the layout now and does
        // not take up space above the new rows. Having been hidden, its contribution label has
        // also stopped listening.
        rowsLayout_->removeWidget(row);
        row->deleteLater();
    }
    rows_.clear();
    for (std::size_t i = 0; i < count; ++i) {
        // The editor is the parent and owns the row; rows_ only points to it.
        auto* row = new QvModRouteRow(facade_, slotIndex_, i, this);
        rowsLayout_->addWidget(row);
        rows_.push_back(row);
    }
}

void QvModRouteEditor::refresh() {
    const auto& slots = facade_->patch().params.get().modSlots;
    const auto slot = QvModRailRules::slot(*facade_, slotIndex_);
    // Rows are replaced only when the count changes. A new depth or target at the same count is
    // shown by the existing widgets, so a fader being dragged is not destroyed by its own edits.
    if (slot.routes.size() != rows_.size()) {
        rebuildRows(slot.routes.size());
    } else {
        for (QvModRouteRow* row : rows_) row->refresh();
    }
    // Decided from the whole set of slots, whereas the footnote below depends on this slot only.
    const bool canAdd = QvModRouteRules::canAdd(slots, slotIndex_);
    add_->setEnabled(canAdd);
    add_->update();
    footnote_->setText(QString::fromStdString(QvModRouteRules::footnote(slot)));
}

} // namespace MirelumeApp
