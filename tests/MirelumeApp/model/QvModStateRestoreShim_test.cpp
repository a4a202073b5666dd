// The state-restore bridge on a real engine: pushes reach the engine through an adopting wrapper
// that leaves the handle alive, and every document result is decoded back.
#include "model/QvModStateRestoreShim.h"

#include <OrvaneKit/OrvanePresetParams.h>
#include <orvane.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using MirelumeApp::QvModStateRestoreShim;
using OrvaneKit::OrvanePresetParams;

// The test owns the engine and destroys it once, when the pointer goes out of scope. A bridge call
// that also destroyed the handle would cause a double free here.
struct EngineDeleter {
    void operator()(::OrvaneEngine* e) const { orve_destroy(e); }
};
using EnginePtr = std::unique_ptr<::OrvaneEngine, EngineDeleter>;

// The block size of 512 and the rate of 48000 are the same figures the tests pass to the bridge,
// so the adopting wrapper describes the engine as it was created.
EnginePtr makeEngine() { return EnginePtr(orve_create(512, 48000.0)); }

// The encode result is dereferenced without a check, so use this only with patches that can be
// encoded.
std::string documentOf(const OrvanePresetParams& p) { return *p.encode(); }

// The pointer is valid only while the string lives and is unchanged. That is why the tests keep
// each document in a named variable instead of passing a temporary.
const std::uint8_t* bytesOf(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// Turns a bridge result back into a patch. A missing or undecodable result records a failure and
// yields a default patch, so the caller goes on without dereferencing nothing; the fatal
// assertions cannot be used in a function that returns a value.
OrvanePresetParams decoded(const std::optional<QvModStateRestoreShim::Bytes>& bytes) {
    EXPECT_TRUE(bytes.has_value());
    if (!bytes) return {};
    auto p = OrvanePresetParams::decode(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    EXPECT_TRUE(p.hasValue());
    return p ? *p : OrvanePresetParams{};
}

// A refusal is -1 and a success is the number of slots. The default patch has no slot set up by
// the test and still counts 8, so the figure tells how many slots the patch holds, not how many
// are in use.
TEST(QvModStateRestoreShim, PushRefusesEmptyOrForeignBytesAndCountsSlotsOfAPatch) {
    auto engine = makeEngine();
    const std::string patch = documentOf({});
    // Valid JSON of the wrong shape, against the next text, which is not JSON at all. Both must be
    // refused.
    const std::string notAPatch = "[1, 2, 3]";
    const std::string notJson = "bloom=0.3";

    EXPECT_EQ(QvModStateRestoreShim::push(engine.get(), 48000, 512, bytesOf(patch), 0), -1);
    EXPECT_EQ(QvModStateRestoreShim::push(engine.get(), 48000, 512, bytesOf(patch), -5), -1);
    EXPECT_EQ(QvModStateRestoreShim::push(engine.get(), 48000, 512, nullptr, 10), -1);
    EXPECT_EQ(QvModStateRestoreShim::push(nullptr, 48000, 512, bytesOf(patch),
                                          static_cast<std::int64_t>(patch.size())),
              -1);
    EXPECT_EQ(QvModStateRestoreShim::push(engine.get(), 48000, 512, bytesOf(notAPatch),
                                          static_cast<std::int64_t>(notAPatch.size())),
              -1);
    EXPECT_EQ(QvModStateRestoreShim::push(engine.get(), 48000, 512, bytesOf(notJson),
                                          static_cast<std::int64_t>(notJson.size())),
              -1);
    EXPECT_EQ(QvModStateRestoreShim::push(engine.get(), 48000, 512, bytesOf(patch),
                                          static_cast<std::int64_t>(patch.size())),
              8);
}

// Only slot 2 is set up, with one route to the first head's pan. The bloom change rides in the
// same document to show that a push takes the slots and nothing else of the sound.
TEST(QvModStateRestoreShim, PushedSlotsDriveTheEngineAndTheHandleOutlivesTheCall) {
    auto engine = makeEngine();
    OrvanePresetParams p;
    p.modSlots[2].type = OrvaneKit::OrvaneModSlot::Kind::lfo;
    p.modSlots[2].routes = {{OrvaneKit::OrvaneModTarget::head1Pan, 0.5f}};
    p.bloom = 0.33f; // not a slot: push leaves it alone
    const std::string doc = documentOf(p);
    const float bloomBefore = orve_get_bloom(engine.get());
    ASSERT_EQ(QvModStateRestoreShim::push(engine.get(), 48000, 512, bytesOf(doc),
                                          static_cast<std::int64_t>(doc.size())),
              8);
    // The adopting wrapper is gone; the engine renders on and reports the pushed route.
    std::vector<float> left(512), right(512);
    // Rendering after the call proves the handle is still alive. If the wrapper had destroyed the
    // engine on its way out, this would use freed memory.
    orve_render(engine.get(), nullptr, left.data(), right.data(), 512);
    std::uint8_t active[64] = {};
    // The engine fills one flag per target, indexed by the target's enum value. The request for 52
    // flags fits within the 64-byte array.
    orve_mod_read_target_active(engine.get(), active, 52);
    EXPECT_EQ(active[static_cast<int>(OrvaneKit::OrvaneModTarget::head1Pan)], 1);
    // Exact equality is right here because the value should not have been written at all.
    EXPECT_EQ(orve_get_bloom(engine.get()), bloomBefore);
}

// Mode, slot B and slot A get the distinct values 7, 3 and 5, so outputs returned in the wrong
// order would be noticed.
TEST(QvModStateRestoreShim, PushPatchAppliesTheSoundAndReportsTheExciterShadows) {
    auto engine = makeEngine();
    OrvanePresetParams p;
    p.bloom = 0.12f;
    p.delayMix = 0.4f;
    p.exciterMode = 7;
    p.exciterSlotBKind = 3;
    p.exciterSlotAKind = 5;
    const std::string doc = documentOf(p);
    const auto n = static_cast<std::int64_t>(doc.size());

    // The document carries no -9, so an output that was never written can be told from one that
    // was.
    std::int32_t mode = -9, slotB = -9, slotA = -9;
    ASSERT_TRUE(
        QvModStateRestoreShim::pushPatch(engine.get(), 48000, 512, bytesOf(doc), n, &mode, &slotB, &slotA));
    EXPECT_EQ(mode, 7);
    EXPECT_EQ(slotB, 3);
    EXPECT_EQ(slotA, 5);
    EXPECT_NEAR(orve_get_bloom(engine.get()), 0.12f, 1e-6f);
    EXPECT_NEAR(orve_get_delay_mix(engine.get()), 0.4f, 1e-6f);

    // No out-pointers: still pushed, still true.
    p.bloom = 0.77f;
    const std::string second = documentOf(p);
    EXPECT_TRUE(QvModStateRestoreShim::pushPatch(engine.get(), 48000, 512, bytesOf(second),
                                                 static_cast<std::int64_t>(second.size()), nullptr, nullptr,
                                                 nullptr));
    EXPECT_NEAR(orve_get_bloom(engine.get()), 0.77f, 1e-6f);

    // Failures leave the outs and the engine alone.
    const std::string broken = "{\"bloom\": ";
    // The earlier success left 7, 3 and 5 in these variables, so they are reset before checking
    // that a failed push does not touch them.
    mode = slotB = slotA = -9;
    EXPECT_FALSE(QvModStateRestoreShim::pushPatch(engine.get(), 48000, 512, bytesOf(broken),
                                                  static_cast<std::int64_t>(broken.size()), &mode, &slotB,
                                                  &slotA));
    // This document is good and only its count is zero. It holds a bloom of 0.12, so applying it
    // by mistake would replace the 0.77 checked below.
    EXPECT_FALSE(
        QvModStateRestoreShim::pushPatch(engine.get(), 48000, 512, bytesOf(doc), 0, &mode, &slotB, &slotA));
    EXPECT_EQ(mode, -9);
    EXPECT_EQ(slotB, -9);
    EXPECT_EQ(slotA, -9);
    EXPECT_NEAR(orve_get_bloom(engine.get()), 0.77f, 1e-6f);
}

struct TempoCase {
    float tempo;
    float expected;
};

// Zero, negative, infinite and NaN tempos leave the factory's 132 in place, and 95.5 replaces it.
// Bloom is checked as well, so the tempo change must not disturb the rest.
TEST(QvModStateRestoreShim, FactoryStateTakesOnlyAFinitePositiveTempo) {
    OrvanePresetParams factory;
    factory.tempoBpm = 132.0f;
    factory.bloom = 0.2f;
    const std::string doc = documentOf(factory);
    const TempoCase cases[] = {{0.0f, 132.0f},
                               {-1.0f, 132.0f},
                               {std::numeric_limits<float>::infinity(), 132.0f},
                               {std::numeric_limits<float>::quiet_NaN(), 132.0f},
                               {95.5f, 95.5f}};
    for (const auto& c : cases) {
        // The cases share the same assertions, so the trace names the tempo that failed.
        SCOPED_TRACE(c.tempo);
        // With no current patch and no held key, the tempo is the only input that can alter the
        // factory document.
        const auto result = decoded(QvModStateRestoreShim::factoryState(
            bytesOf(doc), static_cast<std::int64_t>(doc.size()), nullptr, 0, false, c.tempo));
        EXPECT_EQ(result.tempoBpm, c.expected);
        EXPECT_EQ(result.bloom, 0.2f);
    }
}

// Factory and current patch differ in key, scale and reverb mix. A held key takes 55 and 9 from
// the current patch but leaves the mix at the factory's 0.6. The tempo of 0 keeps that rule out of
// the result.
TEST(QvModStateRestoreShim, FactoryStateHoldsTheKeyOnlyWithADecodableCurrentPatch) {
    OrvanePresetParams factory;
    factory.rootNote = 40;
    factory.scaleID = 2;
    factory.reverbMix = 0.6f;
    OrvanePresetParams current;
    current.rootNote = 55;
    current.scaleID = 9;
    current.reverbMix = 0.1f;
    const std::string factoryDoc = documentOf(factory);
    const std::string currentDoc = documentOf(current);
    const std::string garbage = "not a patch";
    const auto fn = static_cast<std::int64_t>(factoryDoc.size());

    auto held = decoded(QvModStateRestoreShim::factoryState(bytesOf(factoryDoc), fn, bytesOf(currentDoc),
                                                            static_cast<std::int64_t>(currentDoc.size()),
                                                            true, 0.0f));
    EXPECT_EQ(held.rootNote, 55);
    EXPECT_EQ(held.scaleID, 9);
    EXPECT_EQ(held.reverbMix, 0.6f); // everything else is the factory's

    // Same documents as before with only the flag changed, so the difference in key is due to the
    // flag.
    auto notHeld = decoded(QvModStateRestoreShim::factoryState(bytesOf(factoryDoc), fn, bytesOf(currentDoc),
                                                               static_cast<std::int64_t>(currentDoc.size()),
                                                               false, 0.0f));
    EXPECT_EQ(notHeld.rootNote, 40);
    EXPECT_EQ(notHeld.scaleID, 2);

    struct Absent {
        const std::uint8_t* bytes;
        std::int64_t count;
    };
    // Three ways of having no usable current patch: a null pointer, a count of zero on good bytes,
    // and bytes that do not decode. The hold request then has nothing to hold, and the factory key
    // 40 with scale 2 stays.
    const Absent absent[] = {{nullptr, 0},
                             {bytesOf(currentDoc), 0},
                             {bytesOf(garbage), static_cast<std::int64_t>(garbage.size())}};
    for (const auto& a : absent) {
        auto r = decoded(
            QvModStateRestoreShim::factoryState(bytesOf(factoryDoc), fn, a.bytes, a.count, true, 0.0f));
        EXPECT_EQ(r.rootNote, 40);
        EXPECT_EQ(r.scaleID, 2);
    }

    // The factory document, unlike the current one, is required: without bytes that decode there
    // is no result.
    EXPECT_FALSE(QvModStateRestoreShim::factoryState(bytesOf(factoryDoc), 0, nullptr, 0, true, 1.0f));
    EXPECT_FALSE(QvModStateRestoreShim::factoryState(
        bytesOf(garbage), static_cast<std::int64_t>(garbage.size()), nullptr, 0, true, 1.0f));
}

// The five fields start away from their baseline values so that the reset shows, while bloom, root
// note and bank name are set to show that they survive.
TEST(QvModStateRestoreShim, FactoryBaselineResetsOnlyItsFiveFields) {
    OrvanePresetParams stored;
    stored.headEnabled = {true, true, true};
    stored.droneLevel = 0.2f;
    stored.parallelMode = 2;
    stored.motorSpeed = 3;
    stored.motorRateHz = 2.5f;
    stored.bloom = 0.9f;
    stored.rootNote = 60;
    stored.tuningBankName = "bank";
    const std::string doc = documentOf(stored);

    const auto result =
        decoded(QvModStateRestoreShim::factoryBaseline(bytesOf(doc), static_cast<std::int64_t>(doc.size())));
    // The expectation is the stored patch with five edits, compared as a whole. A sixth field
    // touched by the reset would therefore fail too.
    OrvanePresetParams expected = stored;
    expected.headEnabled = {true, false, false};
    expected.droneLevel = 1.0f;
    expected.parallelMode = 0;
    expected.motorSpeed = 0;
    // The baseline has no motor rate at all, which differs from a rate of zero.
    expected.motorRateHz.reset();
    EXPECT_EQ(result, expected);

    EXPECT_FALSE(QvModStateRestoreShim::factoryBaseline(bytesOf(doc), 0));
    EXPECT_FALSE(QvModStateRestoreShim::factoryBaseline(nullptr, 12));
    const std::string garbage = "}{";
    EXPECT_FALSE(QvModStateRestoreShim::factoryBaseline(bytesOf(garbage), 2));
}

} // namespace
