/*
 * Exercises the creature models in two ways. Some tests go through CreaturePlayer, which takes a
 * call or a held gate and fills a buffer, and then judge level, finiteness and allocation. Others
 * build one model and step it by hand: control takes the full parameter list, the gate and the
 * block length in seconds and sets targets, begin_block opens the block, and sample advances the
 * simulation. Tests concerned with targets, pulse phase or noise sources can stop after control.
 * Models and players are built inside the tests, so no simulation state passes from one test to
 * another.
 */
#include "creatures/Alligator.h"
#include "creatures/CreaturePlayer.h"
#include "creatures/CreatureVoice.h"
#include "creatures/Elephant.h"
#include "creatures/Seal.h"
#include "creatures/Songbird.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace vocalith::creatures {
namespace {

constexpr double kRate = 48000.0;

struct Level {
    bool finite = true;
    double rms = 0.0;
    double peak = 0.0;
};

// Reduces a buffer to the figures the tests compare. The finite flag is needed beside the peak,
// because std::max keeps its first argument when the second is NaN, so a NaN sample leaves the
// peak unchanged. The buffer must not be empty, since the mean would be 0 / 0.
Level measure(const std::vector<float>& out) {
    Level l;
    double sum = 0.0;
    for (float v : out) {
        if (!std::isfinite(v)) l.finite = false;
        sum += double(v) * v;
        l.peak = std::max(l.peak, std::fabs(double(v)));
    }
    l.rms = std::sqrt(sum / double(out.size()));
    return l;
}

// Plays one call to its end (plus a little), in engine-sized chunks.
std::vector<float> play_call(const CreatureDef& def, std::size_t call) {
    CreaturePlayer player(def, kRate);
    player.start_call(call);
    // The player keeps a call active until shortly after its last key, so the extra 0.2 s lets it
    // finish before the check that no call is active.
    const double length = def.calls[call].last_time + 0.2;
    std::vector<float> out(static_cast<std::size_t>(length * kRate));
    // Chunks of 100 do not line up with the player's 128-sample blocks, and the last chunk is
    // shortened to stay inside the buffer.
    for (std::size_t at = 0; at < out.size(); at += 100)
        player.render(out.data() + at, std::min<std::size_t>(100, out.size() - at));
    EXPECT_FALSE(player.call_active());
    return out;
}

TEST(CreatureModels, EveryCallRendersAFiniteAudibleSound) {
    for (const CreatureDef& def : CREATURES()) {
        for (std::size_t c = 0; c < def.calls.size(); ++c) {
            SCOPED_TRACE(def.key + " / " + def.calls[c].key);
            // The rms floor catches a call that plays but stays practically silent, and the peak
            // ceiling catches a simulation that grows without becoming infinite.
            const Level l = measure(play_call(def, c));
            EXPECT_TRUE(l.finite);
            EXPECT_GT(l.rms, 1e-4);
            EXPECT_LT(l.peak, 50.0);
        }
    }
}

TEST(CreatureModels, HeldGateAtDefaultsSoundsAndRendersWithoutAllocating) {
    for (const CreatureDef& def : CREATURES()) {
        SCOPED_TRACE(def.key);
        CreaturePlayer player(def, kRate);
        std::vector<SourceLevel> sources;
        // Room is reserved up front because source_state fills this vector inside the counted
        // scope, where a growing vector would register as an allocation. No model reports more
        // than two sources.
        sources.reserve(4);
        player.set_gate(1.0);
        std::vector<float> out(48000);
        {
            testing_support::AllocationScope scope;
            // 48000 is exactly 375 blocks of 128, so the last block needs no shortening.
            for (std::size_t at = 0; at < out.size(); at += 128) {
                player.render(out.data() + at, 128);
                player.source_state(sources);
            }
            EXPECT_EQ(scope.Count(), 0);
        }
        const Level l = measure(out);
        EXPECT_TRUE(l.finite);
        EXPECT_GT(l.rms, 1e-4);
        for (const SourceLevel& s : sources) {
            EXPECT_GE(s.activity, 0.0) << s.name;
            EXPECT_LE(s.activity, 1.0) << s.name;
        }
    }
}

TEST(CreatureModels, SilentWithoutGate) {
    for (const CreatureDef& def : CREATURES()) {
        SCOPED_TRACE(def.key);
        CreaturePlayer player(def, kRate);
        std::vector<float> out(9600);
        player.render(out.data(), out.size());
        // Output need not be exactly zero at rest; it has to stay below the player's own settle
        // level.
        EXPECT_LT(measure(out).peak, CreaturePlayer::kSettleLevel);
    }
}

TEST(CreatureModels, BuildsAtCommonRatesAndFromABadRate) {
    // The last two rates are unusable as given: dividing by 0 or computing with NaN would spoil
    // the output, so finite, non-zero sound shows that the player replaced them with something
    // workable.
    for (double rate : {22050.0, 44100.0, 96000.0, 0.0, std::nan("")}) {
        for (const CreatureDef& def : CREATURES()) {
            SCOPED_TRACE(def.key + " at " + std::to_string(rate));
            CreaturePlayer player(def, rate);
            player.set_gate(1.0);
            std::vector<float> out(8192);
            player.render(out.data(), out.size());
            const Level l = measure(out);
            EXPECT_TRUE(l.finite);
            EXPECT_GT(l.rms, 0.0);
        }
    }
}

// --- mammal layout ---

TEST(Mammal, TopologyFollowsTheLayout) {
    Seal seal(kRate);
    const AirwayNetwork& net = seal.net();
    EXPECT_EQ(net.tube_name(seal.trachea().index), "trachea");
    EXPECT_EQ(net.tube_name(seal.nasal().index), "nasal");
    // Lungs are a fixed single segment feeding the trachea; the glottis sits between trachea and
    // pharynx, the velum between pharynx and nose, both closed at rest.
    EXPECT_EQ(seal.lungs_segment(), seal.nasal().first_segment + seal.nasal().segments);
    EXPECT_DOUBLE_EQ(net.orifice_area(seal.glottis_branch()), 0.0);
    EXPECT_DOUBLE_EQ(net.orifice_area(seal.velum_branch()), 0.0);
    EXPECT_EQ(net.port_count(), 2u);
    // Port numbers follow the order mouth, then nose, and each port sits on the last segment of
    // its tube.
    EXPECT_EQ(net.port_number(last_segment(seal.oral())), 0);
    EXPECT_EQ(net.port_number(last_segment(seal.nasal())), 1);
    // The nasal tube exists in the network, but the seal leaves it out of its exposed list.
    ASSERT_EQ(seal.tubes().size(), 3u);
    EXPECT_EQ(seal.tubes()[2].name, "oral");
}

TEST(Mammal, GlottalNoiseSitsAroundTheGlottis) {
    Alligator a(kRate);
    // Mouth at 0.5 is wide enough to add no lip turbulence, so the glottal source stands alone in
    // the list.
    std::vector<double> v{28, 0.75, 18, 0.5, 0.8, 0};
    a.control(v, 1.0, 128 / kRate);
    const auto sources = a.net().noise_sources();
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].branch, a.glottis_branch());
    // The noise is injected on both sides of the glottis: downstream at the second pharynx
    // junction, upstream at the last junction of the trachea.
    EXPECT_EQ(sources[0].forward, a.pharynx().first_branch + 1); // pharynx has more than two segments
    EXPECT_EQ(sources[0].backward, last_junction(a.trachea()));
}

// --- elephant ---

TEST(Elephant, RumbleKeepsTheTrunkValveOpenAndRoutesThroughTheTrunk) {
    Elephant e(kRate);
    // mode, pitch, lipPitch, pressure, trunk, chaos
    std::vector<double> v{0, 14, 470, 16, 1, 0.2};
    e.control(v, 1.0, 128 / kRate);
    // control has set the targets already; begin_block has to come before the first sample so that
    // the block moves toward them.
    e.net_mut().begin_block(128);
    EXPECT_DOUBLE_EQ(e.net().orifice_target(e.velum_branch()), 6.1);
    // The mouth end is almost shut at 0.05 while the start of the oral tube stays at 10, so the
    // open velum and trunk carry the sound.
    EXPECT_DOUBLE_EQ(e.net().area_target(last_segment(e.oral())), 0.05);
    EXPECT_DOUBLE_EQ(e.net().area_target(e.oral().first_segment), 10.0);
    EXPECT_DOUBLE_EQ(e.net().pressure(e.lungs_segment()), 16 * kCmH2O);
    // The opening is checked after each sample, so even a brief movement of the valve would fail
    // the test.
    for (int n = 0; n < 2000; ++n) {
        e.sample();
        ASSERT_DOUBLE_EQ(e.net().orifice_area(e.valve_branch()), 4.5);
    }
    EXPECT_DOUBLE_EQ(e.valve().x, 0.0); // the valve does not move in rumble mode
}

// The valve is a driven mass–spring: at rest it balances the pressure push against the spring,
// x = rest + Δp·mode·coupling/ω², and opens 2.4 cm² per unit of x.
TEST(Elephant, TrumpetValveBalancesThePressureAcrossIt) {
    Elephant e(kRate);
    std::vector<double> v{1, 14, 470, 26, 1, 0.1};
    // 300 blocks of 128 samples are 0.8 s, enough for the valve to stop swinging. The balance
    // formula holds only at rest, so a shorter run could miss the 1e-6 tolerance.
    for (int block = 0; block < 300; ++block) {
        e.control(v, 1.0, 128 / kRate);
        e.net_mut().begin_block(128);
        for (int n = 0; n < 128; ++n) e.sample();
    }
    const double dp = e.net().pressure(last_segment(e.nasal())) - e.net().pressure(e.trunk().first_segment);
    // Angular frequency of the 470 Hz lip pitch; its square is about 8.72e6. With Δp = 10000 the
    // formula would give x = 0.003 + 400000 / 8.72e6 = 0.0489 and an opening of about 0.117 cm².
    const double w = 2 * std::numbers::pi * 470;
    // Without a real pressure difference the next check would pass on the rest position alone. At
    // 1000 the push adds about 0.0046, more than the rest value of 0.003.
    EXPECT_GT(dp, 1000.0);
    EXPECT_NEAR(e.valve().x, 0.003 + dp * 40 / (w * w), 1e-6);
    EXPECT_NEAR(e.net().orifice_area(e.valve_branch()), 2.4 * e.valve().x, 1e-9);
    EXPECT_DOUBLE_EQ(e.glottis().amplitude, 0.0); // no voicing in trumpet mode
    std::vector<SourceLevel> s;
    e.source_state(s);
    // Activity is the valve opening relative to 1.2 cm², capped at 1, which is reached at x = 0.5.
    // Entry 1 is the lips; entry 0 is the glottis.
    EXPECT_NEAR(s[1].activity, std::min(1.0, 2.4 * e.valve().x / 1.2), 1e-12);
}

TEST(Elephant, SoftValveStopsAtItsLimit) {
    Elephant e(kRate);
    // A valve far softer than the controls allow, under full pressure.
    std::vector<double> v{1, 14, 20, 45, 1, 0.0};
    double widest = 0.0;
    for (int block = 0; block < 100; ++block) {
        e.control(v, 1.0, 128 / kRate);
        e.net_mut().begin_block(128);
        for (int n = 0; n < 128; ++n) {
            e.sample();
            ASSERT_GE(e.valve().x, -0.05);
            ASSERT_LE(e.valve().x, 0.8);
            // Exact comparison works because the stop stores the limit itself. At the stop the
            // valve may not keep any outward speed, and its opening is 2.4 · 0.8 = 1.92 cm².
            if (e.valve().x == 0.8) {
                EXPECT_LE(e.valve().v, 0.0);
                EXPECT_DOUBLE_EQ(e.net().orifice_area(e.valve_branch()), 2.4 * 0.8);
            }
            widest = std::max(widest, e.valve().x);
        }
    }
    // Proves that the stop was really reached, so the checks inside the branch above have run.
    EXPECT_DOUBLE_EQ(widest, 0.8);
}

// --- alligator ---

TEST(Alligator, ClosedMouthAddsLipTurbulence) {
    Alligator a(kRate);
    // pitch, chaos, pressure, mouth, nostrils, hiss
    std::vector<double> v{28, 0.75, 18, 0.0, 0.8, 0};
    a.control(v, 1.0, 128 / kRate);
    auto sources = a.net().noise_sources();
    ASSERT_EQ(sources.size(), 2u);
    const Tube& oral = a.oral();
    // The first lips segment (midpoint beyond 0.85) is the narrowest; its junction drives the noise.
    std::size_t first_lip = 0;
    while ((first_lip + 0.5) / double(oral.segments) <= 0.85) ++first_lip;
    // With 20 segments, for example, segment 16 has its midpoint at 0.825 and segment 17 at 0.875,
    // so the first lip segment would be 17.
    EXPECT_DOUBLE_EQ(a.net().area_target(oral.first_segment + first_lip), 0.05);
    // Junction k of a tube joins segments k and k + 1, so the noise is driven by the junction just
    // after the narrow segment and injected backward one junction earlier.
    EXPECT_EQ(sources[1].branch, oral.first_branch + first_lip);
    EXPECT_EQ(sources[1].backward, oral.first_branch + first_lip - 1);
    EXPECT_DOUBLE_EQ(sources[1].gain, 4e-6);
    // One-pole coefficient for a 5 kHz cutoff: 1 - exp(-0.6545), about 0.480 at 48 kHz.
    EXPECT_NEAR(sources[1].lowpass_coeff, 1.0 - std::exp(-2 * std::numbers::pi * 5000 / kRate), 1e-12);

    // The lips open as 0.05 + 12 · mouth. This mouth value of 0.1635 gives 2.012, just past the
    // width of 2 at which lip noise stops, leaving the glottal source alone.
    v[3] = (2.0 - 0.05) / 12.0 + 1e-3;
    a.control(v, 1.0, 128 / kRate);
    EXPECT_EQ(a.net().noise_sources().size(), 1u);
}

TEST(Alligator, MouthNoiseChoosesTheNarrowestJunction) {
    // Five segments starting at segment 10, whose four junctions are numbered 20 to 23. The target
    // lists below are indexed from the start of the tube, not of the network.
    Tube oral{0, 5, 10, 20};
    struct Case {
        std::vector<double> targets;
        std::optional<std::size_t> branch, forward, backward;
    } cases[] = {
        {{6, 6, 6, 6, 6}, std::nullopt, std::nullopt, std::nullopt},
        {{1.5, 6, 6, 6, 6}, 20, 21, 20},   // at the start the junction before is the first one
        {{6, 6, 1.0, 1.0, 6}, 22, 23, 21}, // ties keep the first
        {{6, 6, 6, 1.0, 0.5}, 23, 23, 22}, // the last segment does not count; forward stops at the last
        {{0.0, 1.9, 6, 6, 6}, 21, 22, 20}, // closed segments are not narrowest
    };
    for (const auto& c : cases) {
        const auto n = mouth_noise(oral, c.targets);
        ASSERT_EQ(n.has_value(), c.branch.has_value());
        if (!n) continue;
        EXPECT_EQ(n->branch, *c.branch);
        EXPECT_EQ(n->forward, *c.forward);
        EXPECT_EQ(n->backward, *c.backward);
    }
}

// --- seal ---

TEST(Seal, FullDutyPulsesFollowAHalfSine) {
    Seal s(kRate);
    // pitch, pulseRate, pulse, duty, bright, rough, pressure, mouth
    std::vector<double> v{900, 10, 1, 1, 0.6, 0.05, 10, 0.35};
    const double block = 128 / kRate;
    double phase = 0.0;
    for (int n = 0; n < 100; ++n) {
        s.control(v, 1.0, block);
        // Each block advances the phase by 10 · 128 / 48000 = 0.0267, so 100 blocks cover about
        // 2.67 pulses and wrap twice. The pressure uses the phase after the step, so the expected
        // phase is advanced first.
        phase = std::fmod(phase + block * 10, 1.0);
        ASSERT_NEAR(s.pulse_phase(), phase, 1e-9);
        ASSERT_NEAR(s.net().pressure(s.lungs_segment()), std::sin(std::numbers::pi * phase) * 10 * kCmH2O,
                    1e-6);
    }
}

TEST(Seal, ShortDutyLeavesAGapAndNoPulsingHoldsThePressure) {
    Seal s(kRate);
    std::vector<double> v{900, 10, 1, 0.25, 0.6, 0.05, 10, 0.35};
    s.control(v, 1.0, 0.05); // phase 0.5, past the duty
    EXPECT_DOUBLE_EQ(s.net().pressure(s.lungs_segment()), 0.0);
    // With the pulse amount at 0 the pressure no longer depends on phase or duty; the gate of 0.5
    // still scales it.
    v[2] = 0.0;
    s.control(v, 0.5, 0.05);
    EXPECT_DOUBLE_EQ(s.net().pressure(s.lungs_segment()), 0.5 * 10 * kCmH2O);
    EXPECT_DOUBLE_EQ(s.net().orifice_target(s.velum_branch()), 0.0); // the seal's velum stays shut
}

TEST(Seal, NonFiniteRateDoesNotStopThePulses) {
    Seal s(kRate);
    std::vector<double> v{900, std::nan(""), 1, 0.5, 0.6, 0.05, 10, 0.35};
    // A NaN added to the phase would stay there for good. The phase must remain 0 through this
    // call, so that the next one gives 0.01 s · 10 Hz = 0.1.
    s.control(v, 1.0, 0.01);
    v[1] = 10;
    s.control(v, 1.0, 0.01);
    EXPECT_NEAR(s.pulse_phase(), 0.1, 1e-12);
}

// --- songbird ---

std::vector<double> songbird_defaults() {
    std::vector<double> v;
    for (const ParamDef& p : find_creature("songbird")->params) v.push_back(p.default_value);
    return v;
}

TEST(Songbird, VoicesBalanceTheTwoLabia) {
    // The gains fit min(1, 2 - 2 · voices) on the left and min(1, 2 · voices) on the right: at
    // 0.25 the left is capped at 1 and the right is 0.5.
    struct Case {
        double voices, left, right;
    } cases[] = {{0.0, 1.0, 0.0}, {0.25, 1.0, 0.5}, {0.5, 1.0, 1.0}, {0.75, 0.5, 1.0}, {1.0, 0.0, 1.0}};
    for (const auto& c : cases) {
        Songbird b(kRate);
        auto v = songbird_defaults();
        v[2] = c.voices;
        b.control(v, 1.0, 128 / kRate);
        EXPECT_DOUBLE_EQ(b.left().gain, c.left) << c.voices;
        EXPECT_DOUBLE_EQ(b.right().gain, c.right) << c.voices;
    }
}

TEST(Songbird, OnlyTheLeftVoiceSoundsWithVoicesAtZero) {
    Songbird b(kRate);
    auto v = songbird_defaults();
    v[2] = 0.0;
    double right_peak = 0.0, left_peak = 0.0;
    for (int block = 0; block < 200; ++block) {
        b.control(v, 1.0, 128 / kRate);
        b.net_mut().begin_block(128);
        for (int n = 0; n < 128; ++n) {
            b.sample();
            left_peak = std::max(left_peak, b.net().orifice_area(b.left_branch()));
            right_peak = std::max(right_peak, b.net().orifice_area(b.right_branch()));
        }
    }
    EXPECT_GT(left_peak, 0.01);
    // Exactly zero, not merely small: a voice with zero gain must never open its orifice.
    EXPECT_EQ(right_peak, 0.0);
}

TEST(Songbird, ControlSetsPitchesPressureAndTract) {
    Songbird b(kRate);
    auto v = songbird_defaults();
    v[0] = 2000; // pitch
    v[1] = 12;   // an octave up on the right
    v[5] = 1.5;  // kPa
    v[6] = 0.0;  // throat free: volume = size
    v[7] = 1.0;
    v[8] = 1.0; // gape
    b.control(v, 0.5, 128 / kRate);
    EXPECT_DOUBLE_EQ(b.left().f0, 2000);
    // The interval is in semitones: 2000 · 2^(12 / 12) = 4000.
    EXPECT_DOUBLE_EQ(b.right().f0, 4000);
    // One kPa is 10000 in the network's pressure unit, so half a gate on 1.5 kPa gives 7500.
    EXPECT_DOUBLE_EQ(b.net().pressure(b.air_sac_segment()), 0.5 * 1.5 * 10000);
    // Area is volume over length. The length stays at the cube root of 0.4, about 0.737, although
    // the volume is now 1.0, which gives about 1.357.
    EXPECT_NEAR(b.net().area_target(b.throat().first_segment), 1.0 / std::cbrt(0.4), 1e-12);
    const Tube& beak = b.beak();
    for (std::size_t i = 0; i < beak.segments; ++i)
        EXPECT_NEAR(b.net().area_target(beak.first_segment + i), (i + 0.5) / beak.segments * 0.22 + 0.062,
                    1e-12);
}

TEST(Songbird, ThroatVolumeTracksTheLowerPitchWithinLimits) {
    // Arguments are the tracking amount, the cavity size and the lower pitch. Full tracking
    // ignores the size and is held between 0.04 and 2.5; zero tracking returns the size whatever
    // the pitch.
    EXPECT_DOUBLE_EQ(throat_volume(1.0, 0.4, 9000), 0.04); // tiny cavity for a high note is held at 0.04
    EXPECT_DOUBLE_EQ(throat_volume(1.0, 0.4, 400), 2.5);
    EXPECT_NEAR(throat_volume(1.0, 0.4, 5570), 0.03 / 0.35, 1e-12);
    EXPECT_DOUBLE_EQ(throat_volume(0.0, 0.4, 3000), 0.4);

    Songbird b(kRate);
    auto v = songbird_defaults();
    v[0] = 9000;
    v[1] = 0;
    v[6] = 1.0;
    b.control(v, 1.0, 128 / kRate);
    EXPECT_NEAR(b.net().area_target(b.throat().first_segment), 0.04 / std::cbrt(0.4), 1e-12);
}

TEST(CreatureModels, SourceStateNamesTheSources) {
    struct Case {
        const char* key;
        std::vector<std::string_view> names;
    } cases[] = {{"elephant", {"glottis", "lips"}},
                 {"alligator", {"glottis"}},
                 {"seal", {"glottis"}},
                 {"songbird", {"left", "right"}}};
    for (const auto& c : cases) {
        auto sim = find_creature(c.key)->create(kRate);
        // The stale entry shows that source_state replaces the list's contents instead of
        // appending to them.
        std::vector<SourceLevel> out{{"stale", 1.0}};
        sim->source_state(out);
        ASSERT_EQ(out.size(), c.names.size()) << c.key;
        for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i].name, c.names[i]);
    }
}

TEST(CreatureModels, ExposedTubesForMetering) {
    struct Case {
        const char* key;
        std::vector<std::string_view> names;
    } cases[] = {{"elephant", {"trachea", "pharynx", "oral", "trunk"}},
                 {"alligator", {"trachea", "pharynx", "oral", "nasal"}},
                 {"seal", {"trachea", "pharynx", "oral"}},
                 {"songbird", {"trachea", "beak", "bronchusL", "bronchusR"}}};
    for (const auto& c : cases) {
        auto sim = find_creature(c.key)->create(kRate);
        const auto tubes = sim->tubes();
        ASSERT_EQ(tubes.size(), c.names.size()) << c.key;
        for (std::size_t i = 0; i < tubes.size(); ++i) {
            EXPECT_EQ(tubes[i].name, c.names[i]);
            EXPECT_EQ(sim->net().tube_name(tubes[i].tube.index), c.names[i]); // the handle is that tube's
        }
    }
}

TEST(CreatureModels, ShortControlListIsIgnored) {
    for (const CreatureDef& def : CREATURES()) {
        auto sim = def.create(kRate);
        // One value short of what the model expects. The list has to be rejected as a whole,
        // because applying part of it would pair a full gate with incomplete settings; the exact
        // zeros show that nothing was started.
        std::vector<double> few(def.params.size() - 1, 1.0);
        sim->control(few, 1.0, 0.01);
        sim->net_mut().begin_block(16);
        for (int n = 0; n < 16; ++n) EXPECT_EQ(sim->sample(), 0.0) << def.key;
    }
}

} // namespace
} // namespace vocalith::creatures
