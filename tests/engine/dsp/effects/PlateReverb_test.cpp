#include "effects/PlateReverb.h"
#include "EffectsTestStereo.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "ScopedFlushDenormals.h"

namespace {

using Orvane::PlateReverb;

using effects_test::Stereo;

Stereo ReverbNoise(size_t n, uint32_t seed, float amplitude = 0.5f) {
    Stereo s(n);
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        s.l[i] = amplitude * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
        seed = seed * 1664525u + 1013904223u;
        s.r[i] = amplitude * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
    return s;
}

// The reverb object holds its 64 KiB memory inside, so tests keep it on the heap.
std::unique_ptr<PlateReverb> PreparedReverb(double rate, float mix) {
    auto reverb = std::make_unique<PlateReverb>();
    reverb->Prepare(rate);
    reverb->SetMix(mix);
    return reverb;
}

void ProcessAll(PlateReverb& reverb, Stereo& io) { reverb.Process(io.l.data(), io.r.data(), io.l.size()); }

double Energy(const std::vector<float>& x, size_t from, size_t to) {
    double e = 0.0;
    for (size_t i = from; i < to; ++i) e += static_cast<double>(x[i]) * x[i];
    return e;
}

class PlateReverbRate : public ::testing::TestWithParam<double> {};

TEST_P(PlateReverbRate, MixZeroOnSilentMemoryPassesInputUnchanged) {
    auto reverb = PreparedReverb(GetParam(), 0.0f);
    uint32_t seed = 7;
    for (size_t blockSize : {1u, 255u, 256u, 257u, 1000u, 513u}) {
        Stereo io = ReverbNoise(blockSize, seed++);
        const Stereo in = io;
        ProcessAll(*reverb, io);
        for (size_t i = 0; i < blockSize; ++i) {
            ASSERT_EQ(io.l[i], in.l[i]) << blockSize << " " << i;
            ASSERT_EQ(io.r[i], in.r[i]) << blockSize << " " << i;
        }
    }
}

// Silent stretches skip the lines. A reverb that skips and one that runs every frame in full must
// give the same output to the bit through a tail that dies out, silence, a mix change during the
// silence, and a new sound afterwards.
TEST_P(PlateReverbRate, SkippingSilenceLeavesTheOutputBitIdentical) {
    const double rate = GetParam();
    auto skipping = PreparedReverb(rate, 0.4f);
    auto full = PreparedReverb(rate, 0.4f);
    full->SetSkipSilence(false);
    bool sawSilentCore = false;
    bool awake = false;
    const size_t blocks[] = {64, 7, 256, 1000, 1};
    size_t blockIndex = 0;
    const auto total = static_cast<size_t>(rate * 14.0);
    for (size_t done = 0; done < total;) {
        const size_t n = std::min(blocks[blockIndex++ % 5], total - done);
        Stereo io(n);
        for (size_t i = 0; i < n; ++i) {
            const size_t t = done + i;
            // An impulse at the start, a short burst at 12 s.
            if (t == 0) io.l[i] = 0.8f;
            if (t >= static_cast<size_t>(rate * 12.0) && t < static_cast<size_t>(rate * 12.0) + 500)
                io.r[i] = (t % 7 < 3) ? 0.3f : -0.2f;
        }
        if (done > static_cast<size_t>(rate * 10.0)) {
            skipping->SetMix(0.7f);
            full->SetMix(0.7f);
        }
        Stereo copy = io;
        skipping->Process(io.l.data(), io.r.data(), n);
        full->Process(copy.l.data(), copy.r.data(), n);
        for (size_t i = 0; i < n; ++i) {
            ASSERT_EQ(io.l[i], copy.l[i]) << "frame " << done + i;
            ASSERT_EQ(io.r[i], copy.r[i]) << "frame " << done + i;
        }
        sawSilentCore = sawSilentCore || skipping->Core().Silent();
        done += n;
        if (done > static_cast<size_t>(rate * 12.0) + 500 && done < static_cast<size_t>(rate * 12.5))
            awake = awake || !skipping->Core().Silent();
    }
    EXPECT_TRUE(sawSilentCore) << "the tail never reached exact silence, so nothing was skipped";
    EXPECT_TRUE(awake) << "the burst at 12 s must wake the reverb";
}

// On the audio thread subnormals flush to zero, and a dying damping filter can then stick just
// above the smallest normal number instead of reaching 0. Such a tail must still count as silent
// (the lines are skipped) and the output must stay the same to the bit as the full loop's.
TEST_P(PlateReverbRate, TailStuckAboveTheSubnormalsUnderFlushToZeroIsSkippedBitIdentically) {
    const fpenv::ScopedFlushDenormals flush;
    const double rate = GetParam();
    auto skipping = PreparedReverb(rate, 0.3f);
    auto full = PreparedReverb(rate, 0.3f);
    full->SetSkipSilence(false);
    constexpr size_t kBlock = 512;
    const auto total = static_cast<size_t>(rate * 75.0);
    size_t silentFrom = 0;
    for (size_t done = 0; done < total; done += kBlock) {
        Stereo io(kBlock);
        if (done == 0) {
            io.l[0] = 0.9f;
            io.r[3] = -0.7f;
        }
        if (done >= static_cast<size_t>(rate * 70.0) && done < static_cast<size_t>(rate * 70.0) + 2048)
            io.l[5] = 0.5f; // a new sound after the long silence
        Stereo copy = io;
        skipping->Process(io.l.data(), io.r.data(), kBlock);
        full->Process(copy.l.data(), copy.r.data(), kBlock);
        for (size_t i = 0; i < kBlock; ++i) {
            ASSERT_EQ(io.l[i], copy.l[i]) << "frame " << done + i;
            ASSERT_EQ(io.r[i], copy.r[i]) << "frame " << done + i;
        }
        if (silentFrom == 0 && skipping->Core().Silent()) silentFrom = done;
    }
    EXPECT_GT(silentFrom, 0u) << "the tail never counted as silent, so its lines ran to the end";
    EXPECT_LT(silentFrom, static_cast<size_t>(rate * 70.0));
}

INSTANTIATE_TEST_SUITE_P(FullAndHalfRate, PlateReverbRate, ::testing::Values(48000.0, 96000.0));

struct ParameterCase {
    float size;
    float damping;
    bool freeze;
    float loopGain;
    float lowPass;
};

class PlateReverbMapping : public ::testing::TestWithParam<ParameterCase> {};

TEST_P(PlateReverbMapping, SizeDampingAndFreezeSetLoopGainAndLowPass) {
    const ParameterCase& c = GetParam();
    auto reverb = PreparedReverb(48000.0, 0.3f);
    reverb->SetSize(c.size);
    reverb->SetDamping(c.damping);
    reverb->SetFreeze(c.freeze);
    reverb->Process(nullptr, nullptr, 0); // an empty block still takes the settings over
    EXPECT_FLOAT_EQ(reverb->Core().time(), c.loopGain);
    EXPECT_FLOAT_EQ(reverb->Core().lp(), c.lowPass);
    EXPECT_FLOAT_EQ(reverb->Core().amount(), 0.09f);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlateReverbMapping,
                         ::testing::Values(ParameterCase{0.0f, 0.0f, false, 0.3f, 0.85f},
                                           ParameterCase{1.0f, 1.0f, false, 0.95f, 0.25f},
                                           ParameterCase{0.5f, 0.5f, false, 0.625f, 0.55f},
                                           ParameterCase{0.0f, 0.0f, true, 0.999f, 1.0f},
                                           ParameterCase{NAN, NAN, false, 0.625f, 0.55f},
                                           ParameterCase{7.0f, -3.0f, false, 0.95f, 0.85f}));

TEST(PlateReverb, SettersClampAndReplaceNan) {
    PlateReverb reverb;
    EXPECT_EQ(reverb.Mix(), 0.3f);
    reverb.SetMix(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(reverb.Mix(), 0.3f);
    reverb.SetMix(1.7f);
    EXPECT_EQ(reverb.Mix(), 1.0f);
    reverb.SetSize(-1.0f);
    EXPECT_EQ(reverb.Size(), 0.0f);
    reverb.SetDamping(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(reverb.Damping(), 0.5f);
}

TEST(PlateReverb, HalfRateStartsAt88200Hz) {
    struct Case {
        double rate;
        int32_t divisor;
    };
    for (const Case& c :
         {Case{44100.0, 1}, Case{88199.0, 1}, Case{88200.0, 2}, Case{96000.0, 2}, Case{192000.0, 2},
          Case{std::numeric_limits<double>::quiet_NaN(), 1}, Case{100.0, 1}}) {
        auto reverb = PreparedReverb(c.rate, 0.3f);
        EXPECT_EQ(reverb->RateDivisor(), c.divisor) << c.rate;
    }
}

TEST(PlateReverb, ImpulseGrowsADecorrelatedTailThatLastsLongerWithSize) {
    double late[2] = {0.0, 0.0};
    const float sizes[2] = {0.0f, 1.0f};
    for (int s = 0; s < 2; ++s) {
        auto reverb = PreparedReverb(48000.0, 1.0f);
        reverb->SetSize(sizes[s]);
        Stereo warm(480); // lets the input gain ramp up from the silence of preparation
        ProcessAll(*reverb, warm);
        Stereo io(96000);
        io.l[0] = io.r[0] = 0.5f;
        for (size_t start = 0; start < io.l.size(); start += 480)
            reverb->Process(io.l.data() + start, io.r.data() + start, 480);
        const double early = Energy(io.l, 0, 24000);
        late[s] = Energy(io.l, 48000, 96000);
        EXPECT_GT(early, 1e-3) << sizes[s];
        EXPECT_LT(late[s], early) << "decays";
        size_t differing = 0;
        for (size_t i = 0; i < 24000; ++i) differing += io.l[i] != io.r[i];
        EXPECT_GT(differing, 20000u) << "left and right tails differ";
    }
    EXPECT_GT(late[1], 100.0 * late[0]);
}

TEST(PlateReverb, AnOffsetInTheInputIsNotHeldInTheTail) {
    // A slight constant offset under the sound (a resonator or grain stage leaving one) must not be
    // summed by the loop into a large, lasting one: the wet output carries at most a fraction of it
    // while it comes in, and none of it a second after it stops.
    for (double rate : {48000.0, 96000.0}) {
        SCOPED_TRACE(rate);
        auto reverb = PreparedReverb(rate, 1.0f);
        reverb->SetSize(1.0f);
        const auto second = static_cast<size_t>(rate);
        Stereo io = ReverbNoise(4 * second, 21, 0.2f);
        for (size_t i = 0; i < io.l.size(); ++i) {
            io.l[i] += 0.05f;
            io.r[i] += 0.05f;
        }
        Stereo tail(2 * second);
        ProcessAll(*reverb, io);
        ProcessAll(*reverb, tail);
        auto mean = [](const std::vector<float>& x, size_t from, size_t to) {
            double m = 0.0;
            for (size_t i = from; i < to; ++i) m += x[i];
            return m / static_cast<double>(to - from);
        };
        for (const auto* channel : {&io.l, &io.r})
            EXPECT_LT(std::fabs(mean(*channel, 3 * second, 4 * second)), 0.01);
        for (const auto* channel : {&tail.l, &tail.r})
            EXPECT_LT(std::fabs(mean(*channel, second, 2 * second)), 0.001);
        EXPECT_GT(Energy(io.l, 3 * second, 4 * second), 1.0) << "the noise still rings";
    }
}

TEST(PlateReverb, FreezeMutesInputAndSustainsTheTail) {
    auto frozen = PreparedReverb(48000.0, 1.0f);
    auto open = PreparedReverb(48000.0, 1.0f);
    for (PlateReverb* reverb : {frozen.get(), open.get()}) {
        Stereo burst = ReverbNoise(4800, 3);
        ProcessAll(*reverb, burst);
    }
    frozen->SetFreeze(true);
    double energy[2] = {0.0, 0.0};
    PlateReverb* reverbs[2] = {frozen.get(), open.get()};
    for (int i = 0; i < 2; ++i) {
        for (int block = 0; block < 400; ++block) {
            Stereo io(480);
            ProcessAll(*reverbs[i], io);
            if (block >= 200) energy[i] += Energy(io.l, 0, 480);
        }
    }
    EXPECT_GT(energy[0], 1e-3);
    EXPECT_GT(energy[0], 50.0 * energy[1]);

    // Input is ignored while frozen: a fresh reverb sees nothing to hold, only the dry part passes.
    auto silent = PreparedReverb(48000.0, 0.5f);
    silent->SetFreeze(true);
    Stereo io = ReverbNoise(300, 11);
    const Stereo in = io;
    ProcessAll(*silent, io);
    const float dry = 1.25f * 0.75f; // (1 + a)(1 - a) with a = 0.25
    for (size_t i = 0; i < io.l.size(); ++i) ASSERT_FLOAT_EQ(io.l[i], in.l[i] * dry) << i;
}

TEST(PlateReverb, HalfRateRunsTheCoreAtHalfTheRateOnAveragedPairs) {
    // Mix 1 leaves only the wet path. A 48 kHz reverb fed the pair averages must produce exactly the
    // frames the 96 kHz one holds, and the 96 kHz output must step midway between them.
    auto half = PreparedReverb(96000.0, 1.0f);
    auto full = PreparedReverb(48000.0, 1.0f);
    Stereo in96 = ReverbNoise(5120, 12);
    Stereo in48(in96.l.size() / 2);
    for (size_t i = 0; i < in48.l.size(); ++i) {
        in48.l[i] = (in96.l[2 * i] + in96.l[2 * i + 1]) * 0.5f;
        in48.r[i] = (in96.r[2 * i] + in96.r[2 * i + 1]) * 0.5f;
    }
    for (size_t start = 0; start < in48.l.size(); start += 256) {
        half->Process(in96.l.data() + 2 * start, in96.r.data() + 2 * start, 512);
        full->Process(in48.l.data() + start, in48.r.data() + start, 256);
    }
    for (size_t i = 1; i < in48.l.size(); ++i) {
        ASSERT_EQ(in96.l[2 * i], in48.l[i - 1]) << i;
        ASSERT_EQ(in96.r[2 * i], in48.r[i - 1]) << i;
        ASSERT_NEAR(in96.l[2 * i + 1], 0.5f * (in48.l[i - 1] + in48.l[i]), 1e-6f) << i;
    }
}

TEST(PlateReverb, HalfRatePairPhaseCarriesAcrossBlocks) {
    auto reverb = PreparedReverb(96000.0, 1.0f);
    Stereo warm = ReverbNoise(1001, 5);
    ProcessAll(*reverb, warm); // odd length: the next block starts on the second sample of a pair
    Stereo io = ReverbNoise(2000, 9);
    ProcessAll(*reverb, io);
    for (size_t k = 2; k + 1 < io.l.size(); k += 2)
        ASSERT_NEAR(io.l[k], 0.5f * (io.l[k - 1] + io.l[k + 1]), 1e-6f) << k;
}

TEST(PlateReverb, LongBlocksMatchTheSameFramesInShortBlocks) {
    auto whole = PreparedReverb(48000.0, 0.6f);
    auto split = PreparedReverb(48000.0, 0.6f);
    Stereo warm = ReverbNoise(256, 1);
    Stereo warm2 = warm;
    ProcessAll(*whole, warm);
    ProcessAll(*split, warm2);

    Stereo a = ReverbNoise(1000, 2);
    Stereo b = a;
    ProcessAll(*whole, a);
    size_t start = 0;
    for (size_t n : {256u, 256u, 256u, 232u}) {
        split->Process(b.l.data() + start, b.r.data() + start, n);
        start += n;
    }
    for (size_t i = 0; i < a.l.size(); ++i) {
        ASSERT_EQ(a.l[i], b.l[i]) << i;
        ASSERT_EQ(a.r[i], b.r[i]) << i;
    }
}

// A cell handed over in pieces of any size gives the samples of one Process call over the cell,
// ramps included: the engine relies on it to sound the same at every host block size.
TEST(PlateReverb, ACellInPiecesMatchesTheCellAsOneBlock) {
    constexpr size_t kCell = 64;
    const std::vector<size_t> cuts[] = {{64}, {1, 63}, {7, 7, 7, 7, 7, 7, 7, 7, 7, 1}, {24, 24, 16}, {63, 1}};
    for (const double rate : {48000.0, 96000.0}) // full rate, and the core at half rate
        for (const auto& pieces : cuts) {
            auto whole = PreparedReverb(rate, 0.2f);
            auto split = PreparedReverb(rate, 0.2f);
            Stereo a = ReverbNoise(kCell * 40, 5);
            Stereo b = a;
            for (size_t cell = 0; cell < 40; ++cell) {
                // Settings move now and then, so the dry, send and core ramps all run.
                const float mix = cell % 10 < 5 ? 0.2f : 0.9f;
                const bool freeze = cell % 13 == 12;
                for (PlateReverb* r : {whole.get(), split.get()}) {
                    r->SetMix(mix);
                    r->SetSize(cell % 7 == 3 ? 0.9f : 0.4f);
                    r->SetFreeze(freeze);
                }
                const size_t at = cell * kCell;
                whole->Process(a.l.data() + at, a.r.data() + at, kCell);
                split->BeginCell(kCell);
                size_t offset = at;
                for (size_t n : pieces) {
                    split->ProcessCellPiece(b.l.data() + offset, b.r.data() + offset, n);
                    offset += n;
                }
            }
            for (size_t i = 0; i < a.l.size(); ++i) {
                ASSERT_EQ(a.l[i], b.l[i]) << rate << " Hz, pieces of " << pieces.size() << ", frame " << i;
                ASSERT_EQ(a.r[i], b.r[i]) << rate << " Hz, pieces of " << pieces.size() << ", frame " << i;
            }
        }
}

// The engine's way through the reverb, a cell at a time in pieces, skipping and in full: an impulse
// dies out under flush-to-zero, silence with settled ramps, a mix change and a freeze during the
// silence, then a burst that must sound the same (every bit, signs of zeros included).
TEST(PlateReverb, SilentCellsInPiecesMatchTheFullLoopToTheBit) {
    const fpenv::ScopedFlushDenormals flush;
    constexpr size_t kCell = 64;
    auto skipping = PreparedReverb(48000.0, 0.3f);
    auto full = PreparedReverb(48000.0, 0.3f);
    full->SetSkipSilence(false);
    const size_t pieces[] = {20, 44};
    const size_t cells = 48000 * 62 / kCell;
    size_t silentCells = 0;
    for (size_t cell = 0; cell < cells; ++cell) {
        const double seconds = static_cast<double>(cell * kCell) / 48000.0;
        for (PlateReverb* r : {skipping.get(), full.get()}) {
            r->SetMix(seconds > 55.0 ? 1.0f : 0.3f);
            r->SetFreeze(seconds > 57.0 && seconds < 58.0);
        }
        Stereo io(kCell);
        if (cell == 0) io.l[3] = 0.9f;
        if (seconds > 60.0 && seconds < 60.05) io.r[cell % kCell] = 0.4f;
        if (seconds > 57.5 && seconds < 57.6) io.l[5] = 0.25f; // heard dry only: frozen out
        Stereo copy = io;
        skipping->BeginCell(kCell);
        full->BeginCell(kCell);
        size_t offset = 0;
        for (size_t n : pieces) {
            skipping->ProcessCellPiece(io.l.data() + offset, io.r.data() + offset, n);
            full->ProcessCellPiece(copy.l.data() + offset, copy.r.data() + offset, n);
            offset += n;
        }
        for (size_t i = 0; i < kCell; ++i) {
            ASSERT_EQ(std::bit_cast<uint32_t>(io.l[i]), std::bit_cast<uint32_t>(copy.l[i]))
                << cell << " " << i;
            ASSERT_EQ(std::bit_cast<uint32_t>(io.r[i]), std::bit_cast<uint32_t>(copy.r[i]))
                << cell << " " << i;
        }
        if (skipping->Core().Silent()) ++silentCells;
    }
    EXPECT_GT(silentCells, cells / 4) << "the tail never fell silent, so nothing was skipped";
}

// The core's shortcut for settled silence: once a tail has died and the gains stand still it must
// be taken, give the sample Process gives on every frame, and leave the ring position and the
// oscillators where Process leaves them (a later burst sounds the same).
TEST(PlateReverb, SettledSilenceAdvancesTheCoreLikeProcess) {
    const fpenv::ScopedFlushDenormals flush;
    std::vector<int16_t> memoryA(plate::Reverb::kMemorySize), memoryB(plate::Reverb::kMemorySize);
    plate::Reverb a, b;
    for (plate::Reverb* r : {&a, &b}) {
        r->Init(r == &a ? memoryA.data() : memoryB.data(), 48000.0f);
        r->set_amount(0.4f);
        r->set_time(0.6f);
        r->set_lp(0.5f);
    }
    constexpr size_t kCount = 100; // not a divisor of the oscillator's 32-frame step
    std::vector<plate::Frame<float>> fa(kCount), fb(kCount);
    size_t taken = 0;
    for (size_t call = 0; call < 48000 * 40 / kCount; ++call) {
        for (auto& f : fa) f = {0.0f, 0.0f};
        if (call == 0) fa[0] = {0.7f, -0.2f};
        if (call == 48000 * 38 / kCount) fa[9] = {0.3f, 0.3f}; // a burst after the shortcut ran
        fb = fa;
        float out = 1.0f;
        const bool silentIn = call != 0 && call != 48000 * 38 / kCount;
        if (silentIn && a.ProcessSettledSilence(kCount, out)) {
            ++taken;
            for (auto& f : fa) f = {out, out};
        } else {
            a.Process(fa.data(), kCount);
        }
        b.Process(fb.data(), kCount);
        for (size_t i = 0; i < kCount; ++i) {
            ASSERT_EQ(std::bit_cast<uint32_t>(fa[i].l), std::bit_cast<uint32_t>(fb[i].l)) << call << " " << i;
            ASSERT_EQ(std::bit_cast<uint32_t>(fa[i].r), std::bit_cast<uint32_t>(fb[i].r)) << call << " " << i;
        }
    }
    EXPECT_GT(taken, 48000 * 10 / kCount) << "the shortcut was never taken";
}

TEST(PlateReverb, MixChangeRampsTheDryGainAcrossOneBlock) {
    auto reverb = PreparedReverb(48000.0, 0.0f);
    Stereo first(64);
    ProcessAll(*reverb, first);
    reverb->SetFreeze(true); // keeps the wet path silent so the dry ramp shows alone
    reverb->SetMix(1.0f);
    Stereo io(100);
    for (float& v : io.l) v = 1.0f;
    ProcessAll(*reverb, io);
    EXPECT_NEAR(io.l[0], 0.99f, 1e-5f);
    EXPECT_NEAR(io.l[49], 0.5f, 1e-5f);
    EXPECT_NEAR(io.l[99], 0.0f, 1e-5f);
}

TEST(PlateReverb, NonFiniteInputDoesNotSilenceTheTail) {
    auto reverb = PreparedReverb(48000.0, 1.0f);
    Stereo io = ReverbNoise(2400, 4);
    io.l[100] = std::numeric_limits<float>::quiet_NaN();
    io.r[200] = std::numeric_limits<float>::infinity();
    ProcessAll(*reverb, io);
    Stereo tail(4800);
    ProcessAll(*reverb, tail);
    for (float v : tail.l) ASSERT_TRUE(std::isfinite(v));
    EXPECT_GT(Energy(tail.l, 0, tail.l.size()), 1e-4);
}

TEST(PlateReverb, OverloadClipsInsteadOfWrapping) {
    auto reverb = PreparedReverb(48000.0, 1.0f);
    Stereo loud(4800);
    for (size_t i = 0; i < loud.l.size(); ++i) loud.l[i] = loud.r[i] = (i / 50) % 2 ? 1000.0f : -1000.0f;
    ProcessAll(*reverb, loud);
    Stereo tail(48000);
    ProcessAll(*reverb, tail);
    // Each line holds at most full scale, so the tail stays within a few times the wet level.
    for (float v : tail.l) ASSERT_LT(std::fabs(v), 50.0f);
    for (float v : tail.r) ASSERT_LT(std::fabs(v), 50.0f);
}

TEST(PlateReverb, PrepareClearsTheTail) {
    auto reverb = PreparedReverb(48000.0, 1.0f);
    Stereo burst = ReverbNoise(4800, 8);
    ProcessAll(*reverb, burst);
    reverb->Prepare(48000.0);
    Stereo io(4800);
    ProcessAll(*reverb, io);
    for (float v : io.l) ASSERT_EQ(v, 0.0f);
}

TEST(PlateReverb, ProcessAllocatesNothing) {
    for (double rate : {48000.0, 96000.0}) {
        auto reverb = PreparedReverb(rate, 0.7f);
        Stereo io = ReverbNoise(4096, 6);
        testing_support::AllocationScope scope;
        ProcessAll(*reverb, io);
        reverb->SetFreeze(true);
        ProcessAll(*reverb, io);
        EXPECT_EQ(scope.Count(), 0) << rate;
    }
}

} // namespace

namespace {

// The core over `frames` frames of `input` in pieces of `piece` frames, the gain ramps held across
// each 64-frame cell as the engine holds them; returns the frames it gives back.
std::vector<plate::Frame<float>> RunCoreInPieces(const std::vector<plate::Frame<float>>& input,
                                                 size_t piece) {
    std::vector<int16_t> memory(plate::Reverb::kMemorySize);
    plate::Reverb core;
    core.Init(memory.data(), 48000.0f);
    std::vector<plate::Frame<float>> frames = input;
    constexpr size_t kCell = 64;
    for (size_t cell = 0; cell * kCell < frames.size(); ++cell) {
        core.set_amount(cell % 9 < 4 ? 0.3f : 0.8f);
        core.set_time(cell % 5 == 2 ? 0.95f : 0.6f);
        core.set_lp(cell % 7 < 3 ? 0.4f : 0.8f);
        const size_t begin = cell * kCell;
        const size_t end = std::min(begin + kCell, frames.size());
        core.BeginRamps(end - begin);
        for (size_t at = begin; at < end; at += piece)
            core.Process(frames.data() + at, std::min(piece, end - at));
    }
    return frames;
}

} // namespace

// The core steps several frames at once where a call has them: frame by frame and in whole cells it
// gives the same frames to the bit, through the ring's wrap and every slot of it, the oscillators'
// steps, and an input loud enough to clip the loop.
TEST(PlateReverb, CoreFramesOneByOneMatchTheCoreInWholeCells) {
    std::vector<plate::Frame<float>> input(40000);
    uint32_t seed = 11;
    for (size_t i = 0; i < input.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        const float noise = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
        const float level = i % 12000 < 3000 ? 0.5f : (i % 12000 < 3200 ? 60.0f : 0.0f);
        input[i] = {level * noise, -0.5f * level * noise};
    }
    const std::vector<plate::Frame<float>> whole = RunCoreInPieces(input, 64);
    for (size_t piece : {size_t{1}, size_t{3}, size_t{13}}) {
        const std::vector<plate::Frame<float>> pieces = RunCoreInPieces(input, piece);
        for (size_t i = 0; i < input.size(); ++i) {
            ASSERT_EQ(std::bit_cast<uint32_t>(whole[i].l), std::bit_cast<uint32_t>(pieces[i].l))
                << "pieces of " << piece << ", frame " << i;
            ASSERT_EQ(std::bit_cast<uint32_t>(whole[i].r), std::bit_cast<uint32_t>(pieces[i].r))
                << "pieces of " << piece << ", frame " << i;
        }
    }
    double tail = 0.0;
    for (size_t i = 9000; i < 12000; ++i) tail += std::fabs(whole[i].l);
    EXPECT_GT(tail, 1.0); // the loop rings between the bursts
}
