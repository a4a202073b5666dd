// The engine's render loop, gate and release, and its real-time safety.
#include "AllocationCounter.h"

#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace vocalith::engine {
namespace {

std::unique_ptr<Engine> make_engine(double female = 0.0, double child = 0.0) {
    return std::make_unique<Engine>(48000.0, BodyMix{female, child});
}

// Makes a gesture with a single target. The other slots keep their default, so each test moves one
// articulator at a time.
Gesture gesture(std::size_t slot, double value, double onset, double release_at, double group) {
    Gesture g;
    g.onset = onset;
    g.attack = 0.05;
    g.releaseAt = release_at;
    g.release = 0.1;
    g.weight = 1.0;
    g.group = group;
    g.targets[slot] = value;
    return g;
}

// A voice doing something: voiced, moving the jaw and the pitch.
void excite(Engine& e) {
    e.set_gate(1.0);
    // The jaw gesture starts and is let go within the 5120 samples (about 0.107 s) of the
    // splitting test, so changes of the score fall in the middle of calls.
    const Gesture gs[] = {gesture(Slot::jaw, 1.5, 0.01, 0.03, 100.0),
                          gesture(Slot::pitchHz, 180.0, 0.0, 0.5, 101.0)};
    e.voice().score().add_all(gs);
}

// Both engines get the same score and gate but differently cut calls. Any state that depended on
// where a call ends, rather than on the running sample count, would make the outputs drift apart.
TEST(Engine, SplittingACallDoesNotChangeTheOutput) {
    auto whole = make_engine();
    auto split = make_engine();
    excite(*whole);
    excite(*split);
    std::vector<float> a(128 * 40), b(a.size());
    for (std::size_t at = 0; at < a.size(); at += 128) whole->render(a.data() + at, 128);
    // 100 + 28 first, then awkward sizes crossing frame and control-tick boundaries.
    const std::size_t sizes[] = {100, 28, 1, 63, 64, 200, 7, 129, 300};
    std::size_t at = 0;
    for (std::size_t i = 0; at < b.size(); ++i) {
        // The last piece is cut to what is left, so the split engine renders exactly as many
        // samples as the whole one.
        const std::size_t n = std::min(sizes[i % std::size(sizes)], b.size() - at);
        split->render(b.data() + at, n);
        at += n;
    }
    // Bytes are compared because the outputs must be identical, not merely close.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    EXPECT_EQ(whole->sample_count(), a.size());
    EXPECT_EQ(split->sample_count(), a.size());
    // Two silent engines would also agree, so the output must carry some energy.
    double energy = 0.0;
    for (float x : a) energy += double(x) * x;
    EXPECT_GT(energy, 0.0);
}

TEST(Engine, ZeroSamplesDoNothing) {
    auto e = make_engine();
    // A null buffer is allowed as long as no samples are asked for.
    e->render(nullptr, 0);
    EXPECT_EQ(e->sample_count(), 0u);
    EXPECT_EQ(e->voice().now(), 0.0);
}

TEST(Engine, CreatedForABodyMix) {
    // An even female mix blends the pitch and the scale, yet the body keeps the male name.
    auto e = make_engine(0.5, 0.0);
    EXPECT_NEAR(e->voice().source().f0, 150.16657417681327, 1e-9);
    EXPECT_EQ(e->voice().body().name, "Adult male");
    EXPECT_DOUBLE_EQ(e->voice().body().scale, 0.95);
    EXPECT_EQ(e->voice().oversampling(), 2u);
    EXPECT_EQ(e->voice().gate(), 0.0);
    EXPECT_GE(e->scratch().capacity(), Engine::kScratchCapacity);
    auto child = std::make_unique<Engine>(96000.0, BodyMix{0.0, 1.0});
    EXPECT_EQ(child->voice().source().f0, 260.0);
    EXPECT_EQ(child->voice().oversampling(), 1u);
    EXPECT_EQ(child->voice().body().name, "Child");
}

// The range is 0 to 1.5. A NaN passes through the clamp into the voice, so the voice itself has to
// keep the output finite.
TEST(Engine, GateIsClampedButNaNIsKept) {
    auto e = make_engine();
    e->set_gate(2.0);
    EXPECT_EQ(e->voice().gate(), 1.5);
    e->set_gate(-1.0);
    EXPECT_EQ(e->voice().gate(), 0.0);
    e->set_gate(0.7);
    EXPECT_EQ(e->voice().gate(), 0.7);
    e->set_gate(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(e->voice().gate()));
    std::vector<float> out(4800);
    e->render(out.data(), out.size());
    for (float x : out) ASSERT_TRUE(std::isfinite(x));
}

// Release acts by group and by time. A gesture that has begun gets its release moved up to now,
// one that has not begun is removed, and another group keeps its release time of 5.
TEST(Engine, ReleaseFadesOneGroupAtTheEngineTime) {
    auto e = make_engine();
    std::vector<float> out(4800); // 0.1 s
    e->render(out.data(), out.size());
    const double now = e->voice().now();
    const Gesture gs[] = {gesture(Slot::jaw, 1.0, 0.0, 5.0, 100.0),       // holding
                          gesture(Slot::tbX, 3.0, now + 1.0, 5.0, 100.0), // not yet begun
                          gesture(Slot::tbY, 7.0, 0.0, 5.0, 101.0)};      // another group
    e->voice().score().add_all(gs);
    e->release(100.0);
    const auto left = e->voice().score().gestures();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].releaseAt, now);
    EXPECT_EQ(left[1].releaseAt, 5.0);
}

// All buffers and gestures are made before the counting scope opens, so the count covers just the
// calls that must be usable on the audio thread. Rendering goes on after the release and the read
// to catch allocations those might cause later.
TEST(Engine, RenderReleaseAndTelemetryAllocateNothing) {
    auto e = make_engine();
    TelemetrySnapshot snap;
    e->telemetry(snap); // reserves the snapshot, as the handle does at creation
    std::vector<float> out(48000);
    excite(*e);
    testing_support::AllocationScope scope;
    e->render(out.data(), 24000);
    e->release(100.0);
    e->telemetry(snap);
    e->render(out.data() + 24000, 24000);
    e->telemetry(snap);
    VocalithTelemetry record;
    fill_record(snap, record);
    // The count is checked before the sample loop so that nothing the assertions do can add to it.
    EXPECT_EQ(scope.Count(), 0);
    for (float x : out) ASSERT_TRUE(std::isfinite(x));
}

} // namespace
} // namespace vocalith::engine
