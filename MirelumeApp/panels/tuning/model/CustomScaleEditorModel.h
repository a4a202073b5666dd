#pragma once
// The custom scale editor without its widget: one of the four user scales as a set of intervals
// above the root (0..11), named by the pitch classes they fall on for the current root. Loading
// reads the store and never writes; every edit (toggle, CLEAR, copy from a built-in scale) writes
// the whole set to the store at once and then tells the embedder, even when the store refuses
// the slot. The root and at least two notes always stay in.
#include "OrvaneKit/GlissScale.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace OrvaneKit {
class CustomScaleStore;
}

namespace MirelumeApp {

class CustomScaleEditorModel {
public:
    // Pitch-class names with the sharp sign (U+266F).
    static const std::array<std::string, 12>& pcNames();
    // The copy menu: every built-in scale, by label, in raw-value order (no custom slot).
    static const std::vector<OrvaneKit::GlissScale>& copyScales();
    static constexpr const char* kClearNote = "root always in \u00b7 2 notes minimum";
    static constexpr const char* kCopyTitle = "COPY FROM A SCALE\u2026";
    static constexpr const char* kClosingNote =
        "Intervals from the root: the scale moves when you change the root. Editing this slot does "
        "not change sounds already saved on it. A preset stores its own copy.";

    // Chip grid: adaptive columns at least 44 wide, 6 apart.
    static constexpr double kMinColumn = 44;
    static constexpr double kSpacing = 6;
    static int gridColumns(double width);
    static double columnWidth(double width);

    CustomScaleEditorModel(std::int64_t slot, OrvaneKit::CustomScaleStore* store, std::int64_t rootPitchClass,
                           std::function<void()> onSaved)
        : slot_(slot), store_(store), root_(rootPitchClass), onSaved_(std::move(onSaved)) {}

    std::int64_t slot() const { return slot_; }
    std::int64_t rootPitchClass() const { return root_; }
    // A new slot loads it; a new root only renames.
    void setSlot(std::int64_t slot);
    void setRootPitchClass(std::int64_t root) { root_ = root; }
    void setOnSaved(std::function<void()> onSaved) { onSaved_ = std::move(onSaved); }
    void setStore(OrvaneKit::CustomScaleStore* store) { store_ = store; }

    // The slot's intervals from the store; writes nothing.
    void load();
    bool selected(int interval) const {
        return interval >= 0 && interval < 12 && selected_[static_cast<std::size_t>(interval)];
    }
    std::vector<std::int64_t> selection() const;
    int count() const { return static_cast<int>(selected_.count()); }

    // Adds or removes an interval; a removal that would leave fewer than two notes is refused
    // (false: nothing changes, nothing is saved). The root chip never calls this.
    bool toggle(int interval);
    void clear();
    void copy(OrvaneKit::GlissScale scale);

    // The name of the note an interval falls on: the root reduced into 0..11 first, so any
    // integer root names a chip.
    std::string chipName(int interval) const;
    std::string header() const;    // "CUSTOM 1 · D"
    std::string noteCount() const; // "5 notes"

private:
    void save();

    std::int64_t slot_;
    OrvaneKit::CustomScaleStore* store_;
    std::int64_t root_;
    std::function<void()> onSaved_;
    std::bitset<12> selected_;
};

} // namespace MirelumeApp
