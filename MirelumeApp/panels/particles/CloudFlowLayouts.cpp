/*
 * Bridges Qt's layout protocol to plain arithmetic on sizes and rectangles. Measuring and placing
 * both start by filtering out the empty items, then pass that list to the subclass hook, which
 * adds the size hints and delegates to its own calculator. Placements are matched to items by
 * index alone, so the list that is measured must be the list that is placed, in the same order.
 */
#include "panels/particles/CloudFlowLayouts.h"

#include <QWidget>

#include <cmath>

namespace MirelumeApp {

using CloudLayouts::Placement;
using CloudLayouts::Rect;
using CloudLayouts::Size;

namespace {

// Rounds up so that content does not lose a fraction of a pixel, while the 1e-9 absorbs
// floating-point noise: 40.2 gives 41, but 40.0000000001 still gives 40.
int whole(double v) { return static_cast<int>(std::ceil(v - 1e-9)); }

} // namespace

// The layout owns its items, not the widgets they wrap. The loop ends when takeAt(0) returns null
// on the empty list.
CloudFlowLayoutBase::~CloudFlowLayoutBase() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

QLayoutItem* CloudFlowLayoutBase::takeAt(int index) {
    // Qt walks a layout by asking until it gets null, while QList::takeAt needs a valid index. The
    // caller owns the item it receives.
    if (index < 0 || index >= items_.size()) return nullptr;
    return items_.takeAt(index);
}

QList<QLayoutItem*> CloudFlowLayoutBase::shown() const {
    QList<QLayoutItem*> out;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) out.append(item);
    return out;
}

std::vector<Size> CloudFlowLayoutBase::idealSizes(const QList<QLayoutItem*>& items) const {
    std::vector<Size> sizes;
    sizes.reserve(static_cast<std::size_t>(items.size()));
    for (QLayoutItem* item : items) {
        const QSize hint = item->sizeHint();
        sizes.push_back({static_cast<double>(hint.width()), static_cast<double>(hint.height())});
    }
    return sizes;
}

int CloudFlowLayoutBase::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    const double inner = width - m.left() - m.right();
    // The calculator knows nothing of margins: they come off the width before and go back onto the
    // height after. With 10 left and right, a width of 300 is measured at 280.
    return whole(sizeFor(inner, shown()).height) + m.top() + m.bottom();
}

QSize CloudFlowLayoutBase::sizeHint() const {
    const QMargins m = contentsMargins();
    const Size s = sizeFor(std::nullopt, shown());
    return {whole(s.width) + m.left() + m.right(), whole(s.height) + m.top() + m.bottom()};
}

QSize CloudFlowLayoutBase::minimumSize() const {
    const QMargins m = contentsMargins();
    // The items' own minimum sizes are left out, so they do not stop the container from being
    // narrowed below its size hint.
    return {m.left() + m.right(), m.top() + m.bottom()};
}

void CloudFlowLayoutBase::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const QList<QLayoutItem*> items = shown();
    const std::vector<Placement> placed =
        placeIn({double(inner.x()), double(inner.y()), double(inner.width()), double(inner.height())}, items);
    for (qsizetype i = 0; i < items.size(); ++i) {
        // Relies on the calculator returning one placement per item, in item order.
        const Placement& p = placed[static_cast<std::size_t>(i)];
        // Position and size are each rounded to the nearest pixel, unlike whole(): x 10.4 and
        // width 20.6 become 10 and 21.
        items[i]->setGeometry(QRect(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)),
                                    static_cast<int>(std::lround(p.proposal.width)),
                                    static_cast<int>(std::lround(p.proposal.height))));
    }
}

Size KnobFlowLayout::sizeFor(std::optional<double> width, const QList<QLayoutItem*>& items) const {
    return flow_.sizeThatFits(width, idealSizes(items));
}

std::vector<Placement> KnobFlowLayout::placeIn(const Rect& bounds, const QList<QLayoutItem*>& items) const {
    return flow_.place(bounds, idealSizes(items));
}

CloudLayouts::ConstrainedHeight BandFlowLayout::constrained(const QList<QLayoutItem*>& items) const {
    // The list is captured by value, so the function stays usable after the caller's reference is
    // gone; the items themselves still belong to the layout.
    return [items](std::size_t i, double width) {
        QLayoutItem* item = items[static_cast<qsizetype>(i)];
        // An infinite width cannot be converted to int, so it takes the size hint's height as
        // well. A finite 120.3 asks for the height at 121.
        if (item->hasHeightForWidth() && std::isfinite(width))
            return double(item->heightForWidth(whole(width)));
        return double(item->sizeHint().height());
    };
}

Size BandFlowLayout::sizeFor(std::optional<double> width, const QList<QLayoutItem*>& items) const {
    return flow_.sizeThatFits(width, idealSizes(items), constrained(items));
}

std::vector<Placement> BandFlowLayout::placeIn(const Rect& bounds, const QList<QLayoutItem*>& items) const {
    return flow_.place(bounds, idealSizes(items), constrained(items));
}

Size DesktopHeadKnobQLayout::sizeFor(std::optional<double> width, const QList<QLayoutItem*>& items) const {
    return grid_.sizeThatFits(width, idealSizes(items));
}

std::vector<Placement> DesktopHeadKnobQLayout::placeIn(const Rect& bounds,
                                                       const QList<QLayoutItem*>& items) const {
    return grid_.place(bounds, idealSizes(items));
}

Size IPadStudioHeadKnobQLayout::sizeFor(std::optional<double> width, const QList<QLayoutItem*>& items) const {
    return grid_.sizeThatFits(width, idealSizes(items));
}

std::vector<Placement> IPadStudioHeadKnobQLayout::placeIn(const Rect& bounds,
                                                          const QList<QLayoutItem*>& items) const {
    return grid_.place(bounds, idealSizes(items));
}

} // namespace MirelumeApp
