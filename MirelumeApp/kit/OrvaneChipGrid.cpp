/*
 * Lays options out as a wrapping grid of chip widgets and keeps widgets just for the rows near the
 * visible part. refreshCells is the centre: it cuts the grid by its ancestors, turns the remaining
 * band into a row range, drops chips outside it and creates or repositions those inside. The
 * grid's own show, reparent, move and resize events lead there, as do its ancestors' moves and
 * resizes through an event filter. Chips hold weak references to the shared choice list and ask it
 * for their state.
 */
#include "kit/OrvaneChipGrid.h"

#include "kit/ChoicePainting.h"
#include "kit/OrvaneChip.h"
#include "kit/model/ChoiceMetrics.h"

#include <QEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

ChipGridBody::ChipGridBody(std::shared_ptr<ChoiceList> choices, double minimum, QColor tint, QWidget* parent)
    : QWidget(parent), choices_(std::move(choices)), minimum_(minimum), tint_(tint) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

ChipGridBody::~ChipGridBody() { unwatchAncestors(); }

// The chips go before the refresh because refreshCells reuses a chip by its index: a kept one
// would still show the old label and ask the old list. updateGeometry tells the parent layout that
// a different count may need another height.
void ChipGridBody::setChoices(std::shared_ptr<ChoiceList> choices) {
    choices_ = std::move(choices);
    dropAllChips();
    updateGeometry();
    refreshCells();
}

double ChipGridBody::rowHeight() const {
    return paddedLineHeight(choiceLineHeight(choiceMetrics(false)), choiceMetrics(false).chipPaddingV);
}

ChipGridLayout ChipGridBody::gridLayout() const { return chipGridLayout(width(), minimum_); }

int ChipGridBody::heightForWidth(int width) const {
    const std::size_t count = choices_ ? choices_->size() : 0;
    // Rounded up, so a fractional row height cannot cut off the bottom of the last row; a null
    // list counts as no options.
    return static_cast<int>(std::ceil(chipGridLayout(width, minimum_).height(count, rowHeight())));
}

QSize ChipGridBody::sizeHint() const {
    const int w = static_cast<int>(std::ceil(std::max(minimum_, 0.0)));
    return QSize(w, heightForWidth(w));
}

QSize ChipGridBody::minimumSizeHint() const { return QSize(0, 0); }

OrvaneChip* ChipGridBody::chipAt(std::size_t index) const {
    const auto it = chips_.find(index);
    return it == chips_.end() ? nullptr : it->second;
}

QRectF ChipGridBody::visibleBand() const {
    // The grid's rectangle cut by every ancestor's, as a scroll area's viewport cuts its content.
    QRect visible = rect();
    const QWidget* w = this;
    QPoint offset; // this widget's origin in w's parent
    // A window's position is not inside its parent (a popover is a child window of its owner), so
    // the walk stops at the grid's own window.
    while (!w->isWindow()) {
        QWidget* parent = w->parentWidget();
        if (!parent) break;
        offset += w->pos();
        // The summed positions give the grid's origin in `parent`, so shifting by the negative
        // brings the parent's rectangle into grid coordinates. With the grid at y = -300 in a
        // viewport 200 high, the band is 300 to 500.
        visible &= parent->rect().translated(-offset);
        w = parent;
    }
    return QRectF(visible);
}

void ChipGridBody::refreshCells() {
    const std::size_t count = choices_ ? choices_->size() : 0;
    const ChipGridLayout grid = gridLayout();
    const double rowH = rowHeight();
    const QRectF band = visibleBand();
    const RowRange rows = band.isEmpty() ? RowRange{} : grid.rowsFor(band.top(), band.bottom(), rowH, count);

    // Rows are worked out with the current column count, so after a change of width a chip
    // survives if its index still falls in range: index 7 is in row 2 with 3 columns, in row 1
    // with 4.
    for (auto it = chips_.begin(); it != chips_.end();) {
        const int row = static_cast<int>(it->first / static_cast<std::size_t>(grid.columns));
        if (rows.contains(row) && it->first < count) {
            ++it;
            continue;
        }
        // Hidden at once but deleted from the event loop, since this may run from inside the
        // chip's own click.
        it->second->hide();
        it->second->deleteLater();
        it = chips_.erase(it);
    }
    built_ = rows;
    for (int row = rows.first; row < rows.end; ++row) {
        for (int column = 0; column < grid.columns; ++column) {
            const std::size_t index = static_cast<std::size_t>(row) * static_cast<std::size_t>(grid.columns) +
                                      static_cast<std::size_t>(column);
            // The last row can be short: 7 options in 3 columns leave row 2 with index 6 alone.
            if (index >= count) break;
            OrvaneChip*& chip = chips_[index];
            if (!chip) {
                // Weak, so a chip awaiting deletion does not keep a replaced list alive; once the
                // list is gone the chip reads as off and a click chooses nothing.
                const std::weak_ptr<ChoiceList> weak = choices_;
                chip = new OrvaneChip(QString::fromStdString(choices_->label(index)), false, tint_, false, {},
                                      this);
                chip->setOnSource([weak, index] {
                    const auto list = weak.lock();
                    return list && list->chosen(index);
                });
                chip->setAction([this, weak, index] {
                    if (const auto list = weak.lock()) list->choose(index);
                    // Every chip asks the selection afresh.
                    for (const auto& [_, c] : chips_) c->update();
                });
            }
            // The chip at its natural width (at most the cell's), centred in its cell.
            const GridCell cell = grid.cell(index, rowH);
            const double w = std::min<double>(chip->sizeHint().width(), cell.width);
            const QRectF frame(cell.x + (cell.width - w) / 2, cell.y, w, cell.height);
            chip->setGeometry(qRound(frame.x()), qRound(frame.y()), qRound(frame.width()),
                              qRound(frame.height()));
            // Qt does not show a child added to a parent that is already visible; while the grid
            // is hidden, its chips appear along with it.
            if (!chip->isVisible() && isVisible()) chip->show();
        }
    }
}

void ChipGridBody::dropAllChips() {
    for (const auto& [_, chip] : chips_) {
        chip->hide();
        chip->deleteLater();
    }
    chips_.clear();
    built_ = {};
}

void ChipGridBody::watchAncestors() {
    // Starts afresh, so former ancestors stop triggering refreshes after a reparent.
    unwatchAncestors();
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        w->installEventFilter(this);
        watched_.emplace_back(w);
        if (w->isWindow()) break;
    }
}

void ChipGridBody::unwatchAncestors() {
    for (const QPointer<QWidget>& w : watched_)
        if (w) w->removeEventFilter(this);
    watched_.clear();
}

bool ChipGridBody::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::ParentChange:
            watchAncestors();
            refreshCells();
            break;
        case QEvent::Move:
            refreshCells();
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

bool ChipGridBody::eventFilter(QObject*, QEvent* event) {
    // A scroll area moves its content widget, not the grid inside it; any ancestor moving or
    // resizing may bring rows on screen.
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) refreshCells();
    return false;
}

void ChipGridBody::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refreshCells();
}

OrvaneChipGrid::OrvaneChipGrid(std::optional<QString> title, std::shared_ptr<ChoiceList> choices,
                               double minimum, QColor tint, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(static_cast<int>(kCaptionSpacing));
    // Without a title no caption is made and caption() stays null.
    if (title) {
        caption_ = new SelectorCaption(*title, this);
        column->addWidget(caption_, 0, Qt::AlignLeft);
    }
    body_ = new ChipGridBody(std::move(choices), minimum, tint, this);
    column->addWidget(body_);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

} // namespace MirelumeApp
