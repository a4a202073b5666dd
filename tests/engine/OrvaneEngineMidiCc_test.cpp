// The MIDI controller map through the engine's flat interface: the render functions tick
// it, and every function is safe with a null engine.
#include "EngineTestSupport.h"
#include "orvane_midi_cc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Applied {
    int target;
    float value;
};

// The context must be the test's own vector of Applied, and it has to stay alive for as long as
// the engine may call back.
void record(void* context, int target, float value) {
    static_cast<std::vector<Applied>*>(context)->push_back({target, value});
}

void renderOnce(OrvaneEngine* e, int32_t frames = 480) {
    StereoBlock out(frames);
    orve_render(e, nullptr, out.left.data(), out.right.data(), frames);
}

// The string is built up to the terminator the encoder writes, so a map without overrides comes
// back as an empty string.
std::string encode(OrvaneEngine* e) {
    char text[4096];
    orve_midi_cc_overrides_encode(e, text, sizeof text);
    return text;
}

} // namespace

TEST(EngineMidiCc, EveryFunctionIsSafeWithANullEngine) {
    orve_midi_cc_set_apply(nullptr, &record, nullptr);
    orve_midi_cc_set_channel(nullptr, 3);
    EXPECT_EQ(orve_midi_cc_get_channel(nullptr), -1);
    EXPECT_FALSE(orve_midi_cc_in(nullptr, 0, 21, 64));
    CMidiCcChange changes[4];
    EXPECT_EQ(orve_midi_cc_take_changes(nullptr, changes, 4), 0);
    // Starts as true so that the check below proves the null call wrote false to it.
    bool assigned = true;
    CMidiCcMapEntry entry{};
    EXPECT_EQ(orve_midi_cc_slot(nullptr, 21, &assigned, &entry), 0);
    EXPECT_FALSE(assigned);
    orve_midi_cc_learn(nullptr, 7, 79, 0, 0.0f, 1.0f);
    orve_midi_cc_clear(nullptr, 21);
    orve_midi_cc_restore(nullptr, 21);
    orve_midi_cc_reset(nullptr);
    orve_midi_cc_learn_arm(nullptr, 79, 0, 0.0f, 1.0f);
    orve_midi_cc_learn_cancel(nullptr);
    EXPECT_FALSE(orve_midi_cc_learn_armed(nullptr));
    EXPECT_EQ(orve_midi_cc_learn_take(nullptr), -1);
    // Filled with visible characters so that the empty string below can only come from a
    // terminator written by the call.
    char text[8] = "#######";
    EXPECT_EQ(orve_midi_cc_overrides_encode(nullptr, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(orve_midi_cc_overrides_encode(nullptr, nullptr, 0), 0);
    orve_midi_cc_overrides_decode(nullptr, "7=X;");
}

// The slot call returns 0 for an entry of the default map; the learn test below gets 1 for an
// overridden one. Assignment is reported separately through the flag.
TEST(EngineMidiCc, ANewEngineHasTheDefaultMapAndNoCallback) {
    EnginePtr e = MakeEngine();
    EXPECT_EQ(orve_midi_cc_get_channel(e.get()), -1);
    EXPECT_FALSE(orve_midi_cc_learn_armed(e.get()));
    EXPECT_EQ(orve_midi_cc_learn_take(e.get()), -1);
    EXPECT_EQ(encode(e.get()), "");
    bool assigned = false;
    CMidiCcMapEntry entry{};
    EXPECT_EQ(orve_midi_cc_slot(e.get(), 110, &assigned, &entry), 0);
    EXPECT_TRUE(assigned);
    EXPECT_EQ(entry.target, 61);
    EXPECT_STREQ(entry.label, "Head 1 Speed");
    // A controller that the default map assigns is still refused while there is no callback to
    // receive its value.
    EXPECT_FALSE(orve_midi_cc_in(e.get(), 0, 21, 64)) << "no callback yet";
}

TEST(EngineMidiCc, EachRenderCallAppliesReceivedControllersBeforeRendering) {
    EnginePtr e = MakeEngine();
    std::vector<Applied> applied;
    // Room for 64 entries up front keeps record from reallocating the vector while a render call
    // is running it.
    applied.reserve(64);
    orve_midi_cc_set_apply(e.get(), &record, &applied);
    EXPECT_TRUE(orve_midi_cc_in(e.get(), 0, 21, 127));
    // This controller is accepted like the first, but its value never reaches the callback, which
    // is why only one entry is expected after the render.
    EXPECT_TRUE(orve_midi_cc_in(e.get(), 0, 86, 127)); // reverb freeze: engine-internal
    EXPECT_TRUE(applied.empty()) << "values wait for the render call";
    renderOnce(e.get());
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].target, 1);
    EXPECT_EQ(applied[0].value, 1.0f);

    StereoBlock out(480);
    orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 0);
    orve_render(e.get(), nullptr, nullptr, out.right.data(), 480);
    // Received before the zero-frame call, so that call has a value it could deliver. The value
    // stays pending until orve_render_fx ticks the map, which shows that both render functions do
    // so.
    orve_midi_cc_in(e.get(), 0, 22, 127);
    orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 0);
    EXPECT_EQ(applied.size(), 1u) << "no frames, no tick";
    StereoBlock through(480);
    orve_render_fx(e.get(), nullptr, through.left.data(), through.right.data(), out.left.data(),
                   out.right.data(), 480);
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(applied[1].target, 2);
}

TEST(EngineMidiCc, ChannelFilterAndChangeList) {
    EnginePtr e = MakeEngine();
    std::vector<Applied> applied;
    orve_midi_cc_set_apply(e.get(), &record, &applied);
    orve_midi_cc_set_channel(e.get(), 3);
    EXPECT_EQ(orve_midi_cc_get_channel(e.get()), 3);
    EXPECT_FALSE(orve_midi_cc_in(e.get(), 4, 21, 64));
    EXPECT_TRUE(orve_midi_cc_in(e.get(), 3, 21, 64));
    // Right channel, but controller numbers end at 127.
    EXPECT_FALSE(orve_midi_cc_in(e.get(), 3, 128, 64));
    // Channels run from 0 to 15. Setting 16 turns the filter off and reads back as -1, so channel
    // 9 is accepted next.
    orve_midi_cc_set_channel(e.get(), 16);
    EXPECT_EQ(orve_midi_cc_get_channel(e.get()), -1);
    EXPECT_TRUE(orve_midi_cc_in(e.get(), 9, 116, 127));
    CMidiCcChange changes[4];
    // The list fills without a render call and holds only the two accepted controllers, not the
    // two refused ones. Taking it empties it, so the second take returns 0.
    ASSERT_EQ(orve_midi_cc_take_changes(e.get(), changes, 4), 2);
    EXPECT_EQ(changes[0].cc, 21);
    EXPECT_EQ(changes[1].cc, 116);
    // Changes carry the value scaled to the controller's range, not 0 to 1: the full 127 on
    // controller 116 reads 10.
    EXPECT_EQ(changes[1].value, 10.0f);
    EXPECT_EQ(orve_midi_cc_take_changes(e.get(), changes, 4), 0);
}

TEST(EngineMidiCc, LearnClearAndOverridesThroughTheFlatInterface) {
    EnginePtr e = MakeEngine();
    std::vector<Applied> applied;
    orve_midi_cc_set_apply(e.get(), &record, &applied);
    orve_midi_cc_learn_arm(e.get(), 79, 0, 0.0f, 1.0f);
    EXPECT_TRUE(orve_midi_cc_learn_armed(e.get()));
    // The first controller received while armed becomes the learned one, with no render call
    // needed. Its number can be taken once; after that the call returns -1 again.
    EXPECT_TRUE(orve_midi_cc_in(e.get(), 0, 7, 127));
    EXPECT_EQ(orve_midi_cc_learn_take(e.get()), 7);
    EXPECT_EQ(orve_midi_cc_learn_take(e.get()), -1);
    bool assigned = false;
    EXPECT_EQ(orve_midi_cc_slot(e.get(), 7, &assigned, nullptr), 1);
    EXPECT_TRUE(assigned);
    orve_midi_cc_clear(e.get(), 21);
    // L marks a learned entry and X a cleared one. The last two fields are the range as the bit
    // patterns of its floats, 00000000 for 0.0 and 3f800000 for 1.0, so no digits are lost in
    // text.
    EXPECT_EQ(encode(e.get()), "7=L,79,0,00000000,3f800000;21=X;");
    // Without a buffer the call only measures: 27 characters for the first record and 5 for the
    // second, terminator not counted.
    EXPECT_EQ(orve_midi_cc_overrides_encode(e.get(), nullptr, 0), 32);

    EnginePtr other = MakeEngine();
    // This override is there to be lost: decoding replaces the whole set and does not merge, so 50
    // is missing from the text below.
    orve_midi_cc_learn(other.get(), 50, 3, 0, 0.0f, 1.0f);
    orve_midi_cc_overrides_decode(other.get(), encode(e.get()).c_str());
    EXPECT_EQ(encode(other.get()), "7=L,79,0,00000000,3f800000;21=X;");
    // Restoring removes the override itself, so 21 drops out of the text and follows the default
    // map again.
    orve_midi_cc_restore(other.get(), 21);
    EXPECT_EQ(encode(other.get()), "7=L,79,0,00000000,3f800000;");
    orve_midi_cc_learn(other.get(), 9, 1, 1, -1.0f, 1.0f);
    orve_midi_cc_reset(other.get());
    EXPECT_EQ(encode(other.get()), "");
    // The second record is valid on its own, but the unknown letter in the first makes the decoder
    // reject the text as a whole.
    orve_midi_cc_overrides_decode(other.get(), "7=Z;21=X;");
    EXPECT_EQ(encode(other.get()), "");
}
