#pragma once
// What the five pen skins (oscilloscope, scope, trace, seismograph, guilloche spiral) share: glowing
// pen lines of additive light drawn by a pipeline pair (a 1-pixel core and a soft round halo spot
// per vertex), 32-byte records sent alike to the vertex and fragment stage, sizes given in pixels at
// a 1080-pixel reference, a newest-first trace history, a three-tap smoothing and the graticule.
// The planners write a frame plan only; the GPU side executes it.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "visualizers/VizFrameInput.h"
#include "visualizers/VizFramePlan.h"

namespace MirelumeApp::pen {

using Vec2 = std::array<float, 2>;
using Color = std::array<float, 4>;

// The record of the oscilloscope, trace and seismograph: colour, pass opacity, point diameter.
struct BeamU {
    Color color{};
    float alpha = 0;
    float size = 0;
    float zero0 = 0;
    float zero1 = 0;
    bool operator==(const BeamU&) const = default;
};
// The record of the scope and the spiral, whose figures stay round on a wide drawable.
struct FigureU {
    Color color{};
    float aspect = 1;
    float alpha = 0;
    float size = 0;
    float scale = 0;
    bool operator==(const FigureU&) const = default;
};
static_assert(sizeof(BeamU) == 32 && sizeof(FigureU) == 32 && sizeof(Vec2) == 8);

// A pen skin's pipeline pair: cache keys and the functions they are built from.
struct PipelineNames {
    const char* coreKey;
    const char* haloKey;
    const char* vertex;
    const char* coreFragment;
    const char* haloFragment;
};

// A shared-storage buffer the GPU side makes once, with what it holds from creation.
struct BufferSpec {
    std::string name;
    std::size_t bytes = 0;
    std::vector<std::uint8_t> initial; // written at creation (may be empty)
};

// min(width, height) / 1080 in single precision, kept within 0.5 … 3 (0.5 when not a number).
float pixelScale(VizSize size);
// max(width, 1) / max(height, 1) in double precision, stored as a float.
float aspectOf(VizSize size);
// A frame step as the followers use it: negative or non-finite counts as 0, then at most `limit`.
float frameStep(float dt, float limit);
// A sample, energy or velocity that is not a number counts as 0.
inline float finiteOr0(float v) { return std::isfinite(v) ? v : 0.0f; }

// The mean of a stereo pair, each side zero when not finite.
inline float mono(const VizFloatPair& p) { return (finiteOr0(p.first) + finiteOr0(p.second)) / 2.0f; }

// tanh through one exponential: within 1e-7 of std::tanh, several times cheaper, which matters
// for the hundreds of soft-limited samples a frame draws.
inline float tanhFast(float x) {
    if (!(std::fabs(x) < 9.0f)) return std::isnan(x) ? 0.0f : std::copysign(1.0f, x);
    const float e = std::exp(2.0f * x);
    return (e - 1.0f) / (e + 1.0f);
}

// One smoothing pass replaces every interior value by (v[i−1] + 2v[i] + v[i+1]) / 4 of the values
// before the pass; traces of 3 points or fewer are left alone.
void smooth(std::vector<Vec2>& points, int passes, bool bothCoordinates);

// Newest-first trace history holding at most `maxTraces`; the storage of a dropped trace is
// reused for the next, so a steady frame allocates nothing.
class TraceHistory {
public:
    explicit TraceHistory(int maxTraces) : max_(static_cast<std::size_t>(maxTraces)) {}
    // An empty trace at the front; the oldest beyond the limit goes.
    std::vector<Vec2>& pushFront();
    void clear() { count_ = 0; }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const std::vector<Vec2>& operator[](std::size_t age) const { return slots_[age]; }

private:
    std::size_t max_;
    std::size_t count_ = 0;
    std::vector<std::vector<Vec2>> slots_;
};

// The graticule: the vertical lines x = ±0.25, ±0.5, ±0.75 (bottom end first), the horizontal lines
// at the same y (left end first), then the centre line y = 0; there is no vertical centre line.
inline constexpr int gridInner = 24;
inline constexpr int gridCenter = 2;
inline constexpr std::size_t gridBytes = 512;
std::array<Vec2, gridInner + gridCenter> graticule();
// The graticule's buffer: its 26 vertices then zeros up to 512 bytes.
std::vector<std::uint8_t> graticuleBytes();

template <class T> std::span<const std::uint8_t> bytesOf(const T& value) {
    return {reinterpret_cast<const std::uint8_t*>(&value), sizeof value};
}

// Writes the draws of one pass over the host's drawable (loaded as the host cleared it).
// The plan's storage (draws, their bindings, the buffers' bytes) is reused frame after frame, so a
// steady frame plans without allocating.
class PlanWriter {
public:
    explicit PlanWriter(VizFramePlan& plan) : plan_(plan) {}
    // What was not written this frame is dropped.
    ~PlanWriter();
    PlanWriter(const PlanWriter&) = delete;
    PlanWriter& operator=(const PlanWriter&) = delete;
    // The frame starts: everything of the last plan forgotten, one pass over the drawable.
    void begin();
    // The bytes of a buffer this frame (written from offset 0).
    void writeBuffer(const char* name, std::span<const std::uint8_t> bytes);
    // A draw reading its vertices from `buffer` from vertex `first` (bound at first × 8 bytes).
    template <class Record>
    void draw(const char* pipeline, const char* buffer, int first, VizPlanPrimitive primitive, int count,
              const Record& record) {
        add(pipeline,
            VizPlanBinding::ofBuffer(VizPlanStage::vertex, 0, buffer, std::size_t(first) * 8,
                                     std::size_t(count) * 8),
            primitive, 0, count, bytesOf(record));
    }
    // A draw of a buffer's vertices from `start` with the buffer bound at offset 0.
    template <class Record>
    void drawFrom(const char* pipeline, const char* buffer, int start, VizPlanPrimitive primitive, int count,
                  const Record& record) {
        add(pipeline, VizPlanBinding::ofBuffer(VizPlanStage::vertex, 0, buffer, 0, 0), primitive, start,
            count, bytesOf(record));
    }
    // A draw whose few vertices travel by value at vertex index 0.
    template <class Record>
    void drawBytes(const char* pipeline, std::span<const Vec2> vertices, VizPlanPrimitive primitive,
                   const Record& record) {
        add(pipeline,
            VizPlanBinding::ofBytes(
                VizPlanStage::vertex, 0,
                {reinterpret_cast<const std::uint8_t*>(vertices.data()), vertices.size_bytes()}),
            primitive, 0, static_cast<int>(vertices.size()), bytesOf(record));
    }

private:
    void add(const char* pipeline, VizPlanBinding vertices, VizPlanPrimitive primitive, int start, int count,
             std::span<const std::uint8_t> record);
    VizFramePlan& plan_;
    std::size_t buffers_ = 0;
    std::size_t draws_ = 0;
};

// Read back from a plan (tests, the GPU side): the 32-byte record of a draw.
template <class Record> Record recordOf(const VizPlanDraw& draw) {
    Record r{};
    for (const auto& b : draw.bindings)
        if (b.stage == VizPlanStage::fragment && b.index == 1 && b.bytes.size() == sizeof r)
            std::copy(b.bytes.begin(), b.bytes.end(), reinterpret_cast<std::uint8_t*>(&r));
    return r;
}

} // namespace MirelumeApp::pen
