// The texture-mix fader's engine calls against the recording fake: one setter call per write,
// made before the patch publishes, also for a write of the current value.
#include "model/MixControlModel.h"

#include "FlatRecorder.h"

#include <foundation/MainQueue.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace MirelumeApp;

TEST(MixControlRecorded, OneSetterCallPerWriteBeforeThePublication) {
    foundation::ManualDriver driver;
    flat_recorder::reset();
    OrvaneKit::OrvaneEngine engine(48000, 512);
    OrvaneKit::OrvanePatch patch;
    float mix = 0.4f;
    MixControlModel model(
        engine, [&] { return mix; }, [&](float v) { mix = v; }, patch);
    std::vector<std::size_t> settersAtPublication;
    auto sub = patch.params.subscribe(
        [&](const OrvaneKit::OrvanePresetParams&) {
            settersAtPublication.push_back(flat_recorder::callsTo("orve_set_texture_mix").size());
        },
        foundation::SubscribeOptions{.dropFirst = 1});
    model.write(0.4f);
    model.write(0.65f);
    EXPECT_EQ(settersAtPublication, (std::vector<std::size_t>{1, 2}));
    const auto calls = flat_recorder::callsTo("orve_set_texture_mix");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].text(), "orve_set_texture_mix(h, 0.4)");
    EXPECT_EQ(calls[1].text(), "orve_set_texture_mix(h, 0.65)");
}
