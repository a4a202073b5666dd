#pragma once
// The harmonic filaments skin apart from the GPU: one luminous closed strand per resonator voice
// slot, shaped by the pitch class of the slot's note, sized and lit by its energy and orbiting its
// own anchor; a new note on a still-bright slot leaves the old strand behind as a fading, drifting
// ghost, and parallel resonator mode fades in a faint bed behind everything. The curves are made
// in the vertex stage, so a frame is only a list of 96-byte strand records, two draws a strand
// (broad glow, then core). Nothing in it is random: the picture is a function of the frames.
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "visualizers/VizFrameInput.h"

namespace MirelumeApp {

// One strand draw, little-endian 4-byte fields, sent to the vertex and the fragment stage.
struct FilamentU {
    float tint[4] = {0, 0, 0, 0};
    float anchor[2] = {0, 0};
    float touch[2] = {0, 0}; // (2u - 1, 1 - 2v): the pointer in clip space, y up
    float radius = 0, windA = 0, windB = 0, spin = 0, phase = 0, petals = 0, curl = 0;
    float width = 0, alpha = 0, time = 0, aspect = 1, touchActive = 0;
    std::uint32_t samples = 0;
    std::uint32_t reserved[3] = {0, 0, 0};
    bool operator==(const FilamentU&) const = default;
};
static_assert(sizeof(FilamentU) == 96);

struct FilamentShape {
    float windA = 2, windB = 3, petals = 3, phase = 0;
    bool operator==(const FilamentShape&) const = default;
};

struct FilamentAgent {
    std::uint32_t generation = std::numeric_limits<std::uint32_t>::max(); // none followed
    float energy = 0;
    FilamentShape shape;
    bool operator==(const FilamentAgent&) const = default;
};

struct FilamentGhost {
    std::array<float, 4> color{};
    std::array<float, 2> anchor{};
    FilamentShape shape;
    float spin = 0, energy = 0;
    bool operator==(const FilamentGhost&) const = default;
};

class FilamentsPlanner {
public:
    struct Style {
        std::uint32_t samples = 180;
        float attack = 0.3f, release = 0.012f, minEnergy = 0.02f;
        float baseRadius = 0.16f, energyRadius = 0.2f;
        float coreWidth = 0.01f, broadWidth = 0.04f, coreAlpha = 0.85f, broadAlpha = 0.28f, curl = 0.02f;
        std::array<std::array<float, 2>, 4> anchors{
            {{-0.12f, 0.12f}, {0.12f, 0.10f}, {-0.10f, -0.12f}, {0.12f, -0.10f}}};
        float driftAmp = 0.3f;
        std::array<std::array<float, 2>, 4> driftFreq{
            {{0.071f, 0.053f}, {0.049f, 0.082f}, {0.063f, 0.091f}, {0.085f, 0.057f}}};
        std::array<std::array<float, 4>, 4> tints{
            {{0.45f, 0.55f, 1, 1}, {0.4f, 0.85f, 1, 1}, {0.75f, 0.92f, 1, 1}, {0.55f, 0.7f, 1, 1}}};
        std::array<float, 4> spins{0.1f, -0.13f, 0.16f, -0.09f};
        std::size_t maxGhosts = 10;
        float ghostSpawnMin = 0.06f, ghostDecayTau = 1.6f, ghostAlpha = 0.55f, ghostSink = 0.045f,
              ghostSpread = 0.05f;
    };
    static constexpr std::size_t maxDraws = 2 * (1 + 10 + 4);

    FilamentsPlanner() { reset(); }

    void drawableSizeWillChange(VizSize size) { drawableSize_ = size; }
    void reset();
    // Advances one frame; the strand draws in order (bed, ghosts, live agents; broad then core).
    const std::vector<FilamentU>& plan(const VizFrameInput& frame);
    std::uint32_t verticesPerDraw() const { return 2 * style_.samples; }

    // The strand's shape for a note (rounded to the nearest, halves away from zero) and the
    // generation that started it.
    static FilamentShape shapeFor(float midiNote, std::uint32_t generation);
    std::array<float, 2> orbitAnchor(int slot, float phase, float t) const;

    const std::array<FilamentAgent, 4>& agents() const { return agents_; }
    const std::vector<FilamentGhost>& ghosts() const { return ghosts_; }
    float bedEnergy() const { return bedEnergy_; }
    const Style& style() const { return style_; }

private:
    struct Strand {
        std::array<float, 4> tint;
        std::array<float, 2> anchor;
        float radius;
        FilamentShape shape;
        float spin, curl, touchActive, alphaScale;
    };
    void updateVoices(const VizFrameInput& frame, float time);
    void drawStrand(const Strand& strand, const VizFrameInput& frame);

    Style style_;
    VizSize drawableSize_{1, 1};
    std::array<FilamentAgent, 4> agents_{};
    float bedEnergy_ = 0;
    std::vector<FilamentGhost> ghosts_;
    std::vector<FilamentU> draws_;
};

} // namespace MirelumeApp
