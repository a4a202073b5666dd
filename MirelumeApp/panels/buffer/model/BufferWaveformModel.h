#pragma once
// The tape view without its widgets: the inputs a layout passes, the view's own state (sync flag,
// length and division positions, tape format, the format lock-out and the held head), the reseed
// from the patch, the length and sync edits through the clock sweep, the tape-format switch, head
// dragging (nearest active head, pinning through the clock push) and the geometry of one canvas
// frame (envelope, write head, playheads) in tape coordinates.
#include "kit/model/OrvaneOption.h"
#include "model/OvTheme.h"

#include "OrvaneKit/OrvaneEngine.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace OrvaneKit {
class OrvanePatch;
class ParticlesClockStore;
} // namespace OrvaneKit

namespace MirelumeApp {

enum class BufferLengthPlacement { header, belowWaveform };

struct BufferWaveformInputs {
    OrvaneKit::OrvaneEngine* engine = nullptr;
    OvBinding<std::vector<float>> headPos;
    OrvaneKit::OrvanePatch* patch = nullptr; // optional
    std::int64_t loadToken = 0;
    std::optional<OvBinding<bool>> freezeOn;
    OrvaneKit::ParticlesClockStore* clockStore = nullptr;
    bool showsTapeRow = false;
    bool showsBufferSyncIndicator = false;
    BufferLengthPlacement lengthPlacement = BufferLengthPlacement::belowWaveform;
    int bins = 192;
    // An empty list draws with these three.
    std::vector<OvRgb> headTints{OvRgb{212, 164, 74}, OvRgb{143, 216, 180}, OvRgb{223, 106, 60}};
};

struct BufferWaveformState {
    bool bufSync = false;
    float bufLen = 0.807f;
    float bufDiv = 0.6f;
    int tapeMode = 0;
    bool tapeSwitching = false;
    std::optional<int> dragHead;
    std::optional<float> dragTargetNorm;
};

// What one canvas frame draws, in canvas points.
struct TapeFrame {
    struct Point {
        double x = 0;
        double y = 0;
    };
    struct Head {
        int index = 0;
        double x = 0;
        OvRgb tint;
        int direction = 0; // +1 right triangle, −1 left triangle, 0 the rectangle
    };
    double width = 0;
    double height = 0;
    double mid = 0;
    // The envelope's upper edge, left to right (empty: no waveform); the lower edge mirrors it.
    std::vector<Point> upper;
    bool frozen = false;
    double writeX = 0;
    Point labelCentre;
    std::vector<Head> heads;
};

class BufferWaveformModel {
public:
    static constexpr double kLockOutSeconds = 0.05;
    static constexpr double kFrameSeconds = 1.0 / 15.0;
    static constexpr double kCanvasHeight = 78;
    static const std::array<const char*, 4> tapeLabels;
    static const std::array<float, 6> bufBeats;
    static const std::array<const char*, 6> bufNames;

    explicit BufferWaveformModel(BufferWaveformInputs inputs);
    const BufferWaveformInputs& inputs() const { return in_; }
    void setInputs(BufferWaveformInputs inputs) { in_ = std::move(inputs); }

    BufferWaveformState state;

    // ---- the length and sync ----
    static float seconds(float position);
    static std::string bufSecLabel(float position);
    static int ladderIndex(float position);
    static float snapDivision(float position) { return static_cast<float>(ladderIndex(position)) / 5.0f; }
    bool syncedForDisplay() const;
    void toggleSync();
    void setDivision(float position);
    void setSeconds(float position);
    void applyBufferLength();
    std::string lengthText(bool division) const;

    // ---- reseed ----
    void reseed();

    // ---- tape formats ----
    void setTapeMode(int mode);

    // ---- heads ----
    int headCount() const;
    std::optional<int> nearestActiveHead(double x, double width) const;
    void pin(int head, float target);
    void dragChanged(double x, double width);
    void dragEnded();
    // The held head is re-pinned at every frame.
    void holdDrag();

    // ---- the canvas ----
    OvRgb tint(int head) const;
    TapeFrame frame(double width, double height, std::vector<float>& scratch) const;
    // The envelope's upper edge through n peak levels across the width (levels limited to 0..1,
    // amplitude mid − 3); fewer than 2 levels give no edge.
    static void upperEdge(const float* levels, std::int64_t n, double width, double mid,
                          std::vector<TapeFrame::Point>& out);
    // The exact share of each pixel that the envelope covers: the band |y − mid| ≤ mid − upper(x),
    // the upper edge straight between its points, on a grid of `columns` × `rows` pixels of
    // `scale` pixels per canvas point. `coverage` becomes row-major, 0 to 1 per pixel; the rows the
    // band touches are returned (first, last; first > last when it touches none). The canvas
    // fills with this instead of a general antialiased polygon: the shape is a band symmetric about
    // the centre line, so each pixel's area has a closed form, where a scanline rasteriser pays
    // for every crossing of a jagged tape many times over.
    static std::pair<int, int> envelopeCoverage(const std::vector<TapeFrame::Point>& upper, double mid,
                                                double scale, int columns, int rows,
                                                std::vector<float>& coverage);

private:
    void writeHeadPos(int head);
    BufferWaveformInputs in_;
    // The lock-out job holds this weakly, so a model gone before it runs is never touched.
    std::shared_ptr<BufferWaveformModel*> token_;
};

} // namespace MirelumeApp
