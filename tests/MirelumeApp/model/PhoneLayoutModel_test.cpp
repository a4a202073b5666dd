// The compact paged layout's rules: the tab row and the shown page, the frames for a size, the FX
// page's two arrangements, what each page holds and what the studio layout hands over.
#include "model/PhoneLayoutModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace MirelumeApp;

namespace {

// Writes the tab row as one string, labels parted by spaces and a star after the current one, as
// in "ORVANE* HEADS". An empty row gives an empty string.
std::string tabText(const PhonePager& pager) {
    std::string text;
    for (const PhoneTab& t : pager.tabs()) {
        if (!text.empty()) text += ' ';
        text += std::string(t.label) + (t.current ? "*" : "");
    }
    return text;
}

} // namespace

TEST(PhonePager, TabsFollowTheOfferedPagesAndMarkOnlyTheShownOne) {
    struct Case {
        std::vector<PhonePage> pages;
        std::string tabs;
    };
    // The row keeps the order it is given and does not add the shown page. With HEADS and SEQ the
    // pager still shows ORVANE, which has no tab there, so no star appears.
    const std::vector<Case> cases{
        {{iOSStudioPages.begin(), iOSStudioPages.end()}, "ORVANE* PARTICLES HEADS FX"},
        {{}, ""},
        {{PhonePage::heads, PhonePage::seq}, "HEADS SEQ"},
        {{PhonePage::fx, PhonePage::resonator}, "FX ORVANE*"},
    };
    for (const Case& c : cases) {
        const PhonePager pager(c.pages);
        EXPECT_EQ(pager.page(), PhonePage::resonator) << "the first page shown is ORVANE";
        EXPECT_EQ(tabText(pager), c.tabs);
    }
}

// The count starts at 1 for the page built at creation. Three accepted selections bring it to 4;
// choosing the current page or one that is not offered returns false and leaves it alone.
TEST(PhonePager, OnlyAChangeOfPageRebuildsThePage) {
    PhonePager pager({iOSStudioPages.begin(), iOSStudioPages.end()});
    EXPECT_EQ(pager.pageBuilds(), 1u);
    EXPECT_FALSE(pager.select(PhonePage::resonator)) << "the current tab";
    EXPECT_TRUE(pager.select(PhonePage::particles));
    EXPECT_TRUE(pager.select(PhonePage::heads));
    EXPECT_TRUE(pager.select(PhonePage::particles)) << "back again builds afresh";
    EXPECT_EQ(pager.pageBuilds(), 4u);
    EXPECT_FALSE(pager.select(PhonePage::seq)) << "no SEQ tab is offered";
    EXPECT_EQ(pager.page(), PhonePage::particles);
    EXPECT_EQ(tabText(pager), "ORVANE PARTICLES* HEADS FX");

    PhonePager none({});
    EXPECT_FALSE(none.select(PhonePage::fx));
    EXPECT_EQ(none.page(), PhonePage::resonator) << "still shown below the empty tab row";
}

TEST(PhoneFrames, StripKeepsItsHeightAndThePagedRegionTakesEveryExtraPoint) {
    // With a margin of 6 on each side the width is 999 - 12 = 987. The strip starts at 760 - 6 -
    // 104 = 650, the hero ends at 246, and the paged region fills 252 to 644, with gaps of 6 above
    // and below it.
    const PhoneFrames f = phoneFrames(999, 760, 240);
    EXPECT_EQ(f.strip, (PhoneRect{6, 650, 987, 104}));
    EXPECT_EQ(f.hero, (PhoneRect{6, 6, 987, 240}));
    EXPECT_EQ(f.paged, (PhoneRect{6, 252, 987, 392}));
    EXPECT_EQ(f.paged.bottom(), 644);

    // The window is 900 - 760 = 140 points taller, and all of them go to the paged region.
    const PhoneFrames taller = phoneFrames(700, 900, 240);
    EXPECT_EQ(taller.strip.height, 104);
    EXPECT_EQ(taller.strip.bottom(), 894);
    EXPECT_EQ(taller.hero.height, 240);
    EXPECT_EQ(taller.paged.height, f.paged.height + 140);
    EXPECT_EQ(taller.paged.bottom() + 6, taller.strip.y);
}

TEST(PhoneFrames, TooLittleHeightEmptiesThePagedRegionBeforeTheHeroShrinks) {
    struct Case {
        int height;
        int hero;
        int paged;
    };
    // Content height is height − 12 − 104 − 6.
    for (const Case c :
         {Case{362, 240, 0}, Case{368, 240, 0}, Case{369, 240, 1}, Case{300, 178, 0}, Case{50, 0, 0}}) {
        // Height 368 leaves 246 for content, which the hero's 240 and the gap of 6 use up; 369
        // gives the paged region its first point. At 300 only 178 are left, so the hero shrinks.
        // At 50 the content height is negative and the hero stops at 0, while the strip stays at
        // 104.
        const PhoneFrames f = phoneFrames(400, c.height, 240);
        EXPECT_EQ(f.hero.height, c.hero) << c.height;
        EXPECT_EQ(f.paged.height, c.paged) << c.height;
        EXPECT_EQ(f.strip.height, 104) << c.height;
    }
}

TEST(PhoneFx, SideBySideFromTwoLeastWidthsAndTheSpacing) {
    // The limit is inclusive: 607 still stacks and 608 is the first width for two columns. 987 is
    // the region width worked out above for a window of 999.
    EXPECT_EQ(phoneFxArrangement(0), PhoneFxArrangement::stacked);
    EXPECT_EQ(phoneFxArrangement(607), PhoneFxArrangement::stacked);
    EXPECT_EQ(phoneFxArrangement(608), PhoneFxArrangement::sideBySide);
    EXPECT_EQ(phoneFxArrangement(987), PhoneFxArrangement::sideBySide);
}

TEST(PhonePanels, EachPageHoldsItsPanelsInOrder) {
    using P = PhonePanel;
    // Comparing vectors fixes the order of the panels as well as the set.
    EXPECT_EQ(phonePanels(PhonePage::resonator), (std::vector<P>{P::resonator}));
    EXPECT_EQ(phonePanels(PhonePage::particles), (std::vector<P>{P::bufferWaveform, P::particlesControls}));
    EXPECT_EQ(phonePanels(PhonePage::heads), (std::vector<P>{P::headsControls}));
    EXPECT_EQ(phonePanels(PhonePage::fx), (std::vector<P>{P::reverbTail, P::delay, P::bloomBus}));
    EXPECT_EQ(phonePanels(PhonePage::seq), (std::vector<P>{P::autoConfig}));
}

TEST(PhoneHandOver, StudioOffersFourPagesAndTheDesktopExciterFlags) {
    // SEQ is not handed over although phonePanels has a panel for it, so a pager made from these
    // pages refuses to select it.
    const PhoneHandOver h = studioPhoneHandOver();
    EXPECT_EQ(h.pages, (std::vector<PhonePage>{PhonePage::resonator, PhonePage::particles, PhonePage::heads,
                                               PhonePage::fx}));
    EXPECT_TRUE(h.usesFlatExciterPicker);
    EXPECT_TRUE(h.showsDesktopExciterFrontEnd);
    EXPECT_TRUE(h.splitsTallCanvas);
}
