/*
 * Decides what the compact layout shows and where, in whole-number arithmetic. PhonePager holds
 * the only state, the shown page and its build count, and select is the one way to change either.
 * The other functions depend on their arguments alone.
 */
#include "model/PhoneLayoutModel.h"

#include <algorithm>
#include <utility>

namespace MirelumeApp {

PhonePager::PhonePager(std::vector<PhonePage> pages) : pages_(std::move(pages)) {}

std::vector<PhoneTab> PhonePager::tabs() const {
    std::vector<PhoneTab> tabs;
    tabs.reserve(pages_.size());
    for (PhonePage p : pages_) tabs.push_back({p, label(p), p == page_});
    return tabs;
}

bool PhonePager::select(PhonePage page) {
    // The build count rises only past this check, so it stays in step with the true results the
    // caller rebuilds on.
    if (page == page_ || std::find(pages_.begin(), pages_.end(), page) == pages_.end()) return false;
    page_ = page;
    ++pageBuilds_;
    return true;
}

PhoneFrames phoneFrames(int width, int height, int heroMinHeight) {
    using namespace PhoneMetrics;
    // For 390 by 700 with a hero of 300, the inner area is 378 by 688 and the content 578. The
    // paged region gets 272 from y 312 to 584, and the strip starts at 590, one spacing lower.
    const int innerWidth = std::max(0, width - 2 * kInset);
    const int innerHeight = std::max(0, height - 2 * kInset);
    const int content = std::max(0, innerHeight - kStripHeight - kSpacing);
    // Content is already floored at zero, which std::clamp needs because its upper bound must not
    // lie below its lower one.
    const int hero = std::clamp(heroMinHeight, 0, content);
    const int paged = std::max(0, content - hero - kSpacing);
    PhoneFrames f;
    f.hero = {kInset, kInset, innerWidth, hero};
    f.paged = {kInset, f.hero.bottom() + kSpacing, innerWidth, paged};
    f.strip = {kInset, kInset + innerHeight - kStripHeight, innerWidth, kStripHeight};
    return f;
}

PhoneFxArrangement phoneFxArrangement(int offeredWidth) {
    using namespace PhoneMetrics;
    // The threshold is 2 × 300 + 8 = 608: a width of 608 sits side by side, 607 stacks.
    return offeredWidth >= 2 * kFxPanelMinWidth + kFxSpacing ? PhoneFxArrangement::sideBySide
                                                             : PhoneFxArrangement::stacked;
}

std::vector<PhonePanel> phonePanels(PhonePage page) {
    switch (page) {
        case PhonePage::resonator:
            return {PhonePanel::resonator};
        case PhonePage::particles:
            return {PhonePanel::bufferWaveform, PhonePanel::particlesControls};
        case PhonePage::heads:
            return {PhonePanel::headsControls};
        case PhonePage::fx:
            return {PhonePanel::reverbTail, PhonePanel::delay, PhonePanel::bloomBus};
        case PhonePage::seq:
            return {PhonePanel::autoConfig};
    }
    return {};
}

PhoneHandOver studioPhoneHandOver() {
    PhoneHandOver h;
    h.pages.assign(iOSStudioPages.begin(), iOSStudioPages.end());
    h.usesFlatExciterPicker = true;
    h.showsDesktopExciterFrontEnd = true;
    h.splitsTallCanvas = true;
    return h;
}

} // namespace MirelumeApp
