// The state-restore bridge as the plug-in meets it: registered through the one hook, reached
// through the flat functions, and used by a real plug-in object at creation.
#include "bridge/QvEditorBridgeServices.h"
#include "model/QvDesktopInit.h"

#include "PluginFixture.h"
#include "qv_bridge.h"
#include "qv_editor.h"

#include <OrvaneKit/OrvanePresetParams.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using OrvaneKit::OrvanePresetParams;

// Lets a unique_ptr own the engine's C handle, so it is destroyed through orve_destroy and not
// through delete.
struct EngineDeleter {
    void operator()(::OrvaneEngine* e) const { orve_destroy(e); }
};

// Callers assert that n is positive first: the flat functions report failure as -1, which the cast
// to size_t would turn into a huge length. A failed decode is recorded and a default patch
// returned, so the caller can go on without reading an empty result.
OrvanePresetParams decodeBytes(const std::uint8_t* bytes, int n) {
    auto p = OrvanePresetParams::decode(
        std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n)));
    EXPECT_TRUE(p.hasValue());
    return p ? *p : OrvanePresetParams{};
}

std::string documentOf(const OrvanePresetParams& p) { return *p.encode(); }
// Borrows the string's storage, so the string has to outlive the call it is passed to; the tests
// keep their documents in named locals for that.
const std::uint8_t* bytesOf(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// Registers the bridge before each test and clears the hook afterwards, because the registration
// is global and would otherwise reach the tests that follow.
class EditorBridgeFlat : public ::testing::Test {
protected:
    EditorBridgeFlat() { MirelumeApp::registerEditorBridge(); }
    ~EditorBridgeFlat() override { qv::registerEditorServices(nullptr); }

    // Block size first and sample rate second here; the push functions below take the sample rate
    // first.
    std::unique_ptr<::OrvaneEngine, EngineDeleter> engine{orve_create(512, 48000.0)};
    // One mebibyte, room enough for the documents written in these tests. It is reused by every
    // call, so a result is decoded before the next call overwrites it.
    std::vector<std::uint8_t> dst = std::vector<std::uint8_t>(1 << 20);
};

// The first check needs all five operations set, the second needs all eight others null. An
// operation added to the table by mistake fails the second.
TEST_F(EditorBridgeFlat, TheTableFillsTheFiveBridgeOperationsOnly) {
    const qv::EditorServices s = MirelumeApp::stateRestoreBridgeServices();
    EXPECT_TRUE(s.pushModSlots && s.pushPatch && s.factoryState && s.desktopInitPatch && s.factoryBaseline);
    EXPECT_FALSE(s.open || s.view || s.close || s.pullState || s.reseed || s.midiCcEngineTarget ||
                 s.debugDroneLevel || s.debugSetDroneLevel);
    EXPECT_NE(qv::editorServices(), nullptr);
}

TEST_F(EditorBridgeFlat, DesktopInitPatchIsTheStandaloneStartingPatch) {
    const int n = QvDesktopInitPatch(dst.data(), static_cast<int>(dst.size()));
    ASSERT_GT(n, 0);
    EXPECT_EQ(decodeBytes(dst.data(), n), MirelumeApp::QvDesktopInit::params());
    EXPECT_EQ(QvDesktopInitPatch(dst.data(), 8), -1); // does not fit
}

TEST_F(EditorBridgeFlat, PushesReachTheEngineThroughTheFlatFunctions) {
    OrvanePresetParams p;
    p.bloom = 0.35f;
    // Mode 4, slot B 2 and slot A 6 all differ, so outputs handed back in the wrong order would
    // show.
    p.exciterMode = 4;
    p.exciterSlotBKind = 2;
    p.exciterSlotAKind = 6;
    const std::string doc = documentOf(p);
    const int n = static_cast<int>(doc.size());

    EXPECT_EQ(QvPushModSlotsFromState(engine.get(), 48000, 512, bytesOf(doc), n), 8);
    // The pointer is valid but the length is zero: an empty document is refused with -1.
    EXPECT_EQ(QvPushModSlotsFromState(engine.get(), 48000, 512, bytesOf(doc), 0), -1);

    int mode = 0, slotB = 0, slotA = 0;
    // The outputs come as mode, slot B, slot A, with B before A.
    ASSERT_TRUE(QvPushPatchFromState(engine.get(), 48000, 512, bytesOf(doc), n, &mode, &slotB, &slotA));
    EXPECT_EQ(mode, 4);
    EXPECT_EQ(slotB, 2);
    EXPECT_EQ(slotA, 6);
    EXPECT_NEAR(orve_get_bloom(engine.get()), 0.35f, 1e-6f);
    // The three outputs are optional; null pointers leave the push itself successful.
    EXPECT_TRUE(QvPushPatchFromState(engine.get(), 48000, 512, bytesOf(doc), n, nullptr, nullptr, nullptr));
}

// Each expected value tells which source won: root note 57 comes from the current patch and not
// the factory's 40, tempo 95.5 from the argument and not the factory's 100. The baseline takes the
// factory patch alone, keeps its root note 40, but leaves only the first head on and puts the
// drone level at 1.
TEST_F(EditorBridgeFlat, FactoryMergeAndBaselineThroughTheFlatFunctions) {
    OrvanePresetParams factory;
    factory.rootNote = 40;
    factory.tempoBpm = 100.0f;
    factory.headEnabled = {true, true, true};
    factory.droneLevel = 0.2f;
    OrvanePresetParams current;
    current.rootNote = 57;
    const std::string f = documentOf(factory);
    const std::string c = documentOf(current);

    int n =
        QvResolveFactoryPatch(bytesOf(f), static_cast<int>(f.size()), bytesOf(c), static_cast<int>(c.size()),
                              true, 95.5, dst.data(), static_cast<int>(dst.size()));
    ASSERT_GT(n, 0);
    auto merged = decodeBytes(dst.data(), n);
    EXPECT_EQ(merged.rootNote, 57);
    // 95.5 has an exact 32-bit form, so plain equality holds.
    EXPECT_EQ(merged.tempoBpm, 95.5f);
    // A tempo no 32-bit float holds is taken as none.
    n = QvResolveFactoryPatch(bytesOf(f), static_cast<int>(f.size()), nullptr, 0, true, 1e300, dst.data(),
                              static_cast<int>(dst.size()));
    ASSERT_GT(n, 0);
    EXPECT_EQ(decodeBytes(dst.data(), n).tempoBpm, 100.0f);

    n = QvApplyFactoryBaseline(bytesOf(f), static_cast<int>(f.size()), dst.data(),
                               static_cast<int>(dst.size()));
    ASSERT_GT(n, 0);
    auto base = decodeBytes(dst.data(), n);
    EXPECT_EQ(base.headEnabled, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(base.droneLevel, 1.0f);
    EXPECT_EQ(base.rootNote, 40);
    const std::string garbage = "nope";
    EXPECT_EQ(QvApplyFactoryBaseline(bytesOf(garbage), 4, dst.data(), static_cast<int>(dst.size())), -1);
}

// A real plug-in object made after the registration stores the standalone starting patch as its
// editor document, as the application does at start.
class EditorBridgePlugin : public host_test::PluginFixture {
protected:
    // Runs before start() makes the plug-in object, which needs the bridge in place while it is
    // being created.
    EditorBridgePlugin() { MirelumeApp::registerEditorBridge(); }
    ~EditorBridgePlugin() override { qv::registerEditorServices(nullptr); }
};

TEST_F(EditorBridgePlugin, ANewObjectStartsFromTheDesktopInitPatch) {
    start();
    const int size = qv_editor_state_size(p());
    ASSERT_GT(size, 0);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // Asks for the size first, then copies into a buffer of just that size; the copy has to report
    // the same number of bytes.
    ASSERT_EQ(qv_copy_editor_state(p(), bytes.data(), size), size);
    EXPECT_EQ(decodeBytes(bytes.data(), size), MirelumeApp::QvDesktopInit::params());
}

} // namespace
