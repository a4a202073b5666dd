// The fake plug-in behaves as the flat functions say: neutral values for a null plug-in, the
// engine table's defaults, the editor document's size rule, host-dirty bits cleared by a store.
#include "model/FakePluginPort.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using MirelumeTest::FakePluginPort;

TEST(FakePluginPort, NullPluginGivesNeutralValuesAndChangesNothing) {
    FakePluginPort fake;
    // Set to true first, so the false expected below comes from the null handle and not from a
    // default.
    fake.setHostedFormat(true);
    fake.setExciterModeShadow(nullptr, 7);
    EXPECT_FALSE(fake.isHostedFormat(nullptr));
    EXPECT_EQ(fake.getExciterModeShadow(nullptr), 0);
    EXPECT_EQ(fake.exciterModeShadow(), 0);
    EXPECT_EQ(fake.getParticlesResonatorSend(nullptr), 1.0f);
    EXPECT_EQ(fake.getParamValue(nullptr, 0), 0.0);
    EXPECT_STREQ(fake.getPresetNameShadow(nullptr), "");
    // Starting at -1 makes a write visible; the refused call must leave it alone, and the other
    // outputs may be null.
    int mode = -1;
    EXPECT_FALSE(fake.getAutoShadow(nullptr, &mode, nullptr, nullptr, nullptr));
    EXPECT_EQ(mode, -1);
    // A call with a null plug-in is still recorded, while the setHostedFormat above it is not in
    // the list.
    EXPECT_EQ(fake.callTexts().front(), "qv_set_exciter_mode_shadow(null, 7)");
}

TEST(FakePluginPort, ParametersStartAtTheEngineDefaults) {
    FakePluginPort fake;
    EXPECT_EQ(fake.getParamValue(fake.plugin(), 0), 2.0);  // resonator model
    EXPECT_EQ(fake.getParamValue(fake.plugin(), 7), 0.46); // bloom
    EXPECT_EQ(fake.paramMax(15), 200.0);                   // reverb pre-delay, ms
    EXPECT_EQ(fake.getParamValue(fake.plugin(), 71), 0.0); // past the table
    EXPECT_FALSE(fake.isParamHostDirty(fake.plugin(), 12));
    // A host write sets both the value and its dirty bit; the store below clears the bit and
    // leaves 0.25 in place.
    fake.setHostParamValue(12, 0.25);
    EXPECT_TRUE(fake.isParamHostDirty(fake.plugin(), 12));
    const std::vector<std::uint8_t> doc{'{', '}'};
    fake.storeEditorState(fake.plugin(), doc.data(), 2);
    EXPECT_FALSE(fake.isParamHostDirty(fake.plugin(), 12));
    EXPECT_EQ(fake.getParamValue(fake.plugin(), 12), 0.25);
}

TEST(FakePluginPort, EditorDocumentsFollowTheSizeRule) {
    FakePluginPort fake;
    void* p = fake.plugin();
    // One byte over the limit; the pop_back further down brings it to exactly the limit, which is
    // accepted.
    std::vector<std::uint8_t> big(MirelumeApp::kMaxEditorStateBytes + 1, 'x');
    const std::vector<std::uint8_t> doc{'a', 'b', 'c'};

    fake.storeEditorState(p, doc.data(), 3);
    fake.storeEditorState(p, big.data(), static_cast<int>(big.size())); // refused: the old one stays
    EXPECT_EQ(fake.editorStateSize(p), 3);
    std::uint8_t out[2] = {};
    // A buffer shorter than the document receives its first bytes, and the result is the number
    // copied: 2 of 3.
    EXPECT_EQ(fake.copyEditorState(p, out, 2), 2);
    EXPECT_EQ(out[1], 'b');
    EXPECT_EQ(fake.copyEditorState(p, nullptr, 2), 0);
    fake.storeEditorState(p, doc.data(), 0); // clears
    EXPECT_EQ(fake.editorStateSize(p), 0);

    fake.publishEditorState(p, big.data(), static_cast<unsigned>(big.size()));
    fake.publishEditorState(p, doc.data(), 0);
    EXPECT_TRUE(fake.publishedEditorState().empty());
    big.pop_back();
    fake.publishEditorState(p, big.data(), static_cast<unsigned>(big.size()));
    EXPECT_EQ(fake.publishedEditorState().size(),
              static_cast<std::size_t>(MirelumeApp::kMaxEditorStateBytes));
}

TEST(FakePluginPort, BlockCostsDrainFromTheCursor) {
    FakePluginPort fake;
    for (int c : {10, 20, 30}) fake.addBlockCost(c);
    // Starting at 1 skips the cost 10, so the drain returns 20 and 30 and moves the cursor to 3,
    // where nothing is left.
    std::uint64_t cursor = 1;
    std::int32_t dst[4] = {};
    EXPECT_EQ(fake.perfDrainBlockCosts(fake.plugin(), &cursor, dst, 4), 2);
    EXPECT_EQ(dst[0], 20);
    EXPECT_EQ(cursor, 3u);
    EXPECT_EQ(fake.perfDrainBlockCosts(fake.plugin(), &cursor, dst, 4), 0);
}

} // namespace
