/*
 * Checks how the start-up mode is chosen, how modes are read and written as text, and which pages
 * a phone shows. An exact stored mode word wins; otherwise the prior flag decides, true giving
 * studio and false giving play. Text matching is case-sensitive throughout, and unknown words or
 * raw numbers are refused, not mapped to a default.
 */
#include "OrvaneKit/OrvaneKit.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace OrvaneKit;

TEST(ModesAndPages, StartupModePrefersTheRememberedChoice) {
    const struct {
        std::optional<std::string_view> stored;
        bool prior;
        OrvaneMode mode;
    } cases[] = {{"studio", false, OrvaneMode::studio},
                 {"play", true, OrvaneMode::play},
                 {"Studio", false, OrvaneMode::play},
                 {"", true, OrvaneMode::studio},
                 {std::nullopt, false, OrvaneMode::play}};
    for (const auto& c : cases) {
        EXPECT_EQ(resolveStartupMode(c.stored, c.prior), c.mode) << c.stored.value_or("(none)");
    }
}

TEST(ModesAndPages, ModeTextCoding) {
    EXPECT_EQ(toJson(OrvaneMode::studio), "studio");
    EXPECT_EQ(*orvaneModeFromJson("play"), OrvaneMode::play);
    EXPECT_FALSE(orvaneModeFromJson("Play").hasValue());
    EXPECT_FALSE(orvaneModeFromJson(1).hasValue());
}

TEST(ModesAndPages, PhonePages) {
    EXPECT_EQ(fromRaw<PhonePage>(4), PhonePage::seq);
    EXPECT_FALSE(fromRaw<PhonePage>(5));
    EXPECT_FALSE(fromRaw<PhonePage>(-1));
    EXPECT_EQ(label(PhonePage::resonator), "ORVANE");
    // The sequencer page is a valid PhonePage but is absent from this list, so the list cannot
    // stand in for all pages.
    const auto pages = iOSStudioPages();
    EXPECT_TRUE(std::ranges::equal(
        pages, std::array{PhonePage::resonator, PhonePage::particles, PhonePage::heads, PhonePage::fx}));
}
