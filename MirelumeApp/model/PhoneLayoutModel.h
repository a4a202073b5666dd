#pragma once
// The compact paged layout's rules without its widgets: the page shown and the tab row, where the
// hero, the paged region and the gliss strip stand for a size, how the FX page places its effects
// pair, which panels each page holds, and what the studio layout hands over. The widget only
// draws what these say. Main thread only.
#include "model/PhonePage.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace MirelumeApp {

namespace PhoneMetrics {
inline constexpr int kInset = 6;         // around the whole arrangement
inline constexpr int kSpacing = 6;       // content to strip, hero to paged region
inline constexpr int kStripHeight = 104; // the gliss strip's frame
inline constexpr int kPagedSpacing = 4;  // tab row to page
inline constexpr int kTabSpacing = 6;    // between tabs
inline constexpr int kTabInsetH = 9;     // a tab's label, left and right
inline constexpr int kTabInsetV = 4;     // a tab's label, top and bottom
inline constexpr int kTabCornerRadius = 5;
inline constexpr int kTabFontSize = 10; // semibold, monospaced
inline constexpr double kTabIdleFillOpacity = 0.6;
inline constexpr int kPageSpacing = 8; // between a page's panels
inline constexpr int kFxPanelMinWidth = 300;
inline constexpr int kFxSpacing = 8;
inline constexpr int kSeqInsetH = 8;
inline constexpr int kSeqInsetV = 6;
inline constexpr int kWaveformBins = 192;
} // namespace PhoneMetrics

struct PhoneTab {
    PhonePage page;
    std::string_view label;
    bool current;
    bool operator==(const PhoneTab&) const = default;
};

// The shown page and the tab row. The shown page starts on the resonator page whatever is
// offered, is never stored, and changes only through a tab.
class PhonePager {
public:
    explicit PhonePager(std::vector<PhonePage> pages);

    PhonePage page() const { return page_; }
    const std::vector<PhonePage>& pages() const { return pages_; }
    // One tab per offered page, in order; at most the shown page's tab is current (none when the
    // shown page has no tab).
    std::vector<PhoneTab> tabs() const;
    // A tab's press. True when the shown page changed: the caller then drops the old page's
    // panels and builds the new page's with fresh view state. Pressing the current tab, or asking
    // for a page without a tab, changes nothing.
    bool select(PhonePage page);
    // How many times a page has been built: one at creation, one more per switch.
    std::uint64_t pageBuilds() const { return pageBuilds_; }

private:
    std::vector<PhonePage> pages_;
    PhonePage page_ = PhonePage::resonator;
    std::uint64_t pageBuilds_ = 1;
};

struct PhoneRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int bottom() const { return y + height; }
    bool operator==(const PhoneRect&) const = default;
};

struct PhoneFrames {
    PhoneRect hero;
    PhoneRect paged;
    PhoneRect strip;
};

// Frames inside a `width` × `height` arrangement. The strip keeps its 104 points at the bottom;
// the hero keeps its minimum height and every other point goes to the paged region (sized first).
// Too little height shrinks the paged region to nothing before the hero gives anything up.
PhoneFrames phoneFrames(int width, int height, int heroMinHeight);

enum class PhoneFxArrangement { sideBySide, stacked };

// Reverb and delay side by side (top-aligned) when the offered width holds both at their least
// width with the spacing between; otherwise reverb above delay.
PhoneFxArrangement phoneFxArrangement(int offeredWidth);

enum class PhonePanel {
    resonator,
    bufferWaveform,
    particlesControls,
    headsControls,
    reverbTail,
    delay,
    bloomBus,
    autoConfig,
};

// The panels a page holds, top to bottom (on FX the effects pair, reverb first, then the bus).
std::vector<PhonePanel> phonePanels(PhonePage page);

// What the studio layout passes besides its stores, bindings, driver and hero.
struct PhoneHandOver {
    std::vector<PhonePage> pages;
    bool usesFlatExciterPicker = false;
    bool showsDesktopExciterFrontEnd = false;
    bool splitsTallCanvas = false;
};

// The studio layout's compact arrangement: the four studio pages (no SEQ tab), the flat exciter
// picker and the desktop exciter front end, the tall canvas split.
PhoneHandOver studioPhoneHandOver();

} // namespace MirelumeApp
