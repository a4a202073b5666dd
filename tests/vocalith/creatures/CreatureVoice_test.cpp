/*
 * Pins down the registry of creature definitions: its order, the parameter lists, the call scripts
 * and its one-time construction. CREATURES() hands out a view of shared definitions, and
 * find_creature returns a pointer into that same storage. The parameter order matters beyond
 * display, since models receive their control values as a plain list read by position. Call
 * scripts are checked in their resolved form, where names have become typed targets and keys have
 * been sorted into tracks.
 */
#include "creatures/CreatureVoice.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vocalith::creatures {
namespace {

TEST(CreatureRegistry, ListsTheFourVoicesInOrder) {
    struct Case {
        const char* key;
        const char* name;
        const char* species;
        // An empty envelope is a valid definition: the player then uses its default attack and
        // release.
        std::optional<std::pair<double, double>> envelope;
        Hints hints;
    } cases[] = {
        {"songbird", "Songbird", "Hylocichla mustelina & kin", std::pair{0.004, 0.012}, {4, 1}},
        {"seal", "Weddell seal", "Leptonychotes weddellii", std::pair{0.006, 0.03}, {2, 3}},
        {"alligator", "American alligator", "Alligator mississippiensis", std::nullopt, {2, 4}},
        {"elephant", "African elephant", "Loxodonta africana", std::nullopt, {1, 2}},
    };
    const auto all = CREATURES();
    // Has to stop the test on failure, because the loop indexes the four cases by the registry's
    // size.
    ASSERT_EQ(all.size(), 4u);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const CreatureDef& d = all[i];
        EXPECT_EQ(d.key, cases[i].key);
        EXPECT_EQ(d.name, cases[i].name);
        EXPECT_EQ(d.species, cases[i].species);
        EXPECT_EQ(d.envelope, cases[i].envelope);
        EXPECT_EQ(d.hints.first, cases[i].hints.first);
        EXPECT_EQ(d.hints.second, cases[i].hints.second);
        EXPECT_FALSE(d.description.empty());
        EXPECT_FALSE(d.usage.empty());
        EXPECT_NE(d.create, nullptr);
        // Compares addresses, so a lookup that returned an equal copy would fail.
        EXPECT_EQ(find_creature(d.key), &d);
    }
    EXPECT_EQ(find_creature("dragon"), nullptr);
}

TEST(CreatureRegistry, ParametersInControlOrder) {
    struct Case {
        const char* creature;
        std::vector<std::string> keys;
        std::vector<std::string> pitch_like, geometric_only;
    } cases[] = {
        {"songbird",
         {"pitch", "interval", "voices", "drive", "tension", "pressure", "purity", "oec", "gape"},
         {"pitch"},
         {"oec"}},
        {"seal",
         {"pitch", "pulseRate", "pulse", "duty", "bright", "rough", "pressure", "mouth"},
         {"pitch"},
         {"pulseRate"}},
        {"alligator", {"pitch", "chaos", "pressure", "mouth", "nostrils", "hiss"}, {"pitch"}, {}},
        {"elephant", {"mode", "pitch", "lipPitch", "pressure", "trunk", "chaos"}, {"pitch"}, {"lipPitch"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.creature);
        const CreatureDef* d = find_creature(c.creature);
        ASSERT_NE(d, nullptr);
        // Both sizes must agree before the loop indexes the parameters by the expected keys.
        // Moving a parameter changes which control value a model reads, so order is compared as
        // well as presence.
        ASSERT_EQ(d->params.size(), c.keys.size());
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            const ParamDef& p = d->params[i];
            EXPECT_EQ(p.key, c.keys[i]);
            EXPECT_LT(p.min, p.max) << p.key;
            EXPECT_GE(p.default_value, p.min) << p.key;
            EXPECT_LE(p.default_value, p.max) << p.key;
            ASSERT_TRUE(p.smoothing.has_value()) << p.key;
            const bool pitch_like =
                std::find(c.pitch_like.begin(), c.pitch_like.end(), p.key) != c.pitch_like.end();
            // A parameter that follows the pitch also has to be geometric, so the table lists such
            // keys once and names separately those that are geometric without following the pitch.
            const bool geometric = pitch_like || std::find(c.geometric_only.begin(), c.geometric_only.end(),
                                                           p.key) != c.geometric_only.end();
            EXPECT_EQ(p.follows_pitch, pitch_like) << p.key;
            // An unset geometric flag counts as false.
            EXPECT_EQ(p.geometric.value_or(false), geometric) << p.key;
        }
    }
    const CreatureDef& bird = *find_creature("songbird");
    EXPECT_EQ(bird.params[0].caption, "Pitch, left voice");
    EXPECT_DOUBLE_EQ(*bird.params[0].smoothing, 0.008);
    EXPECT_EQ(bird.params[7].unit, "cm³");
    EXPECT_FALSE(bird.params[2].unit.has_value());
    EXPECT_EQ(bird.params[1].hints.second, 1);
    EXPECT_EQ(bird.params[5].hints.second, 2);
    EXPECT_EQ(bird.params[0].hints.first, 0);
    EXPECT_EQ(find_creature("seal")->params[6].unit, "cmH₂O");
}

TEST(CreatureRegistry, EveryCallNameResolvesAndKeysRunInTime) {
    for (const CreatureDef& d : CREATURES()) {
        for (const CallDef& c : d.calls) {
            SCOPED_TRACE(d.key + " / " + c.key);
            EXPECT_FALSE(c.name.empty());
            EXPECT_FALSE(c.description.empty());
            // Playback skips a misspelled parameter name without complaint, so a typo in a script
            // would show up here as an ignored target.
            for (const CallTarget& t : c.targets) EXPECT_NE(t.kind, CallTarget::Kind::Ignored);
            EXPECT_EQ(c.animates.size(), d.params.size());
            // Equal times are allowed, since a step can share its moment with another key. Tracks
            // with fewer than two points have nothing to compare.
            for (const CallTrack& t : c.tracks)
                for (std::size_t k = 1; k < t.points.size(); ++k)
                    EXPECT_LE(t.points[k - 1].time, t.points[k].time);
        }
    }
}

TEST(CreatureRegistry, CallsAsScripted) {
    struct Case {
        const char* creature;
        std::vector<std::string> calls;
    } cases[] = {{"songbird", {"flute", "trill", "chirps", "buzz"}},
                 {"seal", {"trill", "zap", "whistle", "chug"}},
                 {"alligator", {"bellow", "growl", "hiss", "dance"}},
                 {"elephant", {"rumble", "trumpet", "squeak"}}};
    for (const auto& c : cases) {
        const CreatureDef& d = *find_creature(c.creature);
        ASSERT_EQ(d.calls.size(), c.calls.size());
        for (std::size_t i = 0; i < c.calls.size(); ++i) EXPECT_EQ(d.calls[i].key, c.calls[i]);
    }
    const CreatureDef& bird = *find_creature("songbird");
    const CallDef& trill = bird.calls[1];
    // One opening key plus four for each of 18 notes makes 73.
    EXPECT_EQ(trill.keys.size(), 1u + 18 * 4);
    EXPECT_DOUBLE_EQ(*trill.pitch, 3000.0);
    // Notes start 1/16 s apart from 0, so the eighteenth starts at 17/16 = 1.0625 s; its last key
    // follows 0.046875 s later, at 1.109375 s.
    EXPECT_DOUBLE_EQ(trill.last_time, 17.0 / 16 + 0.046875);
    EXPECT_EQ(trill.keys[1].ramp, Ramp::Step);
    EXPECT_EQ(trill.keys[3].ramp, Ramp::Geometric);

    // The chirps overlap toward the end; their keys still apply in time order.
    const CallDef& chirps = bird.calls[2];
    // The last chirp starts at 8 · 0.076 = 0.608 s and ends 0.07 s later, at 0.678 s.
    EXPECT_DOUBLE_EQ(chirps.last_time, 8 * (0.14 - 0.064) + 0.07);
    // The comparison is order-sensitive, and the indices are not sorted by number.
    EXPECT_EQ(chirps.animated, (std::vector<std::size_t>{2, 3, 0})); // voices, drive, pitch

    const CallDef& hiss = find_creature("alligator")->calls[2];
    // A call without a pitch is allowed; the hiss has none to state.
    EXPECT_FALSE(hiss.pitch.has_value());
    const CallDef& trumpet = find_creature("elephant")->calls[1];
    EXPECT_EQ(trumpet.keys[2].ramp, Ramp::Geometric);
    EXPECT_DOUBLE_EQ(trumpet.last_time, 1.25);
}

TEST(CreatureRegistry, BuiltOnceForAllThreads) {
    // Sized before the threads start, so each thread writes its own slot and the vector never
    // reallocates under them.
    std::vector<const CreatureDef*> seen(4, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = CREATURES().data(); });
    // All threads are joined before the slots are read, which makes their writes visible here.
    for (auto& t : threads) t.join();
    // A second construction would have left some thread with a different address.
    for (const CreatureDef* p : seen) EXPECT_EQ(p, CREATURES().data());
}

} // namespace
} // namespace vocalith::creatures
