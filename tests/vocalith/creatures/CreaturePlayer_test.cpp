#include "creatures/CreaturePlayer.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vocalith::creatures {
namespace {

// 128-sample blocks of exactly 10 ms.
constexpr double kPlayerRate = 12800.0;
constexpr double kBlock = 0.01;

// What the stand-in model saw, shared because `create` is a plain function.
struct Log {
    int controls = 0;
    std::vector<double> values;
    double gate = 0.0;
    double seconds = 0.0;
    std::vector<double> block_seconds;
    double output = 0.0; // what `sample` returns
};
Log g_log;

class FakeSim final : public CreatureSim {
public:
    explicit FakeSim(double rate) : net_(rate) {
        TubeSpec s;
        s.name = "tube";
        s.area = 1.0;
        s.segments = 3;
        s.length = 10.0;
        tube_ = net_.add_tube(s);
        net_.push_port(2);
        net_.finalize();
        exposed_ = {{"tube", tube_}};
    }
    const AirwayNetwork& net() const override { return net_; }
    AirwayNetwork& net_mut() override { return net_; }
    std::span<const NamedTube> tubes() const override { return exposed_; }
    void control(std::span<const double> values, double gate, double seconds) override {
        ++g_log.controls;
        std::copy(values.begin(), values.end(), g_log.values.begin());
        g_log.gate = gate;
        g_log.seconds = seconds;
        if (g_log.block_seconds.size() < g_log.block_seconds.capacity())
            g_log.block_seconds.push_back(seconds);
    }
    double sample() override { return g_log.output; }
    double gain() const override { return 0.5; }
    void source_state(std::vector<SourceLevel>& out) const override { out.clear(); }

private:
    AirwayNetwork net_;
    Tube tube_;
    std::vector<NamedTube> exposed_;
};

std::unique_ptr<CreatureSim> make_fake(double rate) { return std::make_unique<FakeSim>(rate); }

ParamDef param(const char* key, double min, double max, double def, std::optional<double> smoothing,
               bool pitch_like = false) {
    ParamDef p;
    p.key = key;
    p.caption = key;
    p.min = min;
    p.max = max;
    p.default_value = def;
    p.smoothing = smoothing;
    p.follows_pitch = pitch_like;
    if (pitch_like) p.geometric = true;
    return p;
}

CreatureDef fake_def() {
    CreatureDef d;
    d.key = "fake";
    d.envelope = std::pair{0.01, 0.1};
    d.params = {param("pitch", 100, 1000, 200, 0.01, true), param("level", 0, 1, 0.5, std::nullopt),
                param("other", 0, 10, 1, 0.0001)};
    CallDef probe;
    probe.key = "probe";
    probe.pitch = 300;
    probe.keys = {
        {{{"pitch", 300}, {"level", 0.2}, {"bogus", 5}, {"gate", 1}}, 0.0, Ramp::Linear},
        {{{"level", 0.8}}, 0.1, Ramp::Step},
        {{{"pitch", 600}}, 0.2, Ramp::Geometric},
        {{{"gate", 0}}, 0.3, Ramp::Linear},
    };
    CallDef plain = probe;
    plain.key = "plain"; // the same call without the unknown name
    plain.keys[0].assignments.erase(plain.keys[0].assignments.begin() + 2);
    d.calls = {probe, plain};
    d.create = make_fake;
    return resolved(d);
}

class CreaturePlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log = {};
        g_log.values.assign(3, 0.0);
        g_log.block_seconds.reserve(16);
    }
    // Renders whole 10 ms blocks.
    void blocks(CreaturePlayer& p, int count) {
        for (int i = 0; i < count; ++i) p.render(buffer.data(), 128);
    }
    CreatureDef def = fake_def();
    std::vector<float> buffer = std::vector<float>(512);
};

TEST_F(CreaturePlayerTest, ResolutionTypesTheTargetsAndIgnoresUnknownNames) {
    const CallDef& c = def.calls[0];
    using K = CallTarget::Kind;
    const std::vector<CallTarget> targets{{K::Param, 0}, {K::Param, 1}, {K::Ignored, 0}, {K::Gate, 0}};
    EXPECT_EQ(c.targets, targets);
    EXPECT_EQ(c.animated, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(c.animates, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(c.tracks.size(), 3u);
    EXPECT_DOUBLE_EQ(c.last_time, 0.3);

    // Playing the call with and without the unknown name gives the same targets throughout.
    CreaturePlayer a(def, kPlayerRate), b(def, kPlayerRate);
    a.start_call(0);
    b.start_call(1);
    for (int i = 0; i < 40; ++i) {
        blocks(a, 1);
        blocks(b, 1);
        for (std::size_t k = 0; k < 3; ++k) ASSERT_EQ(a.target(k), b.target(k));
        ASSERT_EQ(a.call_gate(), b.call_gate());
    }
}

TEST(CallTrack, ValuesFollowTheLaterKeysRamp) {
    using P = CallTrack::Point;
    CallTrack t;
    t.points = {P{0.1, 2.0, Ramp::Linear},    P{0.3, 4.0, Ramp::Linear}, P{0.5, 16.0, Ramp::Geometric},
                P{0.7, 0.0, Ramp::Geometric}, P{0.9, 5.0, Ramp::Step},   P{0.9, 6.0, Ramp::Step}};
    struct Case {
        double t;
        std::optional<double> v;
    } cases[] = {
        {0.0, std::nullopt},             // before the first key the track says nothing
        {0.1, 2.0},          {0.2, 3.0}, // linear
        {0.4, 8.0},                      // geometric: 4·(16/4)^0.5
        {0.6, 8.0},                      // geometric toward 0 falls back to linear
        {0.89, 0.0},                     // a step key holds the previous value ...
        {0.9, 6.0}, // ... and jumps at its time; of two keys at one time the later written wins
        {5.0, 6.0}, // after the last key its value holds
    };
    for (const auto& c : cases) {
        const auto v = track_value(t, c.t);
        ASSERT_EQ(v.has_value(), c.v.has_value()) << c.t;
        if (v) {
            EXPECT_NEAR(*v, *c.v, 1e-12) << c.t;
        }
    }
    // Keys at one time: the zero-length interval does not divide by zero.
    CallTrack jump;
    jump.points = {P{0.2, 1.0, Ramp::Linear}, P{0.2, 3.0, Ramp::Linear}};
    EXPECT_DOUBLE_EQ(*track_value(jump, 0.2), 3.0);
}

TEST_F(CreaturePlayerTest, PitchFactorScalesPitchLikeValuesWithinTheirRange) {
    CreaturePlayer p(def, kPlayerRate);
    p.start_call(0, 2.0);
    blocks(p, 1);
    EXPECT_DOUBLE_EQ(p.target(0), 600.0); // 300 · 2
    EXPECT_DOUBLE_EQ(p.target(1), 0.2);   // not pitch-like
    blocks(p, 24);                        // t = 0.24: past the last pitch key, 600 · 2 clamped
    EXPECT_DOUBLE_EQ(p.target(0), 1000.0);
}

TEST_F(CreaturePlayerTest, StepKeyHoldsThenJumps) {
    CreaturePlayer p(def, kPlayerRate);
    p.start_call(0);
    blocks(p, 10); // last block evaluated at t = 0.09
    EXPECT_DOUBLE_EQ(p.target(1), 0.2);
    blocks(p, 2); // t = 0.11
    EXPECT_DOUBLE_EQ(p.target(1), 0.8);
    blocks(p, 4); // t = 0.15: three quarters along the geometric pitch ramp from the key at 0
    EXPECT_NEAR(p.target(0), 300.0 * std::pow(2.0, 0.75), 1e-6);
}

TEST_F(CreaturePlayerTest, CallEndRestoresAnimatedParametersOnly) {
    CreaturePlayer p(def, kPlayerRate);
    p.start_call(0);
    blocks(p, 5);
    p.set_param(1, 0.9); // animated by the call: held back until it ends
    p.set_param(2, 7.0); // untouched by the call: takes effect at once
    blocks(p, 1);
    EXPECT_DOUBLE_EQ(p.target(1), 0.2);
    EXPECT_DOUBLE_EQ(p.target(2), 7.0);
    EXPECT_GT(p.call_gate(), 0.0);

    blocks(p, 28); // t = 0.34: not yet past last key + 0.05
    EXPECT_TRUE(p.call_active());
    blocks(p, 3);
    EXPECT_FALSE(p.call_active());
    EXPECT_DOUBLE_EQ(p.target(0), 200.0);
    EXPECT_DOUBLE_EQ(p.target(1), 0.9);
    EXPECT_DOUBLE_EQ(p.target(2), 7.0);
    EXPECT_DOUBLE_EQ(p.call_gate(), 0.0);
    blocks(p, 100);
    EXPECT_NEAR(p.value(0), 200.0, 1e-6);
    EXPECT_NEAR(p.value(1), 0.9, 1e-6);
}

TEST_F(CreaturePlayerTest, ParametersSmoothOncePerBlock) {
    CreaturePlayer p(def, kPlayerRate);
    p.set_param(0, 800.0); // geometric, τ 0.01
    p.set_param(1, 1.0);   // linear, default τ 0.03
    p.set_param(2, 9.0);   // τ 0.0001 raised to the 0.001 floor
    blocks(p, 1);
    EXPECT_NEAR(p.value(0), 200.0 * std::pow(4.0, 1.0 - std::exp(-1.0)), 1e-9);
    EXPECT_NEAR(p.value(1), 0.5 + 0.5 * (1.0 - std::exp(-kBlock / 0.03)), 1e-12);
    EXPECT_NEAR(p.value(2), 1.0 + 8.0 * (1.0 - std::exp(-kBlock / 0.001)), 1e-9);
    EXPECT_EQ(g_log.values[1], p.value(1)); // the model gets the smoothed values

    // Out-of-range host values are clamped, non-finite ones and unknown indices ignored.
    p.set_param(1, 3.0);
    EXPECT_DOUBLE_EQ(p.host_value(1), 1.0);
    p.set_param(1, std::numeric_limits<double>::quiet_NaN());
    p.set_param(9, 1.0);
    EXPECT_DOUBLE_EQ(p.host_value(1), 1.0);
}

TEST_F(CreaturePlayerTest, GateEnvelopeRisesWithAttackAndFallsWithRelease) {
    CreaturePlayer p(def, kPlayerRate);
    p.set_gate(1.0);
    blocks(p, 1);
    const double up = 1.0 - std::exp(-kBlock / 0.01);
    EXPECT_NEAR(p.envelope(), up, 1e-12);
    EXPECT_NEAR(g_log.gate, up, 1e-12);
    p.set_gate(0.0);
    blocks(p, 1);
    EXPECT_NEAR(p.envelope(), up * std::exp(-kBlock / 0.1), 1e-12);

    // The envelope follows the larger of the host's and the call's gate.
    p.set_gate(0.3);
    p.start_call(0);
    blocks(p, 200);
    EXPECT_NEAR(p.envelope(), 0.3, 1e-6); // the call ended long ago
    p.set_gate(5.0);
    EXPECT_DOUBLE_EQ(p.gate(), 1.0);
}

TEST_F(CreaturePlayerTest, DefaultEnvelopeWhenTheDefinitionHasNone) {
    def.envelope.reset();
    CreaturePlayer p(def, kPlayerRate);
    p.set_gate(1.0);
    blocks(p, 1);
    EXPECT_NEAR(p.envelope(), 1.0 - std::exp(-kBlock / kDefaultAttack), 1e-12);
}

TEST_F(CreaturePlayerTest, RendersInBlocksOfAtMost128WithoutAllocating) {
    CreaturePlayer p(def, kPlayerRate);
    g_log.controls = 0;
    g_log.block_seconds.clear();
    g_log.output = 0.25;
    p.start_call(0);
    testing_support::AllocationScope scope;
    p.render(buffer.data(), 300);
    EXPECT_EQ(scope.Count(), 0);
    EXPECT_EQ(g_log.controls, 3);
    ASSERT_EQ(g_log.block_seconds.size(), 3u);
    EXPECT_DOUBLE_EQ(g_log.block_seconds[2], 44 / kPlayerRate);
    EXPECT_NEAR(p.call_time(), 300 / kPlayerRate, 1e-12);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(buffer[i], 0.125f); // scaled by the model's gain
    p.render(buffer.data(), 0);
    EXPECT_EQ(g_log.controls, 3);
}

TEST_F(CreaturePlayerTest, NonFiniteSamplesBecomeZero) {
    CreaturePlayer p(def, kPlayerRate);
    for (double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300}) {
        g_log.output = bad;
        buffer.assign(buffer.size(), 1.0f);
        p.render(buffer.data(), 64);
        for (int i = 0; i < 64; ++i) ASSERT_EQ(buffer[i], 0.0f) << bad;
    }
}

TEST_F(CreaturePlayerTest, StartingAndStoppingCalls) {
    CreaturePlayer p(def, kPlayerRate);
    EXPECT_FALSE(p.start_call(2));
    EXPECT_FALSE(p.call_active());
    // A non-finite or non-positive factor counts as 1.
    for (double f : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN()}) {
        ASSERT_TRUE(p.start_call(0, f));
        blocks(p, 1);
        EXPECT_DOUBLE_EQ(p.target(0), 300.0) << f;
    }
    // Restarting goes back to the call's beginning; stopping restores the host's values.
    blocks(p, 15);
    p.start_call(0);
    EXPECT_DOUBLE_EQ(p.call_time(), 0.0);
    blocks(p, 1);
    EXPECT_DOUBLE_EQ(p.target(1), 0.2);
    p.stop_call();
    EXPECT_FALSE(p.call_active());
    EXPECT_DOUBLE_EQ(p.target(1), 0.5);
    EXPECT_DOUBLE_EQ(p.call_gate(), 0.0);
}

} // namespace
} // namespace vocalith::creatures
