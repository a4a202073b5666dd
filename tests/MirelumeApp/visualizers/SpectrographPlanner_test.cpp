// The spectrograph's planner without a GPU: the column against a DFT computed in double precision
// and scaled as a packed split-complex transform reports it, the window, the FFT size by quality,
// the ring's column, the ripples' ageing, note and pointer rules, and the record bytes.
#include "visualizers/SpectrographPlanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

namespace {

using namespace MirelumeApp;
using OrvaneKit::VizQuality;

// Puts the same value in both channels, so the mono mix of a frame is exactly at(i) and the
// expected spectrum can be worked out from one function.
std::vector<VizFloatPair> signal(std::size_t frames, const std::function<float(std::size_t)>& at) {
    std::vector<VizFloatPair> out;
    for (std::size_t i = 0; i < frames; ++i) out.push_back({at(i), at(i)});
    return out;
}

// The expected column: the windowed mono signal's DFT in double precision, every value doubled,
// bin 0 carrying DC and Nyquist together.
std::vector<float> referenceColumn(const std::vector<VizFloatPair>& scope, std::size_t n) {
    // Only the first n frames count. With fewer than n, the rest of x keeps its zeros, which is
    // the zero padding.
    const std::size_t m = std::min(scope.size(), n);
    std::vector<double> x(n, 0.0);
    // The window spans the m frames present, not the n points of the transform. With 320 frames at
    // 512 points it closes at frame 320 and 192 zeros follow. Its factor runs from 0 up to 1.633
    // in the middle and averages 0.8165.
    for (std::size_t i = 0; i < m; ++i)
        x[i] = 0.5 * (double(scope[i].first) + double(scope[i].second)) * 0.8165 *
               (1.0 - std::cos(2.0 * std::numbers::pi * double(i) / double(m)));
    std::vector<float> column(n / 2);
    // There are n/2 values for n/2 + 1 distinct frequencies, which is why the Nyquist term has no
    // bin of its own and has to share bin 0.
    for (std::size_t k = 0; k < n / 2; ++k) {
        std::complex<double> sum = 0;
        for (std::size_t i = 0; i < n; ++i)
            sum += x[i] * std::polar(1.0, -2.0 * std::numbers::pi * double(k * i) / double(n));
        double magnitude = 2.0 * std::abs(sum);
        if (k == 0) {
            double nyquist = 0;
            // At the Nyquist frequency the DFT's rotating factor is just +1 and -1 in turn, so an
            // alternating sum gives that term without complex numbers.
            for (std::size_t i = 0; i < n; ++i) nyquist += x[i] * ((i % 2) ? -1.0 : 1.0);
            // DC and Nyquist are both real for a real signal, so they combine as the two legs of
            // one magnitude, as if they were the real and imaginary parts of bin 0.
            magnitude = 2.0 * std::hypot(sum.real(), nyquist);
        }
        // Compresses the level and caps it at 1. A sine of amplitude 0.01 centred on a bin gives a
        // ratio of about 0.0082 and a value near 0.63. The cap is reached at a ratio of about
        // 0.030, so the matching cases use quiet signals; a capped bin would hide differences.
        column[k] = float(std::min(3.4 * std::pow(magnitude / double(n), 0.35), 1.0));
    }
    return column;
}

void expectColumnsNear(const std::vector<float>& got, const std::vector<float>& want) {
    // A fatal assertion leaves only this helper, which is enough to keep the loop below from
    // indexing past the shorter column.
    ASSERT_EQ(got.size(), want.size());
    // Near zero the compression's slope is steep, so the comparison is also made on the magnitude
    // the value came from, where single precision's rounding is small against the signal.
    const auto magnitude = [](float v) { return std::pow(double(v) / 3.4, 1.0 / 0.35); };
    for (std::size_t k = 0; k < got.size(); ++k) {
        EXPECT_NEAR(magnitude(got[k]), magnitude(want[k]), 2e-7) << "bin " << k;
        // At a value of 0.1 the slope is about 830, so the 2e-7 allowed in magnitude becomes
        // roughly 1.7e-4 here, just inside the 2e-4 limit. Below 0.1 the slope grows and this
        // direct comparison would fail on rounding alone.
        if (want[k] > 0.1f) {
            EXPECT_NEAR(got[k], want[k], 2e-4f) << "bin " << k;
        }
    }
}

TEST(SpectrographPlanner, TheColumnMatchesTheScaledDft) {
    struct Case {
        const char* what;
        std::size_t frames;
        VizQuality quality;
        std::function<float(std::size_t)> at;
    };
    // The signals are picked so that a wrong path shows. Unequal DC and Nyquist levels check the
    // shared bin 0, and the jump to 0.5 after frame 256 would change the column plainly if any
    // later frame were read.
    const Case cases[] = {
        {"a quiet sine at bin 20", 256, VizQuality::medium,
         [](std::size_t i) {
             return 0.01f * float(std::sin(2.0 * std::numbers::pi * 20.0 * double(i) / 256.0));
         }},
        {"DC plus Nyquist", 256, VizQuality::low,
         [](std::size_t i) { return 0.002f + ((i % 2) ? -0.003f : 0.003f); }},
        {"320 frames at 256 points use the first 256", 320, VizQuality::low,
         [](std::size_t i) { return i < 256 ? 0.001f * float(i % 7) : 0.5f; }},
        {"320 frames at 512 points are zero-padded under a 320-point window", 320, VizQuality::high,
         [](std::size_t i) { return 0.004f * float(std::sin(0.37 * double(i))); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SpectrographPlanner p;
        const int n = SpectrographPlanner::fftSize(c.quality);
        // A new planner already has the 256-point transform, so only the high quality case has to
        // adopt another one before computing.
        if (n != p.n()) p.adopt(SpectroFFT::make(n));
        const auto scope = signal(c.frames, c.at);
        expectColumnsNear(p.computeColumn(scope), referenceColumn(scope, std::size_t(n)));
        // The taper is as long as the frames used: 256 for 320 frames at 256 points, but 320 for
        // the same frames at 512 points.
        EXPECT_EQ(p.taper().size(), std::min<std::size_t>(c.frames, std::size_t(n)));
    }
}

TEST(SpectrographPlanner, AFullScaleSineSaturatesAndSilenceIsZero) {
    SpectrographPlanner p;
    const auto sine = signal(256, [](std::size_t i) {
        return float(std::sin(2.0 * std::numbers::pi * 20.0 * double(i) / 256.0));
    });
    // A full-scale sine has a ratio of about 0.82, which would compress to roughly 3.2, so the cap
    // makes bin 20 exactly 1.
    EXPECT_EQ(p.computeColumn(sine)[20], 1.0f);
    for (float v : p.computeColumn(signal(256, [](std::size_t) { return 0.0f; }))) EXPECT_EQ(v, 0.0f);
    // Fills the column with a loud signal first, so the zeros expected next must really be written
    // by the empty scope and can't be left over from the silent one.
    p.computeColumn(sine);
    for (float v : p.computeColumn({})) EXPECT_EQ(v, 0.0f) << "an empty scope writes a zero column";
}

// Follows the ring through a change of size. Each plan call writes one column and moves on, and
// adopting a transform sends the write position back to 0 and drops the taper, since both belong
// to the old size.
TEST(SpectrographPlanner, FftSizeFollowsQualityAndANewSizeRestartsTheRing) {
    EXPECT_EQ(SpectrographPlanner::fftSize(VizQuality::low), 256);
    EXPECT_EQ(SpectrographPlanner::fftSize(VizQuality::medium), 256);
    EXPECT_EQ(SpectrographPlanner::fftSize(VizQuality::high), 512);
    EXPECT_EQ(SpectrographPlanner::fftSize(VizQuality::ultra), 512);
    SpectrographPlanner p;
    ASSERT_TRUE(p.ready());
    EXPECT_EQ(p.bins(), 128);
    VizFrameInput f;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p.plan(f).column, std::uint32_t(i));
    p.adopt(SpectroFFT::make(512));
    EXPECT_EQ(p.bins(), 256);
    EXPECT_EQ(p.writeCol(), 0u);
    EXPECT_TRUE(p.taper().empty());
    const auto& plan = p.plan(f);
    // The plan names the column it has just filled, while writeCol() already points at the next
    // one.
    EXPECT_EQ(plan.column, 0u);
    EXPECT_EQ(plan.values.size(), 256u);
    EXPECT_EQ(plan.u.bins, 256u);
    p.adopt(nullptr);
    EXPECT_EQ(p.bins(), 256) << "a transform that could not be made leaves the old size";
    // One plan since the size change and these 300 make 301, which wraps to column 45. A result of
    // 44 would mean that the failed adopt had restarted the ring.
    for (int i = 0; i < 300; ++i) p.plan(f);
    EXPECT_EQ(p.writeCol(), 301u % 256u) << "the ring wraps at 256 columns";
}

VizFrameInput onsetFrame(float note, float velocity = 1, std::int64_t count = 1, float dt = 1.0f / 60) {
    VizFrameInput f;
    f.dt = dt;
    f.noteOnsets.push_back({0, note, velocity, count});
    return f;
}

TEST(SpectrographPlanner, NoteRipplesSitByPitchAndMergeWithinAQuarterSecond) {
    struct Case {
        float note;
        float y;
    };
    // Pitch maps to height as 1 - (note - 24) / 84, held between 0.15 and 0.92. Note 66 lands at
    // 0.5, note 24 would give 1 and is held at 0.92, and note 127 would fall below 0 and is held
    // at 0.15. Notes 30.7 and 95.4 sit right at the two limits.
    for (const Case c : {Case{24, 0.92f}, Case{30.7f, 0.92f}, Case{95.4f, 0.15f}, Case{127, 0.15f},
                         Case{66, 1.0f - 42.0f / 84.0f}}) {
        SpectrographPlanner p;
        p.plan(onsetFrame(c.note));
        ASSERT_EQ(p.rippleCount(), 1u) << c.note;
        EXPECT_FLOAT_EQ(p.ripple(0).u, 0.9f);
        EXPECT_FLOAT_EQ(p.ripple(0).v, c.y) << c.note;
        EXPECT_FLOAT_EQ(p.ripple(0).amp, 1.0f * 0.38f);
    }
    SpectrographPlanner p;
    p.plan(onsetFrame(40, 0.5f, 6));
    // Velocity 1 gives a base of 0.38 and velocity 0.5 gives 0.29. A count of 6 is treated as 4,
    // which raises the factor from 1.0 to 1.6.
    EXPECT_FLOAT_EQ(p.ripple(0).amp, 1.6f * 0.29f) << "the count counts up to four";
    // A ripple ages at most 1/60 s per frame, so after five frames it is no older than about 0.083
    // s and still within the merging time.
    for (int i = 0; i < 5; ++i) p.plan(VizFrameInput{});
    p.plan(onsetFrame(90, 0.0f));
    ASSERT_EQ(p.rippleCount(), 1u) << "a second onset within 0.15 s moves the same ripple";
    EXPECT_FLOAT_EQ(p.ripple(0).v, 1.0f - 66.0f / 84.0f);
    EXPECT_EQ(p.ripple(0).age, 0.0f);
    // Merging takes the new position and restarts the age but keeps the larger amp, so an onset of
    // velocity 0 can't dim a ripple that is already showing.
    EXPECT_FLOAT_EQ(p.ripple(0).amp, 1.6f * 0.29f) << "the louder amp stays";
    for (int i = 0; i < 10; ++i) p.plan(VizFrameInput{});
    p.plan(onsetFrame(90));
    EXPECT_EQ(p.rippleCount(), 2u) << "later it adds one";
    p.plan(onsetFrame(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(p.rippleCount(), 2u) << "a note that is not finite is skipped";
}

TEST(SpectrographPlanner, RipplesAgeAtMostASixtiethPerFrameAndDie) {
    SpectrographPlanner p;
    p.plan(onsetFrame(60));
    VizFrameInput slow;
    slow.dt = 1.0f / 30;
    p.plan(slow);
    // The frame lasted 1/30 s but only 1/60 s was added. The frame that created the ripple left
    // its age at 0.
    EXPECT_FLOAT_EQ(p.ripple(0).age, 1.0f / 60);
    // A negative, NaN or infinite step adds no age at all, so one bad frame can neither kill a
    // ripple nor leave it with an age that no longer compares.
    for (float bad :
         {-1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        slow.dt = bad;
        p.plan(slow);
        EXPECT_FLOAT_EQ(p.ripple(0).age, 1.0f / 60) << bad;
    }
    slow.dt = 1.0f / 30;
    // Starts at 1 because the first slow frame above has already aged the ripple once. The limit
    // of 200 ends the loop if ripples stop dying.
    int frames = 1;
    while (p.rippleCount() > 0 && frames < 200) {
        p.plan(slow);
        ++frames;
    }
    // 78 steps of 1/60 s come to 1.3 s, and the 79th goes past it. At 1/30 s a frame that takes
    // about 2.63 s of real time.
    EXPECT_EQ(frames, 79) << "1.3 s of capped ageing at 30 fps is about 2.6 s";
    // The remembered note ripple has to go with the ripple itself, or a later onset could merge
    // into an index that is no longer filled.
    EXPECT_FALSE(p.noteRippleIndex().has_value());
}

VizFrameInput touchFrame(float x, float y, bool active = true) {
    VizFrameInput f;
    f.dt = 1.0f / 60;
    f.touch.active = active;
    f.touch.uv = {x, y};
    f.touch.strength = 0.5f;
    return f;
}

TEST(SpectrographPlanner, PointerRipplesFollowTravelAndTheThirteenthPushesOutTheOldest) {
    SpectrographPlanner p;
    p.plan(touchFrame(0.1f, 0.5f));
    EXPECT_EQ(p.rippleCount(), 1u);
    EXPECT_FLOAT_EQ(p.ripple(0).amp, 0.85f);
    p.plan(touchFrame(0.13f, 0.5f));
    EXPECT_EQ(p.rippleCount(), 1u) << "0.03 of travel is not enough";
    // Travel is counted from the last spawn at 0.1, not from the previous frame at 0.13. That
    // makes it 0.05, where the last frame's step of 0.02 would have been too short.
    p.plan(touchFrame(0.15f, 0.5f));
    EXPECT_EQ(p.rippleCount(), 2u);
    // A release and a press at the same spot cover no distance, so the third ripple can only come
    // from the press itself.
    p.plan(touchFrame(0.15f, 0.5f, false));
    p.plan(touchFrame(0.15f, 0.5f));
    EXPECT_EQ(p.rippleCount(), 3u) << "a new press spawns at once";
    // Nine steps of 0.05, from 0.2 to 0.6, each spawn one ripple and bring the three to the full
    // twelve. All of this takes well under 1.3 s, so none dies of age meanwhile.
    for (int i = 0; i < 9; ++i) p.plan(touchFrame(0.2f + 0.05f * float(i), 0.5f));
    ASSERT_EQ(p.rippleCount(), 12u);
    // Copied by value, because the next spawn shifts the list and index 1 then holds a different
    // ripple.
    const SpectroRipple second = p.ripple(1);
    p.plan(touchFrame(0.9f, 0.9f));
    ASSERT_EQ(p.rippleCount(), 12u);
    EXPECT_EQ(p.ripple(0).u, second.u) << "the oldest went";
    EXPECT_FLOAT_EQ(p.ripple(11).u, 0.9f);
}

TEST(SpectrographPlanner, RecordsAndResetAndReplay) {
    EXPECT_EQ(SpectrographPlanner::rippleBufferBytes, 12 * sizeof(SpectroRipple));
    const auto frames = [] {
        std::vector<VizFrameInput> out;
        for (int i = 0; i < 40; ++i) {
            // Mixes the inputs that spawn ripples: a note at frame 5, then a pointer held and
            // moving from frame 11 on, so the replay covers both kinds.
            VizFrameInput f = i == 5 ? onsetFrame(50) : touchFrame(0.02f * float(i), 0.3f, i > 10);
            f.time = i / 60.0;
            f.scope = signal(300, [i](std::size_t k) {
                return 0.3f * float(std::sin(0.1 * double(k * std::size_t(i + 1))));
            });
            out.push_back(f);
        }
        return out;
    }();
    SpectrographPlanner a, b;
    a.setDrawableSize({1280, 760});
    b.setDrawableSize({1280, 760});
    for (const auto& f : frames) {
        const auto& pa = a.plan(f);
        const auto& pb = b.plan(f);
        EXPECT_EQ(std::memcmp(&pa.u, &pb.u, sizeof pa.u), 0);
        // Compares all twelve slots and not just the live ones, so unused slots must hold the same
        // bytes in both planners too.
        EXPECT_EQ(std::memcmp(pa.ripples.data(), pb.ripples.data(), SpectrographPlanner::rippleBufferBytes),
                  0);
        EXPECT_EQ(std::memcmp(pa.values.data(), pb.values.data(), pa.values.size() * 4), 0);
    }
    const SpectroU u = a.plan(frames.back()).u;
    // This is the 41st plan, so the record carries 40, the column being written, and not the
    // position after it.
    EXPECT_EQ(u.writeCol, 40u);
    EXPECT_EQ(u.cols, 256u);
    EXPECT_EQ(u.bins, 128u);
    EXPECT_FLOAT_EQ(u.time, float(39 / 60.0));
    EXPECT_EQ(u.aspect, float(1280.0 / 760.0));
    EXPECT_EQ(u.rippleCount, std::uint32_t(a.rippleCount()));
    a.reset();
    EXPECT_EQ(a.writeCol(), 0u);
    EXPECT_EQ(a.rippleCount(), 0u);
    for (float v : a.column()) EXPECT_EQ(v, 0.0f);
    a.plan(touchFrame(0.5f, 0.5f));
    EXPECT_EQ(a.rippleCount(), 1u) << "the pointer's last spawn was forgotten";
}

} // namespace
