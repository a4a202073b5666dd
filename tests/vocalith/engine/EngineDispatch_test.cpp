// What the engine runs besides the human voice: the beat player at frame starts, and a
// creature voice that takes over rendering.
#include "engine/Engine.h"

#include "creatures/CreatureVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace vocalith::engine {
namespace {

std::unique_ptr<Engine> default_engine() { return std::make_unique<Engine>(48000.0, BodyMix{}); }

// Sums in double so that a long buffer loses no precision. The buffer must not be empty, or the
// division gives NaN.
double rms(const std::vector<float>& x) {
    double sum = 0.0;
    for (float v : x) sum += double(v) * v;
    return std::sqrt(sum / double(x.size()));
}

} // namespace

TEST(EngineDispatch, TheBeatPlayerSchedulesOnlyWhenEnabled) {
    auto e = default_engine();
    // The pattern is set before the player is enabled, so the empty score after the first render
    // is due to the switch and not to a lack of steps.
    const BeatPatternEntry pattern[] = {BeatStep{std::nullopt, std::nullopt, Label("B")}, std::nullopt};
    e->beat_player().set_pattern(pattern);
    std::vector<float> out(4800);
    e->render(out.data(), out.size());
    EXPECT_TRUE(e->voice().score().empty()) << "a new engine's player is off";

    e->beat_player().set_enabled(true);
    e->render(out.data(), out.size());
    EXPECT_FALSE(e->voice().score().empty());
    for (float v : out) ASSERT_TRUE(std::isfinite(v));
}

TEST(EngineDispatch, ACreatureVoiceRendersInsteadOfTheHumanVoice) {
    auto e = default_engine();
    const auto* def = creatures::find_creature("alligator");
    ASSERT_NE(def, nullptr);
    auto creature = std::make_unique<creatures::CreaturePlayer>(*def, 48000.0);
    // The call has to be started here, while the test still owns the creature; the next line moves
    // ownership into the engine.
    ASSERT_TRUE(creature->start_call(0));
    e->set_creature(std::move(creature));
    // The player gets both a pattern and its switch. Without either one the score would stay empty
    // anyway and the check below would prove nothing about the creature.
    e->beat_player().set_enabled(true);
    const BeatPatternEntry pattern[] = {BeatStep{std::nullopt, std::nullopt, Label("B")}};
    e->beat_player().set_pattern(pattern);

    std::vector<float> out(48000);
    e->render(out.data(), out.size());
    EXPECT_GT(rms(out), 1e-4);
    EXPECT_TRUE(e->voice().score().empty()) << "the beat player rests while a creature sings";
    EXPECT_EQ(e->voice().now(), 0.0) << "the human voice does not run";

    // Removing the creature hands rendering back to the human voice. Its clock stood at 0 until
    // now, so one short block is enough to show it running.
    e->set_creature(nullptr);
    e->render(out.data(), 256);
    EXPECT_GT(e->voice().now(), 0.0);
}

} // namespace vocalith::engine
