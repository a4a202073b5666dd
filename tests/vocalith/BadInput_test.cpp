// Values no caller should send: sample rates outside the voice's range are refused at creation,
// and absurd (finite) source settings are held to what the voice is built for, so the voice
// sings normally again once it is given usual values.
#include "VocalithVoice.h"
#include "vocalith.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// RMS of the next `seconds` of output in 64-frame blocks; every sample must be finite.
double sing(VocalithVoice v, double seconds) {
    std::vector<float> block(64);
    double sum = 0.0;
    const int blocks = static_cast<int>(seconds * 48000.0 / 64.0);
    for (int b = 0; b < blocks; ++b) {
        vocalith_render(v, block.data(), 64);
        for (float x : block) {
            EXPECT_TRUE(std::isfinite(x));
            sum += double(x) * x;
        }
    }
    return std::sqrt(sum / (blocks * 64.0));
}

TEST(BadInput, RatesOutsideTheSupportedRangeAreRefused) {
    for (double rate : {kInf, -kInf, kNaN, 0.0, -48000.0, 7999.0, 768001.0, 1e9}) {
        VocalithVoice v = vocalith_create(rate, 0.5, 0.0);
        EXPECT_EQ(v, nullptr) << rate;
        vocalith_destroy(v);
        EXPECT_EQ(vocalith_create_with_words("la la", rate, 0.0, 0.0), nullptr) << rate;
    }
    for (double rate : {VOCALITH_MIN_SAMPLE_RATE, 44100.0, VOCALITH_MAX_SAMPLE_RATE}) {
        VocalithVoice v = vocalith_create(rate, 0.5, 0.0);
        ASSERT_NE(v, nullptr) << rate;
        std::vector<float> out(512);
        vocalith_set_gate(v, 1.0);
        vocalith_syllable_on(v, 0);
        vocalith_render(v, out.data(), 512);
        for (float x : out) ASSERT_TRUE(std::isfinite(x));
        vocalith_destroy(v);
    }
}

// One absurd value of a source setting, then the usual one again: within a second the voice
// sounds like a voice that never had it.
TEST(BadInput, AVoiceRecoversFromAnyFiniteSourceSetting) {
    using Set = void (*)(VocalithVoice, double);
    const Set pressure = vocalith_set_pressure;
    const Set breathiness = [](VocalithVoice v, double b) { vocalith_set_tone(v, b, 0.5, 0.0); };
    const struct {
        const char* name;
        Set set;
        double absurd, usual;
    } cases[] = {{"pressure", pressure, 1e110, 8.0},
                 {"pressure", pressure, -1e110, 8.0},
                 {"pressure", pressure, 4096.0, 8.0},
                 {"breathiness", breathiness, 1e110, 0.15},
                 {"breathiness", breathiness, -1e300, 0.15}};

    VocalithVoice reference = vocalith_create(48000.0, 0.0, 0.0);
    ASSERT_NE(reference, nullptr);
    vocalith_set_gate(reference, 1.0);
    vocalith_syllable_on(reference, 0);
    sing(reference, 2.0);
    const double usual_level = sing(reference, 0.5);
    vocalith_destroy(reference);
    ASSERT_GT(usual_level, 0.01);

    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << " " << c.absurd);
        VocalithVoice v = vocalith_create(48000.0, 0.0, 0.0);
        ASSERT_NE(v, nullptr);
        vocalith_set_gate(v, 1.0);
        vocalith_syllable_on(v, 0);
        sing(v, 0.5);
        c.set(v, c.absurd);
        sing(v, 0.5);
        c.set(v, c.usual);
        sing(v, 1.0);
        const double level = sing(v, 0.5);
        EXPECT_GT(level, 0.5 * usual_level);
        EXPECT_LT(level, 2.0 * usual_level);
        VocalithTelemetry t{};
        vocalith_telemetry(v, &t);
        EXPECT_TRUE(std::isfinite(t.output_level));
        vocalith_destroy(v);
    }
}

TEST(BadInput, PressureAndBreathinessAreHeldToTheirPhysicalRange) {
    VocalithVoice v = vocalith_create(48000.0, 0.0, 0.0);
    ASSERT_NE(v, nullptr);
    const auto& source = v->engine.voice().source();
    vocalith_set_pressure(v, 1e110);
    EXPECT_EQ(source.pressure, VOCALITH_MAX_PRESSURE_CMH2O);
    vocalith_set_pressure(v, -3.0);
    EXPECT_EQ(source.pressure, 0.0);
    vocalith_set_pressure(v, 6.5);
    EXPECT_EQ(source.pressure, 6.5);
    vocalith_set_pressure(v, kNaN);
    EXPECT_EQ(source.pressure, 6.5);
    vocalith_set_tone(v, 40.0, 0.5, 0.0);
    EXPECT_EQ(source.breathiness, 1.0);
    vocalith_set_tone(v, -1.0, 0.5, 0.0);
    EXPECT_EQ(source.breathiness, 0.0);
    vocalith_destroy(v);
}

} // namespace
