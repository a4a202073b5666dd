// The bloom's held level on its way into a resonator voice: its changes strike, what lies below the
// voice's strings and a level held still do not pass, and silence stays exactly silent.
#include "BloomFeed.h"
#include "EngineTestRate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;

Orvane::BloomFeed PreparedFeed() {
    Orvane::BloomSideChain chain;
    chain.Prepare(kRate);
    Orvane::BloomFeed feed;
    feed.Prepare(chain);
    return feed;
}

// `seconds` of a level that changes every cell, through the feed.
template <typename Level> std::vector<float> Feed(Orvane::BloomFeed& feed, double seconds, Level level) {
    std::vector<float> out(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t at = 0; at + kCell <= out.size(); at += kCell)
        feed.Fill(level(static_cast<double>(at) / kRate), 0.85f, &out[at], kCell);
    return out;
}

TEST(BloomFeed, AStepStrikesAsAnEdgeAndTheHeldLevelDoesNotPass) {
    Orvane::BloomFeed feed = PreparedFeed();
    const std::vector<float> out = Feed(feed, 1.0, [](double) { return 0.5f; });
    EXPECT_GT(out[0], 0.4f) << "the edge passes at once";
    double area = 0.0, late = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        area += out[i];
        if (i >= out.size() / 5) late = std::max(late, static_cast<double>(std::fabs(out[i])));
    }
    EXPECT_LT(late, 1e-6) << "nothing of the held level is left after 0.2 s";
    EXPECT_LT(std::fabs(area / kRate), 1e-6) << "the strike carries no net offset";
}

TEST(BloomFeed, PassesTheBandTheVoicesStringsRingInAndKeepsOutWhatLiesBelow) {
    // A level moving as a sine, changing every sample (cells of one frame), against its gain, for a
    // voice playing a pitch: the corner sits at its lowest string, an octave down, and never below
    // the side chain's 40 Hz.
    const float nan = std::nanf("");
    struct Case {
        float pitch;
        double hz, minDb, maxDb;
    } const cases[] = {
        {36.0f, 2.0, -200.0, -50.0},  {36.0f, 10.0, -200.0, -20.0}, {36.0f, 400.0, -1.0, 1.0},
        {60.0f, 40.0, -200.0, -18.0}, {60.0f, 1000.0, -1.0, 1.0},   {96.0f, 250.0, -200.0, -20.0},
        {96.0f, 8000.0, -1.0, 1.0},   {nan, 10.0, -200.0, -20.0},   {nan, 400.0, -1.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pitch << " at " << c.hz << " Hz");
        Orvane::BloomFeed feed = PreparedFeed();
        feed.Follow(c.pitch);
        const std::size_t frames = static_cast<std::size_t>(2.0 * kRate);
        double peak = 0.0;
        for (std::size_t i = 0; i < frames; ++i) {
            float y = 0.0f;
            feed.Fill(static_cast<float>(0.5 * std::sin(2.0 * kPi * c.hz * static_cast<double>(i) / kRate)),
                      0.85f, &y, 1);
            if (i >= frames / 2) peak = std::max(peak, static_cast<double>(std::fabs(y)));
        }
        const double db = 20.0 * std::log10(std::max(peak, 1e-12) / 0.5);
        EXPECT_GE(db, c.minDb);
        EXPECT_LE(db, c.maxDb);
    }
}

TEST(BloomFeed, StaysWithinTheLimitAndReturnsToExactSilence) {
    Orvane::BloomFeed feed = PreparedFeed();
    // A full swing from one end of the level's range to the other overshoots the range.
    std::vector<float> out = Feed(feed, 0.5, [](double t) { return t < 0.25 ? -0.85f : 0.85f; });
    for (float y : out) ASSERT_LE(std::fabs(y), 0.85f);
    // Back at +0: once the strike has died away the feed hands on +0 itself.
    out = Feed(feed, 0.5, [](double) { return 0.0f; });
    for (std::size_t i = out.size() / 2; i < out.size(); ++i) {
        ASSERT_EQ(out[i], 0.0f) << i;
        ASSERT_FALSE(std::signbit(out[i])) << i;
    }
    // A fresh feed at rest fed +0 gives +0 from the start.
    Orvane::BloomFeed rest = PreparedFeed();
    out = Feed(rest, 0.01, [](double) { return 0.0f; });
    for (float y : out) ASSERT_FALSE(std::signbit(y) || y != 0.0f);
}

} // namespace
