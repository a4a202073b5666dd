// The bench's self-measurement on fake clocks with a recording sink: the report line once a second
// (its fields, the percentiles and the region list of the frame that triggers it), the fresh start
// after it, nothing while no frames come, the region timer, and the environment's switch.
#include "signalbench/model/QvBenchDiag.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace MirelumeApp;
using R = QvBenchDiagRegion;

// The test moves time by assigning to host and media, because the two clock callbacks hand those
// members to the bench when it asks. Completed report lines collect in lines, and the two read
// counters show whether a clock was consulted at all. Work goes in through addRegionTicks, the
// count methods and record; a report can come out during record.
class BenchDiag : public ::testing::Test {
protected:
    // The callbacks capture this, so the returned object must not be used after the fixture is
    // gone.
    std::unique_ptr<QvBenchDiag> make(bool enabled = true) {
        QvBenchDiagSetup setup;
        setup.enabled = enabled;
        setup.hostTime = [this] {
            ++hostReads;
            return host;
        };
        // A thousand host ticks make one microsecond, so the tick arguments in these tests read as
        // thousandths of the microseconds printed.
        setup.microsecondsPerTick = 0.001;
        setup.mediaTime = [this] {
            ++mediaReads;
            return media;
        };
        // The start equals the initial media time, so the first window runs from 100.0 to 101.0
        // and t is printed relative to 100.0.
        setup.diagStart = 100.0;
        setup.sink = [this](const std::string& line) { lines.push_back(line); };
        return std::make_unique<QvBenchDiag>(setup);
    }

    std::uint64_t host = 0;
    double media = 100.0;
    int hostReads = 0;
    int mediaReads = 0;
    std::vector<std::string> lines;
};

TEST_F(BenchDiag, SixtyCompactFramesMakeOneLineThenTheCountersStartAgain) {
    auto diag = make();
    for (int f = 1; f <= 60; ++f) {
        // These ticks belong to the frame that the next record closes. If they carried over, the
        // chain percentiles would grow as running sums instead of giving 30 and 60.
        diag->addRegionTicks(R::chain, 1000 * f); // 1 µs per frame number
        // 400 ticks are 0.4 µs, which the report prints as 0.
        diag->addRegionTicks(R::tooltip, 400);
        diag->addRegionTicks(R::header, 7000); // a region the compact layout does not list
        if (f == 10) {
            diag->countChromeRender();
            diag->countTextHit();
            diag->countTextHit();
            diag->countTextMiss();
        }
        // The frames before the last are held a millisecond short, and the 60th lands exactly on
        // 101.0, so one full second must be enough to close the window.
        media = 100.0 + f / 60.0 - (f == 60 ? 0.0 : 0.001);
        diag->record(2000 * f, 10'000 + 1000 * f, false, 1280.5, 766.4);
        if (f < 60) {
            ASSERT_TRUE(lines.empty()) << f;
        }
    }
    ASSERT_EQ(lines.size(), 1u);
    // With 60 sorted values the p50 is the 30th and the p99 the 60th. Ticks of 2f µs give 60 and
    // 120, draws of 10 + f µs give 40 and 70, and the total p99 is 120 + 70 = 190. The size is
    // rounded, 1280.5 to 1281 and 766.4 to 766.
    EXPECT_EQ(lines[0],
              "QVBENCHDIAG t=1.00s mode=compact size=1281x766 frames=60 tick_p50_us=60 tick_p99_us=120 "
              "draw_p50_us=40 draw_p99_us=70 total_p99_us=190 chrome_renders=1 txt_hits=2 txt_misses=1"
              " r_chain_p50=30 r_chain_p99=60 r_timeline_p50=0 r_timeline_p99=0 r_mod_p50=0 r_mod_p99=0"
              " r_right_p50=0 r_right_p99=0 r_spectrum_p50=0 r_spectrum_p99=0 r_gonio_p50=0"
              " r_gonio_p99=0 r_footer_p50=0 r_footer_p99=0 r_tooltip_p50=0 r_tooltip_p99=0");
    EXPECT_EQ(diag->frames, 0);
    EXPECT_EQ(diag->count, 0);
    EXPECT_EQ(diag->head, 0);
    EXPECT_EQ(diag->chromeRenders, 0);
    EXPECT_EQ(diag->textHits, 0);
    EXPECT_EQ(diag->textMisses, 0);

    // The next window holds only its own frames: one frame, both percentiles its value.
    media = 101.5;
    // This frame is half a second into the window that opened at 101.0, so it is stored without a
    // line; the one at 102.0 closes the window. Of the two tick values 3 and 5, the p50 takes the
    // smaller and the p99 the larger.
    diag->record(3000, 4000, false, 640, 480);
    media = 102.0;
    diag->record(5000, 6000, false, 640, 480);
    ASSERT_EQ(lines.size(), 2u);
    // Searching backwards from position 0 can match at the very start alone, so a result of 0
    // means the line begins with this text.
    EXPECT_EQ(
        lines[1].rfind("QVBENCHDIAG t=2.00s mode=compact size=640x480 frames=2 tick_p50_us=3 tick_p99_us=5 "
                       "draw_p50_us=4 draw_p99_us=6 total_p99_us=11 chrome_renders=0 txt_hits=0 txt_misses=0",
                       0),
        0u)
        << lines[1];
}

TEST_F(BenchDiag, AFullFrameAfterCompactFramesPrintsTheFullListWithTheirZeros) {
    auto diag = make();
    for (int f = 0; f < 3; ++f) {
        diag->addRegionTicks(R::chain, 9000);
        // Media time still stands at 100.0, so these three frames gather in the open window, and
        // regions they did not time count as 0 for them.
        diag->record(1000, 1000, false, 900, 560);
    }
    diag->addRegionTicks(R::header, 8000);
    diag->addRegionTicks(R::chain, 4000);
    diag->addRegionTicks(R::system, 2000);
    media = 101.0;
    // The mode and size come from this closing frame, while the percentiles cover the whole
    // window. Chain sorts to 4, 9, 9, 9, giving 9 and 9; header sorts to 0, 0, 0, 8, giving 0 and
    // 8.
    diag->record(1000, 1000, true, 1280, 760);
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines[0];
    EXPECT_NE(line.find(" mode=full size=1280x760 frames=4 "), std::string::npos) << line;
    // Four frames: the p50 is the 2nd smallest, the p99 the largest.
    EXPECT_NE(
        line.find(" chrome_renders=0 txt_hits=0 txt_misses=0 r_header_p50=0 r_header_p99=8 r_chain_p50=9 "
                  "r_chain_p99=9 r_mod_p50=0 r_mod_p99=0 r_particles_p50=0 r_particles_p99=0 r_notes_p50=0 "
                  "r_notes_p99=0 r_spectrum_p50=0 r_spectrum_p99=0 r_gonio_p50=0 r_gonio_p99=0 "
                  "r_system_p50=0 r_system_p99=2 r_tooltip_p50=0 r_tooltip_p99=0"),
        std::string::npos)
        << line;
    // The region list follows the closing frame's mode, so compact regions missing from the full
    // list are left out even after compact frames.
    EXPECT_EQ(line.find("timeline"), std::string::npos);
}

TEST_F(BenchDiag, NoFramesNoLineHoweverLong) {
    auto diag = make();
    // Moving the clock prints nothing by itself, since a report needs a call to record. The long
    // gap then yields one line, not one for each second missed.
    media = 10'000.0;
    EXPECT_TRUE(lines.empty());
    diag->countTextHit();
    diag->record(1, 1, false, 10, 10);
    ASSERT_EQ(lines.size(), 1u) << "the first frame after a pause closes the window";
    EXPECT_NE(lines[0].find(" frames=1 "), std::string::npos);
    EXPECT_NE(lines[0].find(" txt_hits=1 "), std::string::npos);
}

TEST_F(BenchDiag, SwitchedOffItReadsNoClockAndPrintsNothing) {
    auto diag = make(false);
    for (int f = 0; f < 200; ++f) {
        media += 0.1;
        // The timer is destroyed at the end of the loop body, after record, so both its start and
        // its stop are exercised 200 times while media time passes 20 seconds.
        QvBenchRegionTimer timer(diag.get(), R::chain);
        diag->record(10, 10, false, 100, 100);
    }
    { QvBenchRegionTimer none(nullptr, R::chain); }
    EXPECT_EQ(hostReads, 0);
    EXPECT_EQ(mediaReads, 0);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(diag->frames, 0);
}

TEST_F(BenchDiag, TheRegionTimerAddsWhatItsStretchesTook) {
    auto diag = make();
    {
        host = 1'000;
        // The constructor and the destructor each read the host clock once, so the braces set the
        // measured stretch: 4500 - 1000 = 3500 ticks here and 5000 - 4500 = 500 in the next block.
        QvBenchRegionTimer timer(diag.get(), R::gonio);
        host = 4'500;
    }
    {
        QvBenchRegionTimer timer(diag.get(), R::gonio);
        host = 5'000;
    }
    // The stretches add up because no record lies between them to take the region's ticks.
    EXPECT_EQ(diag->regionTicks[static_cast<std::size_t>(R::gonio)], 4'000u);
    EXPECT_EQ(hostReads, 4);
}

TEST(BenchDiagSwitch, OnlyExactlyOneSwitchesItOn) {
    struct Case {
        std::optional<std::string> value;
        bool on;
    };
    for (const Case& c : std::vector<Case>{{"1", true},
                                           {"0", false},
                                           {"01", false},
                                           {"true", false},
                                           {"", false},
                                           {" 1", false},
                                           {std::nullopt, false}}) {
        // An unrelated variable set to 1 must not switch the bench on, and an absent value leaves
        // the key out of the map altogether.
        QvEnvironment env{{"OTHER", "1"}};
        if (c.value) env["QV_BENCH_DIAG"] = *c.value;
        EXPECT_EQ(QvBenchDiag::enabledIn(env), c.on) << (c.value ? *c.value : "absent");
    }
}

TEST(BenchDiagRegions, CasesNamesAndLists) {
    EXPECT_EQ(OrvaneKit::allCases<R>().size(), 12u);
    // The raw value also indexes regionTicks, so converting there and back has to return the same
    // case.
    for (R r : OrvaneKit::allCases<R>()) EXPECT_EQ(OrvaneKit::fromRaw<R>(OrvaneKit::rawValue(r)), r);
    EXPECT_FALSE(OrvaneKit::fromRaw<R>(12).has_value());
    EXPECT_FALSE(OrvaneKit::fromRaw<R>(-1).has_value());
    EXPECT_EQ(caseName(R::particles), "particles");
    EXPECT_EQ(OrvaneKit::rawValue(R::system), 10);
    // The lists share chain, mod, spectrum, gonio and tooltip: 9 + 8 - 5 = 12, so between them
    // they cover the twelve cases.
    EXPECT_EQ(kBenchDiagFullRegions.size(), 9u);
    EXPECT_EQ(kBenchDiagCompactRegions.size(), 8u);
}

} // namespace
