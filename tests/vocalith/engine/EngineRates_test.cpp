// Engines built directly (not through the flat interface, which refuses such rates) at rates no
// voice is made for: construction and rendering stay defined and the output stays finite.
#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace vocalith::engine {
namespace {

TEST(EngineRates, AbsurdRatesBuildABoundedVoiceThatRendersFiniteSamples) {
    const double inf = std::numeric_limits<double>::infinity();
    const double rates[] = {inf, -inf, std::numeric_limits<double>::quiet_NaN(), 0.0, -44100.0, 1e9};
    for (double rate : rates) {
        SCOPED_TRACE(rate);
        auto e = std::make_unique<Engine>(rate, BodyMix{0.0, 0.0});
        e->set_gate(1.0);
        std::vector<float> out(256);
        e->render(out.data(), out.size());
        for (float x : out) ASSERT_TRUE(std::isfinite(x));
        EXPECT_LE(e->voice().airway().network().segment_count(), 5u * 1024u + 2u);
    }
}

} // namespace
} // namespace vocalith::engine
