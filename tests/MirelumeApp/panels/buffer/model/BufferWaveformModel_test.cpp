// The tape view's model over a real 48 kHz engine, without a display: the reseed, the length and
// sync edits as the engine takes them, the tape-format switch with its lock-out on the main
// queue's clock, head dragging in free and synced looping-delay clocks, and one canvas frame's
// geometry (envelope of a recorded sine, playheads, direction markers, the write-head label).
#include "panels/buffer/model/BufferWaveformModel.h"

#include "OrvaneKit/OrvanePatch.h"
#include "OrvaneKit/ParticlesClockSweep.h"

#include <foundation/MainQueue.h>

#include <orvane.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace MirelumeApp;
using OrvaneKit::ParticlesClock;

// Wires the model to an engine, a patch and a clock store of its own, with plain members behind
// the head and freeze bindings. Model calls change the patch, the bindings or the engine, and
// render() moves the audio on so that the engine's getters can be compared with them.
class TapeModel : public ::testing::Test {
protected:
    TapeModel() { patch.apply(engine); }
    // The position getter returns a copy and the setter replaces the whole vector, so the model
    // has to write back a full list to change one head. Without a patch the model works from the
    // engine and the bindings.
    BufferWaveformInputs inputs(bool withPatch = true) {
        BufferWaveformInputs in;
        in.engine = &engine;
        in.headPos = {[this] { return headPos; }, [this](std::vector<float> v) { headPos = std::move(v); }};
        in.patch = withPatch ? &patch : nullptr;
        in.freezeOn = OvBinding<bool>{[this] { return frozen; }, [this](bool on) { frozen = on; }};
        in.clockStore = &clockStore;
        return in;
    }
    ::OrvaneEngine* h() { return engine.renderHandle(); }
    // Renders whole blocks of 512 frames: 0.02 s is 960 frames, so two blocks or 1024 frames go
    // through. Asking for 512.0 / 48000.0 gives one block even if the product rounds down to 511.
    void render(double seconds, float amplitude = 0.0f) {
        const int n = 512;
        std::vector<float> through(n), left(n), right(n);
        for (int done = 0; done < static_cast<int>(seconds * 48000.0); done += n) {
            for (float& x : through) {
                x = amplitude * static_cast<float>(std::sin(phase));
                phase += 2 * M_PI * 220.0 / 48000.0;
            }
            orve_render_ex(h(), nullptr, through.data(), through.data(), left.data(), right.data(), n);
        }
    }

    // Declared first, so it exists before the engine, patch and store are built and outlives them.
    foundation::ManualDriver driver;
    OrvaneKit::OrvaneEngine engine{48000.0, 512};
    OrvaneKit::OrvanePatch patch;
    OrvaneKit::ParticlesClockStore clockStore;
    std::vector<float> headPos{0.0f, 1.0f / 3.0f, 2.0f / 3.0f};
    // Starts frozen, so that a change of tape format can be seen to clear it.
    bool frozen = true;
    double phase = 0;
};

// The table fits a length of 0.1 times 160 to the power p seconds, from 100 ms at 0 to 16 s at 1.
// Halfway gives about 1.265 s, shown as 1.26s, and lengths below a second are shown in
// milliseconds.
TEST(TapeLabels, SecondsText) {
    const std::vector<std::pair<float, std::string>> table{{0.0f, "100ms"},     {0.5f, "1.26s"},
                                                           {1.0f, "16.00s"},    {0.807f, "6.01s"},
                                                           {0.80674f, "6.00s"}, {0.4329358f, "900ms"}};
    for (const auto& [p, text] : table) EXPECT_EQ(BufferWaveformModel::bufSecLabel(p), text) << p;
    // Six divisions lie 0.2 apart on the fader: 0.55 times 5 is 2.75, which rounds to index 3 and
    // so to 0.6. Positions outside 0..1 are held at index 0 or 5.
    EXPECT_EQ(BufferWaveformModel::snapDivision(0.55f), 0.6f);
    EXPECT_EQ(BufferWaveformModel::ladderIndex(-3.0f), 0);
    EXPECT_EQ(BufferWaveformModel::ladderIndex(7.0f), 5);
}

TEST_F(TapeModel, ReseedReadsThePatch) {
    BufferWaveformModel model(inputs());
    const auto reseedWith = [&](auto edit) {
        patch.edit(edit);
        model.reseed();
    };
    // Formats run from 0 to 3, and a stored number outside them reads as 0.
    reseedWith([](auto& p) { p.cloudTapeMode = 7; });
    EXPECT_EQ(model.state.tapeMode, 0);
    // Stored lengths are held to the fader's range: 0.05 s is below 0.1 s and lands on 0, and 20 s
    // is above 16 s and lands on 1.
    reseedWith([](auto& p) { p.bufferLengthSeconds = 0.05f; });
    EXPECT_EQ(model.state.bufLen, 0.0f);
    reseedWith([](auto& p) { p.bufferLengthSeconds = 20.0f; });
    EXPECT_EQ(model.state.bufLen, 1.0f);
    reseedWith([](auto& p) { p.bufferSyncBeats = 3.0f; });
    EXPECT_FLOAT_EQ(model.state.bufDiv, 0.4f) << "as near 2 as 4 beats: the lower index";
    // 5 beats are nearest to 4, which has index 3 and so sits at 0.6.
    reseedWith([](auto& p) { p.bufferSyncBeats = 5.0f; });
    EXPECT_FLOAT_EQ(model.state.bufDiv, 0.6f);
    // Lengths that are not finite leave the positions as they were.
    reseedWith([](auto& p) {
        p.bufferLengthSeconds = std::numeric_limits<float>::quiet_NaN();
        p.bufferSyncBeats = std::numeric_limits<float>::infinity();
    });
    // These are the positions left by the 20 s and 5 beat cases above, so the order of the cases
    // matters.
    EXPECT_EQ(model.state.bufLen, 1.0f);
    EXPECT_FLOAT_EQ(model.state.bufDiv, 0.6f);
}

TEST_F(TapeModel, SyncAndLengthReachTheEngine) {
    BufferWaveformModel model(inputs());
    model.reseed();
    // Written straight into the state, so the engine hears of this length only when sync is
    // switched off again further down.
    model.state.bufLen = 0.807f;
    model.toggleSync();
    render(0.02);
    EXPECT_TRUE(patch.params.get().bufferSync);
    EXPECT_NEAR(orve_get_buffer_length_seconds(h()), 2.0f, 1e-4) << "4 beats at 120 BPM";
    EXPECT_TRUE(model.syncedForDisplay());
    EXPECT_EQ(model.lengthText(true), "1 bar");
    model.toggleSync();
    render(0.02);
    EXPECT_FALSE(patch.params.get().bufferSync);
    // Leaving sync sends the kept position back to the engine: 0.807 is about 6.008 s, inside the
    // tolerance of 0.02.
    EXPECT_NEAR(orve_get_buffer_length_seconds(h()), 6.0f, 0.02f);
    EXPECT_FLOAT_EQ(model.state.bufLen, 0.807f) << "the seconds position is kept";

    model.setSeconds(1.0f);
    render(0.02);
    EXPECT_NEAR(orve_get_buffer_length_seconds(h()), 16.0f, 1e-3);
    model.setSeconds(0.0f);
    render(0.02);
    EXPECT_NEAR(orve_get_buffer_length_seconds(h()), 0.1f, 1e-4);

    // The clock syncs the tape without the stored flag.
    model.setDivision(0.55f);
    // 0.6 is the 4 beat division, which is why the synced length below is again 2 s at 120 BPM.
    EXPECT_FLOAT_EQ(model.state.bufDiv, 0.6f);
    clockStore.select(ParticlesClock::sync, patch, engine);
    render(0.02);
    EXPECT_TRUE(model.syncedForDisplay());
    // The stored flag stays off, so the display and the engine have to take the clock into account
    // besides the patch.
    EXPECT_FALSE(patch.params.get().bufferSync);
    EXPECT_NEAR(orve_get_buffer_length_seconds(h()), 2.0f, 1e-4);
}

TEST_F(TapeModel, TapeFormatsLockOutForAMoment) {
    BufferWaveformModel model(inputs());
    model.reseed();
    model.setTapeMode(1);
    render(0.02);
    EXPECT_EQ(orve_get_cloud_tape_mode(h()), 1);
    EXPECT_EQ(patch.params.get().cloudTapeMode, 1);
    EXPECT_FALSE(frozen) << "a format change clears the bound freeze";
    EXPECT_TRUE(model.state.tapeSwitching);
    // A second change inside the lock-out is dropped, not queued: the format is still 1 and is not
    // changed to 2 later.
    model.setTapeMode(2);
    EXPECT_EQ(model.state.tapeMode, 1) << "refused while switching";
    driver.advance(0.05);
    EXPECT_FALSE(model.state.tapeSwitching);
    int changes = 0;
    // dropFirst skips the value delivered on subscribing, so the count starts at real edits. The
    // lock-out is already over, so it is the unchanged format that keeps the count at 0.
    auto watch = patch.params.subscribe([&](const auto&) { ++changes; }, {.dropFirst = 1});
    model.setTapeMode(1);
    EXPECT_EQ(changes, 0) << "the selected format again";
}

TEST_F(TapeModel, ADragPinsTheNearestActiveHead) {
    BufferWaveformModel model(inputs());
    model.reseed();
    render(1.0);
    const double w = 300;
    const std::vector<float> before = patch.params.get().headPosition;
    // Find the head nearest a point and drag there from afar.
    const double x = 150;
    const std::optional<int> head = model.nearestActiveHead(x, w);
    ASSERT_TRUE(head.has_value());
    model.dragChanged(x, w);
    render(512.0 / 48000.0);
    const double write = orve_get_cloud_write_head(h());
    // The wanted distance behind the write head, wrapped into 0..1: a write head at 0.2 with the
    // pointer at half the width gives -0.3, which becomes 0.7.
    const double want = (write - x / w) - std::floor(write - x / w);
    // Within one block's travel of a head at its own speed.
    EXPECT_NEAR(orve_get_cloud_head_position(h(), *head), want, 0.01);
    // The binding holds the position as the engine's parameter has it, so other controls on the
    // same binding show the dragged value.
    EXPECT_FLOAT_EQ(headPos[static_cast<std::size_t>(*head)], engine.cloudHeadPositionParam(*head));
    EXPECT_EQ(patch.params.get().headPosition, before) << "the free clock writes no knob";
    model.dragEnded();
    EXPECT_FALSE(model.state.dragHead.has_value());

    // Width 0, or no active head: nothing.
    const std::vector<float> kept = headPos;
    // The pointer position is divided by the width, so a width of 0 has no answer and the drag
    // must not take hold.
    model.dragChanged(10, 0);
    EXPECT_FALSE(model.state.dragHead.has_value());
    // The heads are switched off in the engine and not in the patch; the render lets it take that
    // before the model looks for an active head.
    for (int i = 0; i < 3; ++i) engine.setCloudHeadEnabled(i, false);
    render(0.02);
    model.dragChanged(10, w);
    EXPECT_FALSE(model.state.dragHead.has_value());
    EXPECT_EQ(headPos, kept);
}

TEST_F(TapeModel, SyncedLoopingDelaySnapsToWholeLoops) {
    patch.edit([](auto& p) {
        p.cloudEngineMode = 1;
        p.particlesClock = 1;
        p.cloudPosition = 0.9f; // a short loop: several fit behind the write head
    });
    // The patch was edited directly, so the store is reseeded to bring its clock into line before
    // the model reads it.
    clockStore.reseed(patch.params.get());
    patch.apply(engine);
    BufferWaveformModel model(inputs());
    model.reseed();
    render(1.0);
    model.dragChanged(200, 300);
    ASSERT_TRUE(model.state.dragHead.has_value());
    const int head = *model.state.dragHead;
    const float knob = patch.params.get().headPosition[static_cast<std::size_t>(head)];
    // The knob of a whole number of loop lengths: (count − 1) / 3.
    EXPECT_NEAR(std::round(knob * 3.0f), knob * 3.0f, 1e-5);
    // And the engine holds the head that many loop lengths behind the write head: the distance
    // per loop is the same for another drag that lands on another count.
    render(512.0 / 48000.0);
    // A knob times 3, plus 1, is the number of loops, so dividing the distance by it leaves the
    // length of one loop. A knob at 2/3 means 3 loops.
    const double first = orve_get_cloud_head_position(h(), head) / (std::round(knob * 3.0f) + 1.0);
    model.dragEnded();
    double second = 0;
    // Tries drags 7 units apart until one lands on another loop count; `second` stays 0 until then
    // and ends the search once it is set. Each try ends its drag, so the next one picks its
    // nearest head afresh.
    for (double x = 0; x < 300 && second == 0; x += 7) {
        model.dragChanged(x, 300);
        const float other = patch.params.get().headPosition[static_cast<std::size_t>(*model.state.dragHead)];
        if (std::round(other * 3.0f) != std::round(knob * 3.0f)) {
            render(512.0 / 48000.0);
            second =
                orve_get_cloud_head_position(h(), *model.state.dragHead) / (std::round(other * 3.0f) + 1.0);
        }
        model.dragEnded();
    }
    ASSERT_GT(second, 0.0) << "a drag landing on another number of loops";
    // Two different counts must give the same length per loop, which would fail if the distance
    // were not a multiple of it.
    EXPECT_NEAR(second / first, 1.0, 0.01);
}

TEST_F(TapeModel, ShortBindingsAndEmptyTints) {
    BufferWaveformInputs in = inputs(false);
    in.headTints.clear();
    headPos = {0.0f};
    BufferWaveformModel model(in);
    // With no tints to choose from, the model falls back to a built-in colour instead of indexing
    // an empty list.
    EXPECT_EQ(model.tint(2), (OvRgb{223, 106, 60}));
    render(0.5);
    // Forces a drag of the third head while the binding holds one entry, so a write by index would
    // go past its end; the list must neither grow nor be written there.
    model.state.dragHead = 2;
    model.dragChanged(100, 300);
    EXPECT_EQ(headPos.size(), 1u) << "no entry past the binding's end";
}

TEST_F(TapeModel, AFrameOfARecordedSine) {
    BufferWaveformModel model(inputs());
    model.reseed();
    std::vector<float> scratch;
    // In a canvas 78 high the centre line is at 39, and a silent tape puts all 192 points on it,
    // from the left edge to the right.
    const TapeFrame silent = model.frame(300, 78, scratch);
    ASSERT_EQ(silent.upper.size(), 192u);
    for (const auto& p : silent.upper) EXPECT_EQ(p.y, 39.0);
    EXPECT_EQ(silent.upper.front().x, 0.0);
    EXPECT_EQ(silent.upper.back().x, 300.0);
    // The label's centre is kept at least 18 from the left edge, even with the write head at the
    // start.
    EXPECT_GE(silent.labelCentre.x, 18.0);

    render(2.1, 0.5f);
    const TapeFrame recorded = model.frame(300, 78, scratch);
    double top = 39;
    for (const auto& p : recorded.upper) top = std::min(top, p.y);
    float peak = 0;
    // frame() leaves the levels it drew in `scratch`, so the peak measured here belongs to the
    // same envelope as `top`.
    for (float v : scratch) peak = std::max(peak, v);
    // This engine's tape reads about 0.531 for the 0.5 sine of the default sound, not 0.49997.
    EXPECT_NEAR(peak, 0.5f, 0.05f) << "the tape holds the sine fed in";
    // Full level rises 36 units, the half height of 39 less a margin of 3, and louder levels are
    // cut at 1. A peak of 0.5 would put the top at 21.
    EXPECT_NEAR(top, 39 - std::min(1.0, static_cast<double>(peak)) * 36, 1e-6)
        << "the envelope reaches the peak";
    EXPECT_EQ(recorded.upper.back().y, 39.0) << "the unrecorded tape lies on the centre line";

    BufferWaveformInputs one = inputs();
    // One bin gives a single point, which cannot make an edge, so the envelope is empty.
    one.bins = 1;
    BufferWaveformModel single(one);
    EXPECT_TRUE(single.frame(300, 78, scratch).upper.empty());
}

// The area of each pixel inside the band, counted on a fine grid of sample points.
std::vector<float> sampledCoverage(const std::vector<TapeFrame::Point>& upper, double mid, double scale,
                                   int columns, int rows, int samples) {
    // Each pixel collects the share of its sample points that fall in the band, stored row by row,
    // so the result can be compared with the exact coverage index by index.
    std::vector<float> out(static_cast<std::size_t>(columns * rows), 0.0f);
    // Interpolates the half height of the band between the two points around x, in device pixels.
    // Segments without width are skipped to avoid dividing by zero, and outside the edge it
    // returns -1, which no distance can meet, so nothing is counted there.
    const auto amplitude = [&](double x) {
        for (std::size_t i = 0; i + 1 < upper.size(); ++i) {
            const double x0 = upper[i].x * scale, x1 = upper[i + 1].x * scale;
            if (x >= x0 && x <= x1 && x1 > x0) {
                const double a0 = (mid - upper[i].y) * scale, a1 = (mid - upper[i + 1].y) * scale;
                return a0 + (a1 - a0) * (x - x0) / (x1 - x0);
            }
        }
        return -1.0;
    };
    for (int col = 0; col < columns; ++col)
        for (int sx = 0; sx < samples; ++sx) {
            // Samples sit in the middle of their cells: with 200 per side the first is at 0.0025,
            // so none falls on a pixel border.
            const double x = col + (sx + 0.5) / samples;
            const double a = amplitude(x);
            for (int row = 0; row < rows; ++row)
                for (int sy = 0; sy < samples; ++sy) {
                    const double y = row + (sy + 0.5) / samples;
                    if (std::fabs(y - mid * scale) <= a)
                        out[static_cast<std::size_t>(row * columns + col)] += 1.0f / (samples * samples);
                }
        }
    return out;
}

TEST(TapeEnvelope, LevelsOutsideTheRangeDrawAtItsEnds) {
    const std::vector<float> levels{1.5f, -0.2f, 0.5f, 1.0f, 0.0f, std::numeric_limits<float>::quiet_NaN()};
    std::vector<TapeFrame::Point> edge;
    BufferWaveformModel::upperEdge(levels.data(), static_cast<std::int64_t>(levels.size()), 300, 39, edge);
    ASSERT_EQ(edge.size(), levels.size());
    // With the centre at 39 and a reach of 36, y is 39 minus 36 times the level: 0.5 gives 21. 1.5
    // is drawn as 1, while -0.2 and NaN are drawn as silence.
    const std::vector<double> ys{3, 39, 21, 3, 39, 39};
    for (std::size_t i = 0; i < ys.size(); ++i) EXPECT_EQ(edge[i].y, ys[i]) << i;
    EXPECT_EQ(edge.front().x, 0.0);
    EXPECT_EQ(edge.back().x, 300.0);
    const std::vector<float> two{0.25f, 0.75f};
    BufferWaveformModel::upperEdge(two.data(), 2, 120, 39, edge);
    ASSERT_EQ(edge.size(), 2u) << "two points span the width";
    EXPECT_EQ(edge[1].x, 120.0);
    // The vector still holds two points from the call before, so an empty result shows that it is
    // cleared when there is too little to draw.
    BufferWaveformModel::upperEdge(two.data(), 1, 120, 39, edge);
    EXPECT_TRUE(edge.empty());
}

TEST(TapeEnvelope, CoverageIsEachPixelsArea) {
    struct Case {
        const char* name;
        std::vector<double> levels; // 0..1 of the amplitude, one per point
        double width;
        double height;
        double scale;
    };
    const std::vector<Case> cases{
        {"flat half", {0.5, 0.5}, 10, 12, 1},
        {"a ramp up", {0.0, 1.0}, 7, 10, 1},
        {"jagged, narrow points", {0.1, 0.9, 0.0, 0.7, 0.2, 1.0, 0.0, 0.4, 0.95, 0.05}, 8.5, 11, 1},
        {"jagged at twice the pixels", {0.1, 0.9, 0.0, 0.7, 0.2, 1.0, 0.0, 0.4, 0.95, 0.05}, 8.5, 11, 2},
        {"an odd height: the centre line across a row", {0.3, 0.8, 0.05, 0.6}, 9, 9, 1},
        {"a cliff to silence", {0.9, 0.9, 0.9, 0.0, 0.0}, 6.25, 10, 2},
    };
    for (const Case& c : cases) {
        const double mid = c.height / 2;
        // The same margin of 3 as on the canvas: a height of 12 has its centre at 6 and an
        // amplitude of 3.
        const double amp = mid - 3 > 0 ? mid - 3 : mid;
        std::vector<TapeFrame::Point> upper;
        // Points are spread evenly from 0 to the full width. Ten of them over 8.5 units lie about
        // 0.94 apart, so a single pixel column can hold parts of several segments.
        for (std::size_t i = 0; i < c.levels.size(); ++i)
            upper.push_back({static_cast<double>(i) / static_cast<double>(c.levels.size() - 1) * c.width,
                             mid - c.levels[i] * amp});
        // Rounded up so that a partly covered last column has its place: 6.25 units at scale 2 are
        // 12.5 pixels, hence 13 columns.
        const int columns = static_cast<int>(std::ceil(c.width * c.scale));
        const int rows = static_cast<int>(std::ceil(c.height * c.scale));
        std::vector<float> exact;
        const auto [first, last] =
            BufferWaveformModel::envelopeCoverage(upper, mid, c.scale, columns, rows, exact);
        const std::vector<float> sampled = sampledCoverage(upper, mid, c.scale, columns, rows, 200);
        ASSERT_EQ(exact.size(), sampled.size()) << c.name;
        for (int row = 0; row < rows; ++row)
            for (int col = 0; col < columns; ++col) {
                const auto i = static_cast<std::size_t>(row * columns + col);
                // The reference comes from 200 by 200 points per pixel and is itself approximate,
                // hence the tolerance.
                EXPECT_NEAR(exact[i], sampled[i], 0.012) << c.name << " at " << col << ", " << row;
                // Rows outside first..last must be empty, since a caller may pass over them.
                if (exact[i] > 0) {
                    EXPECT_GE(row, first) << c.name;
                    EXPECT_LE(row, last) << c.name;
                }
            }
    }
    std::vector<float> none;
    // An empty envelope is told by first lying after last; the buffer is still sized for the whole
    // canvas and must hold 300 by 78 entries.
    EXPECT_GT(BufferWaveformModel::envelopeCoverage({}, 39, 1, 300, 78, none).first,
              BufferWaveformModel::envelopeCoverage({}, 39, 1, 300, 78, none).second);
    EXPECT_EQ(none.size(), 300u * 78u);
}

TEST_F(TapeModel, HeadsAndTheirMarkers) {
    patch.edit([](auto& p) {
        p.headEnabled = {true, true, true};
        p.headSpeedPercent = {100.0f, -50.0f, 0.0f};
    });
    patch.apply(engine);
    BufferWaveformModel model(inputs());
    render(0.5);
    std::vector<float> scratch;
    const TapeFrame f = model.frame(300, 78, scratch);
    ASSERT_EQ(f.heads.size(), 3u);
    EXPECT_NEAR(orve_get_cloud_head_velocity(h(), 0), 1.0f / 6.0f, 1e-4);
    // The marker takes the sign of the speed: 100 gives 1, -50 gives -1 and a head at rest gives
    // 0.
    EXPECT_EQ(f.heads[0].direction, 1);
    EXPECT_EQ(f.heads[1].direction, -1);
    EXPECT_EQ(f.heads[2].direction, 0);
    for (const auto& head : f.heads) {
        const double write = orve_get_cloud_write_head(h());
        // The reverse of the drag's mapping: the write position less the head's distance, wrapped
        // and scaled to the width. Nothing is rendered after the frame was taken, so the engine
        // still has the same positions.
        const double rel = write - orve_get_cloud_head_position(h(), head.index);
        EXPECT_NEAR(head.x, (rel - std::floor(rel)) * 300, 1e-3);
    }
    EXPECT_EQ(f.heads[1].tint, (OvRgb{143, 216, 180}));

    // Spectral: one head drawn and draggable.
    patch.edit([](auto& p) { p.cloudEngineMode = 3; });
    patch.apply(engine);
    render(0.02);
    // All three heads are still enabled in the patch, so the limit comes from the engine mode; a
    // point at the far right still finds head 0.
    EXPECT_EQ(model.headCount(), 1);
    EXPECT_EQ(model.frame(300, 78, scratch).heads.size(), 1u);
    EXPECT_EQ(model.nearestActiveHead(299, 300), 0);
}

} // namespace
