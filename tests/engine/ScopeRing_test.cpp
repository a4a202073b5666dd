// The scope ring skips the stores of silence into a ring that already holds only silence; what a
// reader copies out must still be exactly what storing every frame would leave.
#include "ScopeRing.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace {

using Orvane::StereoScopeRing;

// Blocks of sound, long and short runs of +0 (past a whole ring), -0 and WriteZeros, against a
// plain model that stores every frame.
TEST(ScopeRing, SilentWritesLeaveTheRingAsStoringEveryFrameWould) {
    auto ring = std::make_unique<StereoScopeRing>();
    std::vector<float> modelL(StereoScopeRing::kFrames, 0.0f), modelR(StereoScopeRing::kFrames, 0.0f);
    uint32_t written = 0;
    auto write = [&](const std::vector<float>& l, const std::vector<float>& r) {
        ring->Write(l.data(), r.data(), static_cast<int32_t>(l.size()));
        for (size_t i = 0; i < l.size(); ++i) {
            modelL[(written + i) % StereoScopeRing::kFrames] = l[i];
            modelR[(written + i) % StereoScopeRing::kFrames] = r[i];
        }
        written += static_cast<uint32_t>(l.size());
    };
    auto writeZeros = [&](int32_t n) {
        ring->WriteZeros(n);
        for (int32_t i = 0; i < n; ++i) {
            modelL[(written + static_cast<uint32_t>(i)) % StereoScopeRing::kFrames] = 0.0f;
            modelR[(written + static_cast<uint32_t>(i)) % StereoScopeRing::kFrames] = 0.0f;
        }
        written += static_cast<uint32_t>(n);
    };
    auto expectSame = [&](int step) {
        ASSERT_EQ(ring->counter.load(), written) << "step " << step;
        for (uint32_t s = 0; s < StereoScopeRing::kFrames; ++s) {
            ASSERT_EQ(std::bit_cast<uint32_t>(ring->Read(s, 0)), std::bit_cast<uint32_t>(modelL[s]))
                << "slot " << s << " step " << step;
            ASSERT_EQ(std::bit_cast<uint32_t>(ring->Read(s, 1)), std::bit_cast<uint32_t>(modelR[s]))
                << "slot " << s << " step " << step;
        }
    };
    uint32_t seed = 7;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int step = 0; step < 400; ++step) {
        const int32_t n = static_cast<int32_t>(1 + next() % 300);
        const uint32_t kind = next() % 6;
        std::vector<float> l(static_cast<size_t>(n), 0.0f), r(static_cast<size_t>(n), 0.0f);
        if (kind == 0) {
            for (int32_t i = 0; i < n; ++i)
                l[static_cast<size_t>(i)] = static_cast<float>(next() % 100) * 0.01f;
        } else if (kind == 1) {
            r[static_cast<size_t>(n - 1)] = -0.0f; // a single -0 is a stored value of its own
        } else if (kind == 2) {
            writeZeros(n);
            expectSame(step);
            continue;
        }
        write(l, r);
        expectSame(step);
    }
}

} // namespace
