// The full layout's design frame for canvases from 5 x 3 to 2560 x 766, the panel cards and the
// areas derived from them, the signal-flow cards and their meter scale.
#include "signalbench/model/QvBenchFullChainGeometry.h"
#include "signalbench/model/QvBenchFullLayout.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace MirelumeApp;
using Layout = QvBenchFullLayout;
namespace Chain = QvBenchFullChainGeometry;

// The design measures 1280 x 760 and the top 6 units stay free. The scale is the smaller of width
// / 1280 and (height - 6) / 760, and leftover space is split evenly on both sides. At 900 x 560
// the width decides: 0.703125 leaves 554 - 534.375 = 19.625 units of height, so oy is 6 + 9.8125 =
// 15.8125.
TEST(BenchFullLayout, TheDesignIsFittedBelowTheTopBandAndCentred) {
    struct Case {
        double w, h, scale, ox, oy;
    };
    // The last canvas is lower than the top band. The usable height is then held at 1 and the
    // scale at 0.01, so the 12.8 x 7.6 design overhangs: ox = (5 - 12.8) / 2 = -3.9 and oy = 6 +
    // (1 - 7.6) / 2 = 2.7.
    const Case cases[] = {
        {1280, 766, 1, 0, 6},
        {2560, 766, 1, 640, 6},
        {900, 560, 0.703125, 0, 15.8125},
        {1920, 1080, 1074.0 / 760, (1920 - 1280 * 1074.0 / 760) / 2, 6},
        {5, 3, 0.01, -3.9, 2.7},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.w << " x " << k.h);
        const Layout::Frame f = Layout::Frame::fit(k.w, k.h);
        EXPECT_NEAR(f.scale, k.scale, 1e-9);
        EXPECT_NEAR(f.ox, k.ox, 1e-9);
        EXPECT_NEAR(f.oy, k.oy, 1e-9);
    }
    // The table row above uses the same formula as the expectation; these written-out decimals
    // check the result independently of it.
    const Layout::Frame hd = Layout::Frame::fit(1920, 1080);
    EXPECT_NEAR(hd.scale, 1.4131579, 1e-7);
    EXPECT_NEAR(hd.ox, 55.58, 0.005);
}

TEST(BenchFullLayout, PanelsCarryTheirTitlesAndSubtitles) {
    struct Case {
        Layout::Panel panel;
        QvBenchRect rect;
        const char* title;
        const char* subtitle;
    };
    // The cards keep 12 units from the left and right edges of the 1280 design and 8 units between
    // neighbours, for example 12 + 560 + 8 = 580. The system card is the exception: it overlaps
    // the particles and spectrum cards.
    const Case cases[] = {
        {Layout::Panel::signalFlow,
         {12, 34, 1256, 236},
         "SIGNAL FLOW",
         "peak / rms \u00B7 dBFS   |   select a source below to inspect"},
        {Layout::Panel::modulation,
         {12, 278, 560, 286},
         "MODULATION",
         "source \u2192 destinations \u00B7 select to inspect"},
        {Layout::Panel::particles, {580, 278, 688, 286}, "PARTICLES", ""},
        {Layout::Panel::notes, {12, 572, 600, 152}, "NOTES & TIME", "MIDI in \u00B7 AUTO \u00B7 voices"},
        {Layout::Panel::spectrum, {620, 572, 648, 152}, "SPECTRUM & STEREO", "output analysis"},
        {Layout::Panel::system, {1016, 524, 252, 226}, "SYSTEM", "audio timing"},
    };
    for (const Case& k : cases) {
        const Layout::PanelCard& card = Layout::panel(k.panel);
        EXPECT_EQ(card.rect, k.rect) << k.title;
        EXPECT_EQ(card.title, k.title);
        EXPECT_EQ(card.subtitle, k.subtitle);
    }
}

// Moving or resizing a panel shifts these areas too. The lane width is the modulation card less 10
// on both sides, 560 - 20 = 540, and the tape ends 10 inside the particles card, 620 + 638 = 1268
// - 10.
TEST(BenchFullLayout, DerivedAreasFollowFromThePanels) {
    EXPECT_EQ(Layout::laneW(), 540);
    EXPECT_EQ(Layout::tape(), (QvBenchRect{620, 304, 638, 62}));
    EXPECT_EQ(Layout::field(), (QvBenchRect{620, 398, 638, 90}));
    EXPECT_EQ(Layout::roll(), (QvBenchRect{22, 596, 360, 82}));
    // The voice column starts 10 after the roll, 22 + 360 + 10 = 392, and its 210 units end at
    // 602, 10 short of the notes card's right edge.
    EXPECT_EQ(Layout::voiceX(), 392);
    EXPECT_EQ(Layout::voiceW(), 210);
    EXPECT_EQ(Layout::lowerTop(), 694);
    EXPECT_EQ(Layout::midiLog(), (QvBenchRect{22, 694, 360, 24}));
    EXPECT_EQ(Layout::autoLeds(), (QvBenchRect{392, 704, 210, 22}));
    EXPECT_EQ(Layout::bands(), (QvBenchRect{632, 598, 420, 70}));
    EXPECT_EQ(Layout::gonio(), (QvBenchRect{1104, 598, 150, 78}));
    EXPECT_EQ(Layout::histogram(), (QvBenchRect{1026, 550, 232, 66}));
    EXPECT_EQ(&Layout::tape(), &Layout::tape()) << "computed once and kept";
    EXPECT_EQ(Layout::groupNames[0], "INPUT");
    EXPECT_EQ(Layout::groupNames[4], "OUTPUT");
}

TEST(BenchFullLayout, StageCardsSitInTheirSectionBoxes) {
    struct Case {
        QvBenchStage stage;
        QvBenchRect card;
    };
    // Columns lie 250 apart from x 30, and the two rows start at y 83 and 155, which leaves 8
    // units between cards 64 high. Stages such as resB and cloud use the lower row.
    const Case cases[] = {
        {QvBenchStage::input, {30, 83, 212, 64}},     {QvBenchStage::exciter, {30, 155, 212, 64}},
        {QvBenchStage::resB, {280, 155, 212, 64}},    {QvBenchStage::cloud, {530, 155, 212, 64}},
        {QvBenchStage::delay, {780, 83, 212, 64}},    {QvBenchStage::limiter, {1030, 83, 212, 64}},
        {QvBenchStage::output, {1030, 155, 212, 64}},
    };
    for (const Case& k : cases) EXPECT_EQ(Chain::card(k.stage), k.card) << static_cast<int>(k.stage);
    // Section boxes count from 0, so 4 is the rightmost. Its cards are inset by 8: 1022 + 8 = 1030
    // and 228 - 16 = 212.
    EXPECT_EQ(Chain::sectionBox(4), (QvBenchRect{1022, 60, 228, 174}));
    EXPECT_EQ(Chain::sparkWell(QvBenchStage::output), (QvBenchRect{1037, 177, 67, 26}));
    EXPECT_EQ(Chain::meterWell(QvBenchStage::input), (QvBenchRect{113, 100, 19, 35}));
    // The meter well sits 17 below its card's top and is 35 high, so it moves with the card's row:
    // 155 + 17 + 35 = 207.
    EXPECT_EQ(Chain::meterWell(QvBenchStage::exciter).maxY(), 207);
}

TEST(BenchFullLayout, TheCardMeterRunsFromMinus60To0Decibels) {
    const QvBenchRect well = Chain::meterWell(QvBenchStage::input); // y 100 ... 135
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float db;
        double y;
    };
    // Sixty decibels span the 35 units of the well, so -24 dB lies at 100 + 24 / 60 * 35 = 114.
    // Levels outside the scale stop at its ends, infinities included, and NaN goes to the bottom
    // as silence does.
    for (const Case k :
         {Case{0, 100}, Case{-24, 114}, Case{-48, 128}, Case{-60, 135}, Case{-80, 135}, Case{6, 100},
          Case{inf, 100}, Case{-inf, 135}, Case{std::numeric_limits<float>::quiet_NaN(), 135}})
        EXPECT_NEAR(Chain::cardDbY(k.db, well), k.y, 1e-5) << k.db;
}

} // namespace
