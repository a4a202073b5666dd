// The texture-mix fader's rules on a real kit engine and the real patch: the readout at the ends
// and between, and the write path (the caller's mix, the engine, then the patch) for every write.
#include "model/MixControlModel.h"

#include <foundation/MainQueue.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace MirelumeApp;

TEST(MixControlModel, ReadoutNamesTheEndsAndCutsThePercentage) {
    struct Case {
        float mix;
        const char* text;
    };
    for (const Case c : {Case{0.0f, "ORVANE"}, Case{0.001f, "ORVANE"}, Case{-0.5f, "ORVANE"},
                         Case{0.0015f, "0%"}, Case{0.01f, "1%"}, Case{0.65f, "65%"}, Case{0.9989f, "99%"},
                         Case{0.999f, "PARTICLES"}, Case{1.0f, "PARTICLES"}, Case{0.295f, "29%"}})
        EXPECT_EQ(MixControlModel::readout(c.mix), c.text) << c.mix;
}

TEST(MixControlModel, EveryWriteReachesTheEngineBeforeThePatchPublishes) {
    foundation::ManualDriver driver;
    OrvaneKit::OrvaneEngine engine(48000, 512);
    OrvaneKit::OrvanePatch patch;
    float mix = 0.2f;
    MixControlModel model(
        engine, [&] { return mix; }, [&](float v) { mix = v; }, patch);
    std::vector<std::string> seen;
    auto sub = patch.params.subscribe(
        [&](const OrvaneKit::OrvanePresetParams& p) {
            seen.push_back(std::to_string(p.textureMix) + "/" + std::to_string(engine.textureMix()));
        },
        foundation::SubscribeOptions{.dropFirst = 1});
    model.write(0.3f);
    model.write(0.3f); // the current value is written again
    model.write(MixControlModel::kDefault);
    EXPECT_EQ(seen,
              (std::vector<std::string>{"0.300000/0.300000", "0.300000/0.300000", "0.650000/0.650000"}));
    EXPECT_EQ(mix, 0.65f);
    EXPECT_EQ(model.readout(), "65%");

    // A binding that limits what it stores: engine and patch take what it holds, not the request.
    MixControlModel limited(
        engine, [&] { return mix; }, [&](float v) { mix = std::min(v, 0.5f); }, patch);
    limited.write(0.9f);
    EXPECT_EQ(seen.back(), "0.500000/0.500000");
}
