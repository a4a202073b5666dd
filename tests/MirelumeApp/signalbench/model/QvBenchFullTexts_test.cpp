// The full layout's rarely changing texts: the fraction text, the stages' readback lines from the
// patch readback (kit display names, out-of-range modes by number), the microseconds text, the
// audio-format texts, the engine mode names, the header's key and value positions and the timing
// panel's five latched values.
#include "signalbench/model/QvBenchFullTexts.h"
#include "signalbench/model/QvBenchPoll.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

using namespace MirelumeApp;
namespace F = QvBenchFull;

// Builds the complete set of lines and picks the stage's entry by its index, so a single check
// also runs the code for the other stages.
std::string line(const QvBenchReadback& r, QvBenchStage s) { return F::readbackLines(r)[benchIndex(s)]; }

TEST(BenchFullTexts, FractionsAreHundredthsWithoutTheLeadingZero) {
    struct Case {
        float v;
        const char* text;
    };
    // Values are held to 0 ... 1 before rounding, and NaN counts as 0. A result of one whole is
    // the case that keeps its leading digit: 0.995 makes 99.5 hundredths, which rounds up to 1.00.
    for (const Case k :
         {Case{-0.3f, ".00"}, Case{0.004f, ".00"}, Case{0.07f, ".07"}, Case{0.5f, ".50"},
          Case{0.995f, "1.00"}, Case{7, "1.00"}, Case{std::numeric_limits<float>::quiet_NaN(), ".00"}})
        EXPECT_EQ(F::fractionText(k.v), k.text) << k.v;
}

TEST(BenchFullTexts, ReadbackLinesDescribeEachStage) {
    QvBenchReadback modal;
    // The fields a test leaves alone keep their defaults, which is why the next readback shows a
    // structure of .00.
    modal.resonatorModel = 0;
    modal.resonatorStructure = 0.5f;
    EXPECT_EQ(line(modal, QvBenchStage::resA), "MODAL  st .50");

    QvBenchReadback longName;
    longName.resonatorModel = 4; // "Symp Quantized"
    EXPECT_EQ(line(longName, QvBenchStage::resA), "SYMP QUANT  st .00") << "the first 10 characters";
    longName.resonatorModel = 14;
    EXPECT_EQ(line(longName, QvBenchStage::resA), "MODEL 14  st .00");

    struct Delay {
        float mix;
        bool sync;
        const char* text;
    };
    // The delay counts as off when its mix would round to zero hundredths, so 0.0049 is off and
    // 0.005 is on. Sync replaces the time, and the feedback of 1.2 is limited to 1.00.
    for (const Delay k : {Delay{0.3f, false, "t .25 fb 1.00"}, Delay{0.3f, true, "sync fb 1.00"},
                          Delay{0.0049f, false, "off"}, Delay{0.005f, false, "t .25 fb 1.00"}}) {
        QvBenchReadback r;
        r.delayMix = k.mix;
        r.delaySync = k.sync;
        r.delayTime = 0.25f;
        r.delayFeedback = 1.2f;
        EXPECT_EQ(line(r, QvBenchStage::delay), k.text) << k.mix;
    }

    struct Drone {
        std::int64_t mode;
        float level;
        const char* text;
    };
    // The drone needs both a mode other than 0 and a level above zero; either one missing gives
    // the off text. Unknown modes, negative ones included, are still described by number.
    for (const Drone k :
         {Drone{2, 0.3f, "NOTE det +0.3"}, Drone{0, 0.3f, "drone off"}, Drone{2, 0.0f, "drone off"},
          Drone{5, 0.3f, "mode 5 det +0.3"}, Drone{-1, 0.3f, "mode -1 det +0.3"}}) {
        QvBenchReadback r;
        r.parallelMode = k.mode;
        r.droneLevel = k.level;
        r.droneDetune = 0.3f;
        EXPECT_EQ(line(r, QvBenchStage::resB), k.text) << k.mode;
    }

    struct Exciter {
        std::int64_t mode;
        const char* exciter;
        const char* input;
    };
    // The exciter mode decides two lines. Of the modes tried, 6 and 9 turn the input line to FX
    // in, and an unknown mode such as 12 leaves it at instr mode.
    for (const Exciter k :
         {Exciter{2, "pluck", "instr mode"}, Exciter{6, "ext", "FX in"}, Exciter{9, "ext/voice", "FX in"},
          Exciter{8, "s&h", "instr mode"}, Exciter{12, "mode 12", "instr mode"}}) {
        QvBenchReadback r;
        r.exciterMode = k.mode;
        EXPECT_EQ(line(r, QvBenchStage::exciter), k.exciter) << k.mode;
        EXPECT_EQ(line(r, QvBenchStage::input), k.input) << k.mode;
    }

    QvBenchReadback r;
    r.voiceWidth = 0.75f;
    r.cloudDensity = 0.4f;
    r.cloudFeedback = 0.1f;
    r.reverbMix = 0.5f;
    r.reverbSize = 0.6f;
    r.reverbDamping = 0.2f;
    const std::array<std::string, 10> lines = F::readbackLines(r);
    EXPECT_EQ(lines[benchIndex(QvBenchStage::dry)], "width .75");
    EXPECT_EQ(lines[benchIndex(QvBenchStage::cloud)], "dens .40 fb .10");
    EXPECT_EQ(lines[benchIndex(QvBenchStage::reverb)], "sz .60 dmp .20");
    EXPECT_EQ(lines[benchIndex(QvBenchStage::limiter)], "GR n/a");
    EXPECT_EQ(lines[benchIndex(QvBenchStage::output)], "");
    // The reverb has an off text like the delay's: a mix of 0.001 hides size and damping although
    // both are still set.
    r.reverbMix = 0.001f;
    EXPECT_EQ(line(r, QvBenchStage::reverb), "off");
}

TEST(BenchFullTexts, NumbersOfTheHeaderAndTimingPanel) {
    EXPECT_EQ(F::micros(123.5f), "124 \u00B5s");
    // Negative durations stop at zero, while non-finite ones give an empty text rather than a
    // false number.
    EXPECT_EQ(F::micros(-5), "0 \u00B5s");
    EXPECT_EQ(F::micros(std::numeric_limits<float>::quiet_NaN()), "");
    EXPECT_EQ(F::micros(std::numeric_limits<float>::infinity()), "");
    // The cap of 1e9 keeps the text at a bounded length.
    EXPECT_EQ(F::micros(5e12f), "1000000000 \u00B5s") << "capped";

    EXPECT_EQ(F::sampleRateText(48000), "48.0 kHz");
    EXPECT_EQ(F::sampleRateText(44100), "44.1 kHz");
    EXPECT_EQ(F::sampleRateText(96000), "96.0 kHz");
    // A rate or block size of zero means there is no format to show, so the text stays empty.
    EXPECT_EQ(F::sampleRateText(0), "");
    EXPECT_EQ(F::sampleRateText(std::numeric_limits<double>::quiet_NaN()), "");
    EXPECT_EQ(F::blockText(256), "256 smp");
    EXPECT_EQ(F::blockText(0), "");

    EXPECT_EQ(F::engineModeName(0), "GRANULAR");
    EXPECT_EQ(F::engineModeName(1), "LOOP");
    EXPECT_EQ(F::engineModeName(2), "STRETCH");
    EXPECT_EQ(F::engineModeName(3), "SPECTRAL");
    EXPECT_EQ(F::engineModeName(4), "MODE 4");
    // The bench's label formatters write U+2212 for a minus sign; this fallback does not.
    EXPECT_EQ(F::engineModeName(-1), "MODE -1") << "an ASCII hyphen";
}

TEST(BenchFullTexts, HeaderItemsSitAtTheirColumns) {
    // The distance from key to value is 6 plus a multiple of 5.4, for example 747.4 - 692.8 = 54.6
    // = 6 + 9 * 5.4, so the columns shift when these widths change.
    const double keys[] = {400, 486.8, 583.8, 692.8, 805.4, 883.8, 974.2};
    const double values[] = {416.8, 519.8, 616.8, 747.4, 843.8, 922.2, 1001.8};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_NEAR(F::headerX()[i].key, keys[i], 1e-9) << F::headerItems[i].key;
        EXPECT_NEAR(F::headerX()[i].value, values[i], 1e-9) << F::headerItems[i].key;
    }
}

TEST(BenchFullTexts, SystemValuesNeedBlockTimings) {
    auto poll = std::make_unique<QvBenchPoll>(nullptr, nullptr, nullptr, QvBenchModSource{},
                                              QvBenchPluginSource{}, QvBenchTelemetrySource{});
    // The vector starts with the wrong size and old content, so the function has to resize it and
    // overwrite what was there.
    std::vector<std::string> values{"stale"};
    F::fillSystemValues(*poll, values);
    EXPECT_EQ(values, std::vector<std::string>(5)) << "no timing: five empty values";

    // Timing values need recorded costs as well as a budget. The texts round to whole
    // microseconds, 899.5 to 900, and the load to one decimal, 67.46 to 67.5.
    poll->costCount = 10;
    poll->budgetMicros = 1333.33f;
    poll->latch.costP50 = 300.4f;
    poll->latch.costP99 = 899.5f;
    poll->latch.cpuPercent = 67.46f;
    poll->overBudget = 3;
    F::fillSystemValues(*poll, values);
    EXPECT_EQ(values,
              (std::vector<std::string>{"300 \u00B5s", "900 \u00B5s", "1333 \u00B5s", "67.5 %", "3"}));

    // The ten costs are still there, so this shows that a missing budget alone clears the five
    // values again.
    poll->budgetMicros = 0;
    F::fillSystemValues(*poll, values);
    EXPECT_EQ(values, std::vector<std::string>(5)) << "no budget: no timing";
}

} // namespace
