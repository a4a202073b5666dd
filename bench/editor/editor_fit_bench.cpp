// Fit-to-height over a panel of 40 knobs in a flow layout (rows wrapping at the laid-out width,
// heights from the layout's heightForWidth): the fit for a new slot size that never fits (the probe
// and the whole search down to half size, the worst case) and for an unchanged slot (a cache hit:
// the probe only).
#include "BenchApplication.h"
#include "kit/OrvaneKnob.h"
#include "kit/QvFitToHeight.h"
#include "kit/model/PanelFit.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLayout>
#include <QWidget>

#include <memory>
#include <vector>

namespace {

using namespace MirelumeApp;

// Items in rows from the left, wrapping when the next one would pass the right edge.
class FlowLayout final : public QLayout {
public:
    explicit FlowLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(8, 8, 8, 8); }
    // The layout owns its items, and QLayout's destructor doesn't delete them. Deleting a widget's
    // item leaves the widget itself to its parent.
    ~FlowLayout() override {
        while (QLayoutItem* item = takeAt(0)) delete item;
    }
    void addItem(QLayoutItem* item) override { items_.push_back(item); }
    int count() const override { return static_cast<int>(items_.size()); }
    // Qt walks a layout by index until it gets null, so an index out of range has to return null.
    QLayoutItem* itemAt(int i) const override { return i >= 0 && i < count() ? items_[i] : nullptr; }
    // Ownership of the removed item passes to the caller.
    QLayoutItem* takeAt(int i) override {
        if (i < 0 || i >= count()) return nullptr;
        QLayoutItem* item = items_[i];
        items_.erase(items_.begin() + i);
        return item;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // A dry run of the same arrangement that places nothing, so the promised height matches the
    // placement. The zero height does no harm, since arrange never reads it.
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    // Wide enough for the largest single item plus margins; the height for wrapped rows comes from
    // heightForWidth.
    QSize minimumSize() const override {
        QSize size;
        for (QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
        const QMargins m = contentsMargins();
        return size + QSize(m.left() + m.right(), m.top() + m.bottom());
    }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

private:
    // Walks the items once, placing them only if asked, and returns the total height with both
    // margins. With items of 60 x 80, spacing 10 and width 400, five fit in a row (x = 8 to 288,
    // as a sixth would end at 418, past 392). Forty items then make eight rows: 8 + 8 * 80 + 7 *
    // 10 + 8 = 726.
    int arrange(const QRect& rect, bool place) const {
        const QMargins m = contentsMargins();
        const QRect area = rect.marginsRemoved(m);
        int x = area.x(), y = area.y(), rowHeight = 0;
        for (QLayoutItem* item : items_) {
            const QSize hint = item->sizeHint();
            // QRect::right() is the last pixel inside, hence the + 1. The rowHeight test keeps an
            // item wider than the area on its row instead of wrapping before it and leaving an
            // empty row.
            if (x + hint.width() > area.right() + 1 && rowHeight > 0) {
                x = area.x();
                y += rowHeight + spacing();
                rowHeight = 0;
            }
            if (place) item->setGeometry(QRect(QPoint(x, y), hint));
            x += hint.width() + spacing();
            rowHeight = std::max(rowHeight, hint.height());
        }
        return y + rowHeight - rect.y() + m.bottom();
    }
    std::vector<QLayoutItem*> items_;
};

// The knobs' lambdas capture this, so the object must not move. The panel is declared after the
// values and is destroyed first, taking its knobs with it.
struct KnobPanel {
    KnobPanel() {
        auto* layout = new FlowLayout(&panel);
        layout->setSpacing(10);
        for (int i = 0; i < 40; ++i) {
            KnobInputs in;
            in.label = "KNOB";
            in.value = [this, i] { return values[static_cast<std::size_t>(i)]; };
            in.setValue = [this, i](float v) { values[static_cast<std::size_t>(i)] = v; };
            // addWidget makes the panel the knob's parent, which then owns it.
            layout->addWidget(new OrvaneKnob(std::move(in)));
        }
    }
    std::vector<float> values = std::vector<float>(40, 0.5f);
    QWidget panel;
};

void BM_FitNewSlotSize(benchmark::State& state) {
    benchApplication();
    KnobPanel k;
    long measurements = 0;
    // Counts each call the fit makes, to report how many heights one fit has to measure.
    const QvPanelFitLayout::HeightAtWidth measure = [&](double w) {
        ++measurements;
        return static_cast<double>(QvFitToHeight::naturalHeight(&k.panel, static_cast<int>(w)));
    };
    double height = 40;
    for (auto _ : state) {
        QvPanelFitLayout layout; // nothing cached: a new slot size
        benchmark::DoNotOptimize(layout.fittedSize(measure, 400, height));
        height = height == 40 ? 41 : 40;
    }
    // The max avoids a division by zero if no iteration ran.
    state.counters["measurementsPerFit"] =
        static_cast<double>(measurements) /
        static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    // Calls naturalHeight directly, so it doesn't add to the count.
    state.counters["naturalHeightAt400"] = QvFitToHeight::naturalHeight(&k.panel, 400);
}
BENCHMARK(BM_FitNewSlotSize)->Unit(benchmark::kMicrosecond);

void BM_FitUnchangedSlot(benchmark::State& state) {
    benchApplication();
    KnobPanel k;
    long measurements = 0;
    const QvPanelFitLayout::HeightAtWidth measure = [&](double w) {
        ++measurements;
        return static_cast<double>(QvFitToHeight::naturalHeight(&k.panel, static_cast<int>(w)));
    };
    QvPanelFitLayout layout;
    // The first fit fills the cache; resetting the counter after it leaves only the loop's
    // measurements in the average.
    layout.fittedSize(measure, 400, 40);
    measurements = 0;
    for (auto _ : state) benchmark::DoNotOptimize(layout.fittedSize(measure, 400, 40));
    state.counters["measurementsPerFit"] =
        static_cast<double>(measurements) /
        static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}
BENCHMARK(BM_FitUnchangedSlot)->Unit(benchmark::kMicrosecond);

} // namespace
