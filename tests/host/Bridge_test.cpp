// The editor bridge's flat functions: null-safety and the few that do more than pass a value.
#include <cmath>
#include <functional>
#include <string>
#include <thread>

#include "PluginFixture.h"
#include "qv_bridge.h"
#include "qv_viz.h"

using host_test::PluginFixture;

// Wrapping each getter in a callable that widens its result to double lets one loop compare
// booleans, integers, floats and the length of a string with a single neutral column, and the name
// in the row tells which function failed.
TEST(BridgeNull, EveryFunctionReturnsItsNeutralValueForANullPlugin) {
    // The starting values are non-zero so that a write shows: a function that cleared its outs
    // despite the null plug-in would turn the 7 in mode or f, the 3 in cursor or the 9 in u into
    // 0, and the checks further down would fail.
    int mode = 7, accent = 7;
    float f = 7.0f;
    uint64_t cursor = 3, u = 9;
    double d = 9.0;
    int32_t i32 = 9, dst[4] = {};
    MidiActivityRecord records[2] = {};
    struct Case {
        const char* name;
        std::function<double()> call;
        double neutral;
    };
    // The neutral value is 0 in every row but that of qv_get_particles_resonator_send, which gives
    // 1.0, the value a NaN input also ends at in the clamp test below.
    const Case cases[] = {
        {"qv_is_hosted_format", [] { return qv_is_hosted_format(nullptr) ? 1.0 : 0.0; }, 0},
        {"qv_get_midi_cc_enabled", [] { return qv_get_midi_cc_enabled(nullptr); }, 0},
        {"qv_get_exciter_mode_shadow", [] { return qv_get_exciter_mode_shadow(nullptr); }, 0},
        {"qv_get_exciter_slot_a_kind_shadow", [] { return qv_get_exciter_slot_a_kind_shadow(nullptr); }, 0},
        {"qv_get_exciter_slot_b_kind_shadow", [] { return qv_get_exciter_slot_b_kind_shadow(nullptr); }, 0},
        {"qv_get_preset_name_shadow", [] { return std::string(qv_get_preset_name_shadow(nullptr)).size(); },
         0},
        {"qv_get_auto_shadow", [&] { return qv_get_auto_shadow(nullptr, &mode, &f, &f, &f) ? 1.0 : 0.0; }, 0},
        {"qv_get_auto_gate", [&] { return qv_get_auto_gate(nullptr, &f) ? 1.0 : 0.0; }, 0},
        {"qv_get_auto_accent", [&] { return qv_get_auto_accent(nullptr, &accent) ? 1.0 : 0.0; }, 0},
        {"qv_get_param_value", [] { return qv_get_param_value(nullptr, 3); }, 0},
        {"qv_get_to_resonator_send", [] { return qv_get_to_resonator_send(nullptr); }, 0},
        {"qv_get_to_particles_send", [] { return qv_get_to_particles_send(nullptr); }, 0},
        {"qv_get_particles_resonator_send", [] { return qv_get_particles_resonator_send(nullptr); }, 1.0},
        {"qv_get_input_level", [] { return qv_get_input_level(nullptr); }, 0},
        {"qv_perf_diag_enabled", [] { return qv_perf_diag_enabled(nullptr) ? 1.0 : 0.0; }, 0},
        {"qv_perf_drain_block_costs", [&] { return qv_perf_drain_block_costs(nullptr, &cursor, dst, 4); }, 0},
        {"qv_drain_midi_activity", [&] { return qv_drain_midi_activity(nullptr, records, 2); }, 0},
        {"qv_midi_activity_dropped", [] { return static_cast<double>(qv_midi_activity_dropped(nullptr)); },
         0},
        {"qv_recording_drain", [&] { return qv_recording_drain(nullptr, &f, &f, 1); }, 0},
        {"qv_recording_dropped_frames",
         [] { return static_cast<double>(qv_recording_dropped_frames(nullptr)); }, 0},
        {"qv_recording_sample_rate", [] { return qv_recording_sample_rate(nullptr); }, 0},
        {"qv_recording_first_push_time", [] { return qv_recording_first_push_time(nullptr); }, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.call(), c.neutral) << c.name;
    EXPECT_EQ(mode, 7);
    EXPECT_EQ(f, 7.0f) << "outs stay untouched";
    EXPECT_EQ(cursor, 3u);

    // Setters with a null plug-in do nothing (and must not crash).
    qv_set_midi_cc_enabled(nullptr, 1);
    qv_set_exciter_mode_shadow(nullptr, 1);
    qv_set_exciter_slot_a_kind_shadow(nullptr, 1);
    qv_set_exciter_slot_b_kind_shadow(nullptr, 1);
    qv_set_preset_name_shadow(nullptr, "x");
    qv_set_auto_shadow(nullptr, 1, 0, 0, 0);
    qv_set_auto_gate(nullptr, 0.5f);
    qv_set_auto_accent(nullptr, 3);
    qv_set_to_resonator_send(nullptr, 1);
    qv_set_to_particles_send(nullptr, 1);
    qv_set_particles_resonator_send(nullptr, 1);
    qv_set_bench_telemetry_enabled(nullptr, true);
    // This one reads rather than sets. It is handed real outs, so the check on u below proves that
    // it returned before writing any 64-bit count.
    qv_perf_block_stats(nullptr, &u, &u, &d, &i32);
    qv_recording_set_enabled(nullptr, true);
    EXPECT_EQ(u, 9u);
}

namespace {
// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class Bridge : public PluginFixture {};

TEST_F(Bridge, ShadowsRoundTripAndOutsMayBeNull) {
    start();
    qv_set_auto_shadow(p(), 3, 0.5f, 0.75f, 0.25f);
    int mode = 0;
    float lock = 0, probability = 0;
    // One null out must not spoil the rest: the call still returns true and fills the three outs
    // it was given.
    EXPECT_TRUE(qv_get_auto_shadow(p(), &mode, &lock, &probability, nullptr));
    EXPECT_EQ(mode, 3);
    EXPECT_EQ(lock, 0.5f);
    EXPECT_EQ(probability, 0.75f);
    float gate = 0;
    // The gate reports false until a value has been set, so a caller can tell "never set" from a
    // stored number.
    EXPECT_FALSE(qv_get_auto_gate(p(), &gate));
    qv_set_auto_gate(p(), 0.3f);
    EXPECT_TRUE(qv_get_auto_gate(p(), &gate));
    EXPECT_EQ(gate, 0.3f);
    // With a null out the call still answers whether a gate was set.
    EXPECT_TRUE(qv_get_auto_gate(p(), nullptr));
    int accent = 0;
    qv_set_auto_accent(p(), 40);
    EXPECT_TRUE(qv_get_auto_accent(p(), &accent));
    EXPECT_EQ(accent, 40);
    qv_set_to_resonator_send(p(), 2.5f);
    // 2.5 comes back unchanged, unlike the particles-to-resonator send in the next test, which is
    // held to 0..1.
    EXPECT_EQ(qv_get_to_resonator_send(p()), 2.5f) << "stored as given";
    qv_set_preset_name_shadow(p(), nullptr);
    EXPECT_STREQ(qv_get_preset_name_shadow(p()), "");
    // Carries the shadow set at the top of the test over to the auto-player's configuration, where
    // mode 3 must then appear.
    plug->ApplyAutoShadowToEngine();
    EXPECT_EQ(plug->autoConfig().mode, 3);
}

TEST_F(Bridge, ParticlesResonatorSendIsClampedAndReachesTheEngine) {
    start();
    // Out-of-range input goes to the nearer end, so 1.5 and infinity give 1.0 and -2.0 gives 0.0,
    // while 0.4 passes through. NaN needs its own row because comparisons with it are false, and
    // it must come out as 1.0.
    const struct {
        float in, out;
    } cases[] = {{1.5f, 1.0f}, {std::nanf(""), 1.0f}, {0.4f, 0.4f}, {-2.0f, 0.0f}, {INFINITY, 1.0f}};
    for (const auto& c : cases) {
        qv_set_particles_resonator_send(p(), c.in);
        EXPECT_EQ(qv_get_particles_resonator_send(p()), c.out) << c.in;
        EXPECT_EQ(orve_get_particles_resonator_send(engine()), c.out) << c.in;
    }
}

TEST_F(Bridge, EachThreadGetsItsOwnPresetNameBuffer) {
    start();
    qv_set_preset_name_shadow(p(), "First");
    const char* mine = qv_get_preset_name_shadow(p());
    const char* theirs = nullptr;
    std::string theirText;
    // The text is copied into a std::string while the other thread is still running, because its
    // buffer need not outlive it. After the join, theirs is used as an address to compare and is
    // not read through.
    std::thread other([&] {
        theirs = qv_get_preset_name_shadow(p());
        theirText = theirs;
    });
    other.join();
    EXPECT_NE(mine, theirs);
    // Changing the stored name must not touch text already handed out: mine keeps "First" until
    // the getter is called again on this thread.
    qv_set_preset_name_shadow(p(), "Second");
    EXPECT_STREQ(mine, "First") << "valid until this thread's next call";
    EXPECT_EQ(theirText, "First");
    EXPECT_STREQ(qv_get_preset_name_shadow(p()), "Second");
}

} // namespace
