/*
 * Keeps a user scale as twelve bits, one per interval above the root, and writes it to the store
 * after each accepted edit. Edits change the bits and then go through save, which also notifies
 * the embedder, while load only reads. Note names are worked out from the root on demand, so a new
 * root leaves the stored intervals alone. The constructor does not load, so load must be called
 * once before the bits reflect the store.
 */
#include "panels/tuning/model/CustomScaleEditorModel.h"

#include "OrvaneKit/CustomScaleStore.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace MirelumeApp {

using OrvaneKit::GlissScale;

const std::array<std::string, 12>& CustomScaleEditorModel::pcNames() {
    static const std::array<std::string, 12> names{"C", "C\u266f", "D", "D\u266f", "E", "F", "F\u266f",
                                                   "G", "G\u266f", "A", "A\u266f", "B"};
    return names;
}

const std::vector<GlissScale>& CustomScaleEditorModel::copyScales() {
    static const std::vector<GlissScale> scales = [] {
        std::vector<GlissScale> out;
        for (GlissScale s : OrvaneKit::EnumCases<GlissScale>::values)
            if (!OrvaneKit::customSlot(s)) out.push_back(s);
        return out;
    }();
    return scales;
}

// Each column needs its width plus one gap, except the last, hence the added gap: 94 gives 100 /
// 50 = 2 columns, 93 gives 1. The negated test also catches NaN.
int CustomScaleEditorModel::gridColumns(double width) {
    if (!(width > 0)) return 1;
    const double n = std::floor((width + kSpacing) / (kMinColumn + kSpacing));
    // No upper bound but what an int holds: a wide editor has empty columns past the twelfth.
    return n < 1 ? 1 : (n > 4096 ? 4096 : static_cast<int>(n));
}

// Shares out what the gaps leave: 120 wide holds 2 columns of (120 - 6) / 2 = 57.
double CustomScaleEditorModel::columnWidth(double width) {
    const int n = gridColumns(width);
    return std::max(0.0, (width - kSpacing * (n - 1)) / n);
}

void CustomScaleEditorModel::setSlot(std::int64_t slot) {
    // The same slot is not read again; call load to refresh it.
    if (slot == slot_) return;
    slot_ = slot;
    load();
}

// Without a store the set ends up empty. Values outside 0 to 11 are skipped, and duplicates fall
// on the same bit.
void CustomScaleEditorModel::load() {
    selected_.reset();
    if (!store_) return;
    for (std::int64_t i : store_->intervals(slot_))
        if (i >= 0 && i < 12) selected_.set(static_cast<std::size_t>(i));
}

std::vector<std::int64_t> CustomScaleEditorModel::selection() const {
    std::vector<std::int64_t> out;
    for (std::size_t i = 0; i < 12; ++i)
        if (selected_[i]) out.push_back(static_cast<std::int64_t>(i));
    return out;
}

bool CustomScaleEditorModel::toggle(int interval) {
    if (interval < 0 || interval >= 12) return false;
    const auto i = static_cast<std::size_t>(interval);
    if (selected_[i]) {
        // With 0, 4 and 7 set, removing 4 is allowed and leaves two; a further removal is refused.
        // Interval 0 gets no special treatment here, so the caller must keep the root out.
        if (selected_.count() < 3) return false;
        selected_.reset(i);
    } else {
        selected_.set(i);
    }
    save();
    return true;
}

// Leaves the root and the interval 7 above it, the two-note minimum; on C these are C and G.
void CustomScaleEditorModel::clear() {
    selected_.reset();
    selected_.set(0);
    selected_.set(7);
    save();
}

void CustomScaleEditorModel::copy(GlissScale scale) {
    selected_.reset();
    for (std::int64_t i : OrvaneKit::intervals(scale))
        if (i >= 0 && i < 12) selected_.set(static_cast<std::size_t>(i));
    save();
}

// The store is written before the callback runs, so a listener that reads it back finds the new
// set.
void CustomScaleEditorModel::save() {
    if (store_) store_->save(selection(), slot_);
    if (onSaved_) onSaved_();
}

// Both parts are reduced before they are added, which keeps negatives in range and huge roots from
// overflowing: root -1 becomes 11, B, and interval 1 above it wraps to C.
std::string CustomScaleEditorModel::chipName(int interval) const {
    const std::int64_t root = ((root_ % 12) + 12) % 12;
    const std::int64_t pc = (root + (((interval % 12) + 12) % 12)) % 12;
    return pcNames()[static_cast<std::size_t>(pc)];
}

std::string CustomScaleEditorModel::header() const {
    // Shown counted from 1; the largest slot number has no successor in 64 bits.
    const std::string number = slot_ == std::numeric_limits<std::int64_t>::max()
                                   ? "9223372036854775808"
                                   : std::to_string(static_cast<long long>(slot_ + 1));
    return "CUSTOM " + number + " \u00b7 " + chipName(0);
}

std::string CustomScaleEditorModel::noteCount() const { return std::to_string(count()) + " notes"; }

} // namespace MirelumeApp
