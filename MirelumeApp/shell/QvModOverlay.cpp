/*
 * Puts the slot rail, a divider and the slot detail side by side and keeps both columns on one
 * selection. A choice in the rail goes through select() into the facade's modOverlayState, whose
 * subscription calls followSelection() to update rail and detail together. The closing controls
 * end in close(), which only writes the binding, so hiding the overlay is left to its owner.
 */
#include "shell/QvModOverlay.h"

#include "kit/OvColor.h"
#include "kit/QvKeyCatchers.h"
#include "model/QvEngineFacade.h"
#include "modulation/QvModSlotDetail.h"
#include "modulation/QvModSlotRail.h"
#include "modulation/QvModWidgets.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPainter>

namespace MirelumeApp {

namespace {

// A 1-point vertical rule between the two columns.
class ColumnDivider final : public QWidget {
public:
    explicit ColumnDivider(QWidget* parent) : QWidget(parent) {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), ovColor(OvTheme::cardEdgeLight));
    }
};

// An out-of-range slot falls back to the first one, not to the nearest: with eight slots both -1
// and 9 give 0.
int clampedSelection(const QvEngineFacade& facade) {
    const auto s = facade.modOverlayState.get().selectedSlot;
    return s >= 0 && s < QvModSlotRail::kSlots ? static_cast<int>(s) : 0;
}

} // namespace

QvModOverlay::QvModOverlay(QvModOverlayInputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("qv-mod-overlay"));
    const int selected = clampedSelection(*inputs_.facade);

    escape_ = new QvEscapeKeyCatcher([this] { close(); }, this);
    escape_->setObjectName(QStringLiteral("qv-mod-overlay-escape"));
    escape_->setFixedSize(0, 0);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    QvModSlotRailInputs railInputs;
    railInputs.facade = inputs_.facade;
    railInputs.selectedSlot = selected;
    railInputs.onSelect = [this](int slot) { select(slot); };
    railInputs.onClose = [this] { close(); };
    rail_ = new QvModSlotRail(std::move(railInputs), this);
    rail_->setFixedWidth(kRailWidth);
    row->addWidget(rail_);
    row->addWidget(new ColumnDivider(this));
    detail_ = new QvModSlotDetail(inputs_.facade, selected, this);
    row->addWidget(detail_, 1);

    cancel_ = new QAction(QStringLiteral("Close the modulation editor"), this);
    cancel_->setShortcut(QKeySequence::Cancel);
    // The shortcut works while the focus is in the overlay or one of its children, not elsewhere
    // in the window.
    cancel_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(cancel_, &QAction::triggered, this, [this] { close(); });
    addAction(cancel_);

    foundation::SubscribeOptions changes;
    // The constructor has already given both columns the current selection, so the first delivery
    // is dropped.
    changes.dropFirst = 1;
    bag_.push_back(inputs_.facade->modOverlayState.subscribe(
        [this](const QvModOverlayState&) { followSelection(); }, changes));
}

QvModOverlay::~QvModOverlay() = default;

QAbstractButton* QvModOverlay::backButton() const { return rail_->backButton(); }

void QvModOverlay::select(int slot) {
    // The rail and the detail are not touched here; they follow through the subscription once the
    // facade holds the new value.
    if (slot < 0 || slot >= QvModSlotRail::kSlots) return;
    inputs_.facade->modOverlayState.set({slot});
}

void QvModOverlay::close() {
    // A binding without a setter is allowed; close() then does nothing.
    if (inputs_.isPresented.set) inputs_.isPresented.set(false);
}

void QvModOverlay::followSelection() {
    const int selected = clampedSelection(*inputs_.facade);
    rail_->setSelectedSlot(selected);
    detail_->setSlotIndex(selected);
}

void QvModOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ovColor(OvTheme::background));
}

} // namespace MirelumeApp
