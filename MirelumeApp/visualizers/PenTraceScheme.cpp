/*
 * Supplies the arithmetic and storage that pen planners build a frame from: size and time limits,
 * trace smoothing, a recycled trace history, the grid's vertices and the writer that fills a plan.
 * `PlanWriter` works in a fixed order: `begin` resets the counters, `writeBuffer` and `add` fill
 * slots from the front, and the destructor cuts off the slots left over. Both the history and the
 * writer overwrite old storage instead of releasing it.
 */
#include "visualizers/PenTraceScheme.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace MirelumeApp::pen {

float pixelScale(VizSize size) {
    const float s = std::min(static_cast<float>(size.width), static_cast<float>(size.height)) / 1080.0f;
    if (!(s >= 0.5f)) return 0.5f; // also NaN
    return std::min(s, 3.0f);
}

// Sides below 1 count as 1, so an empty size gives 1 and the division never meets zero.
float aspectOf(VizSize size) {
    const double w = std::max(size.width, 1.0), h = std::max(size.height, 1.0);
    const double a = w / h;
    return std::isfinite(a) ? static_cast<float>(a) : 1.0f;
}

float frameStep(float dt, float limit) {
    if (!(dt > 0.0f) || !std::isfinite(dt)) return 0.0f;
    return std::min(dt, limit);
}

void smooth(std::vector<Vec2>& points, int passes, bool bothCoordinates) {
    const std::size_t n = points.size();
    if (n <= 3) return;
    for (int pass = 0; pass < passes; ++pass) {
        // Walking forward, the previous value before this pass is carried along.
        Vec2 before = points[0];
        // The end points stay fixed. Heights 0, 4, 0, 0 become 0, 2, 1, 0; reading the already
        // smoothed 2 in place of `before` would make the third 0.5.
        for (std::size_t i = 1; i + 1 < n; ++i) {
            const Vec2 here = points[i];
            points[i][1] = (before[1] + 2.0f * here[1] + points[i + 1][1]) / 4.0f;
            if (bothCoordinates) points[i][0] = (before[0] + 2.0f * here[0] + points[i + 1][0]) / 4.0f;
            before = here;
        }
    }
}

std::vector<Vec2>& TraceHistory::pushFront() {
    // With a limit of zero the caller still gets a trace to write to, but the history goes on
    // reporting itself empty.
    if (max_ == 0) {
        slots_.resize(1);
        slots_[0].clear();
        return slots_[0];
    }
    if (slots_.size() < max_) slots_.resize(max_);
    // The slot past the newest kept trace becomes the new front; the others move one step older.
    const std::size_t last = std::min(count_, max_ - 1);
    // With a limit of 3 and A, B, C held, the order becomes C, A, B, and C is then cleared for
    // refilling. The returned reference means the newest trace only until the next push.
    std::rotate(slots_.begin(), slots_.begin() + static_cast<std::ptrdiff_t>(last),
                slots_.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    count_ = std::min(count_ + 1, max_);
    slots_[0].clear();
    return slots_[0];
}

// The order matters: callers draw the first 24 vertices and the last 2 separately, at different
// opacities. Six positions with two ends each, in two directions, make the 24.
std::array<Vec2, gridInner + gridCenter> graticule() {
    std::array<Vec2, gridInner + gridCenter> v{};
    constexpr std::array<float, 6> at{-0.75f, -0.5f, -0.25f, 0.25f, 0.5f, 0.75f};
    std::size_t i = 0;
    for (float x : at) {
        v[i++] = {x, -0.9f};
        v[i++] = {x, 0.9f};
    }
    for (float y : at) {
        v[i++] = {-0.95f, y};
        v[i++] = {0.95f, y};
    }
    v[i++] = {-0.95f, 0.0f};
    v[i] = {0.95f, 0.0f};
    return v;
}

std::vector<std::uint8_t> graticuleBytes() {
    std::vector<std::uint8_t> bytes(gridBytes, 0);
    const auto v = graticule();
    std::memcpy(bytes.data(), v.data(), sizeof v);
    return bytes;
}

void PlanWriter::begin() {
    // Only the counters go back to zero; the old draws and buffers stay in place as storage to be
    // overwritten. `add` relies on the single pass made here.
    buffers_ = draws_ = 0;
    plan_.passes.resize(1);
    VizPlanPass& pass = plan_.passes[0];
    pass.target.clear();
    pass.load = VizPlanLoad::load;
}

// The plan is complete only once the writer is gone; until then it may still hold draws and buffer
// writes from a longer earlier frame.
PlanWriter::~PlanWriter() {
    plan_.buffers.resize(buffers_);
    if (!plan_.passes.empty()) plan_.passes[0].draws.resize(draws_);
}

void PlanWriter::writeBuffer(const char* name, std::span<const std::uint8_t> bytes) {
    if (buffers_ == plan_.buffers.size()) plan_.buffers.emplace_back();
    VizPlanBufferWrite& w = plan_.buffers[buffers_++];
    w.buffer = name;
    w.bytes.assign(bytes.begin(), bytes.end());
}

namespace {

void setBinding(VizPlanBinding& b, const VizPlanBinding& from) {
    b.stage = from.stage;
    b.index = from.index;
    b.kind = from.kind;
    b.bytes.assign(from.bytes.begin(), from.bytes.end());
    b.name = from.name;
    b.offset = from.offset;
    b.length = from.length;
}

// Index 1 is where `recordOf` looks for the record, in the fragment stage.
void setRecord(VizPlanBinding& b, VizPlanStage stage, std::span<const std::uint8_t> record) {
    b.stage = stage;
    b.index = 1;
    b.kind = VizPlanBinding::Kind::bytes;
    b.bytes.assign(record.begin(), record.end());
    b.name.clear();
    b.offset = b.length = 0;
}

} // namespace

void PlanWriter::add(const char* pipeline, VizPlanBinding vertices, VizPlanPrimitive primitive, int start,
                     int count, std::span<const std::uint8_t> record) {
    auto& draws = plan_.passes[0].draws;
    if (draws_ == draws.size()) draws.emplace_back();
    VizPlanDraw& d = draws[draws_++];
    d.pipeline = pipeline;
    d.bindings.resize(3);
    setBinding(d.bindings[0], vertices);
    setRecord(d.bindings[1], VizPlanStage::vertex, record);
    setRecord(d.bindings[2], VizPlanStage::fragment, record);
    // A reused slot keeps its former values, so each field is set again, including those that are
    // the same for every pen draw.
    d.scissor.reset();
    d.primitive = primitive;
    d.vertexStart = start;
    d.vertexCount = count;
    d.instanceCount = 1;
}

} // namespace MirelumeApp::pen
