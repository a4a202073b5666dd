/*
 * Grows frost over the unit square with moving tips that leave line segments behind. A grid holds
 * the time at which each cell last froze, with 0 for bare, and steers the tips: they die on old
 * frost, and new notes sprout from frost nearby. Onsets add tips, touches clear cells, and each
 * advance call moves the clock, refills the slow edge tips, then moves, kills and branches the
 * rest. Everything random comes from one seeded generator, so the same seed with the same calls in
 * the same order repeats the picture; adding or reordering a draw changes it.
 */
#include "OrvaneKit/Simulations/FrostTipField.h"

#include "OrvaneKit/Simulations/Checked.h"
#include "SimMath.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace OrvaneKit {

namespace {

using SimMath::distance;
using SimMath::kPi;
using SimMath::kTwoPi;
// The 63 limits used below and gridSize must describe the same grid as this value.
constexpr float kGrid = 64.0f;
// Window arithmetic stays far inside 64-bit integers for any finite point or radius.
constexpr std::int64_t kFar = std::int64_t{1} << 40;

bool finite(Point2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

Point2 cellCentre(std::int64_t column, std::int64_t row) {
    return {(static_cast<float>(column) + 0.5f) / kGrid, (static_cast<float>(row) + 0.5f) / kGrid};
}

// The cells around p that a search or melt of radius R looks at, already cut to the grid.
struct Window {
    std::int64_t rowLo, rowHi, colLo, colHi;
};

// The window is a square, so callers still test the real distance. A radius of 0.12 gives 7.68,
// rounded up to 8 cells each way. For a point far outside the grid the low bound can pass the high
// one, and the callers' loops then do nothing.
Window windowAround(Point2 p, float radius) {
    const std::int64_t k = std::max<std::int64_t>(checkedTrunc(std::ceil(kGrid * radius), 1, kFar), 1);
    const std::int64_t cx = checkedTrunc(kGrid * p.x, -kFar, kFar);
    const std::int64_t cy = checkedTrunc(kGrid * p.y, -kFar, kFar);
    return {std::max<std::int64_t>(cy - k, 0), std::min<std::int64_t>(cy + k, 63),
            std::max<std::int64_t>(cx - k, 0), std::min<std::int64_t>(cx + k, 63)};
}

} // namespace

FrostTipField::FrostTipField(std::uint64_t seed)
    : seedValue_(seed), rng_(seed), occupancy_(static_cast<std::size_t>(gridSize * gridSize), 0.0f) {
    tips_.reserve(maxTips);
    reset();
}

// Cells are stored row by row. The limit of 63 matters because advance accepts a coordinate of
// exactly 1.0, which scales to 64, one past the last cell.
std::size_t FrostTipField::gridIndex(Point2 uv) {
    const std::int64_t column = checkedTrunc(kGrid * uv.x, 0, 63);
    const std::int64_t row = checkedTrunc(kGrid * uv.y, 0, 63);
    return static_cast<std::size_t>(row * gridSize + column);
}

// Reseeding first makes a reset field continue exactly like a newly built one. The timer draw
// comes before the draws of the edge tips.
void FrostTipField::reset() {
    rng_ = SeededGenerator(seedValue_);
    tips_.clear();
    std::fill(occupancy_.begin(), occupancy_.end(), 0.0f);
    now_ = 0.0f;
    fringeRespawnTimer_ = 0.4f + 0.4f * rng_.unit();
    for (std::size_t i = 0; i < fringeTipCount; ++i) {
        spawnFringeTip();
    }
}

// The capacity test comes before the draws, so a full list consumes no random numbers here.
void FrostTipField::spawnFringeTip() {
    if (tips_.size() >= maxTips) {
        return;
    }
    const float u1 = rng_.unit();
    const float u2 = rng_.unit();
    const float u3 = rng_.unit();
    const float u4 = rng_.unit();
    // Splits one draw into four equal edges: 0.6 gives 2.4, so edge 2, where x starts at 0.01 and
    // the base angle points towards larger x. Each base angle points into the square.
    const auto edge = std::min<std::int64_t>(checkedTrunc(4.0f * u1, 0, 3), 3);
    Tip tip;
    float base = 0.0f;
    switch (edge) {
        case 0:
            tip.pos = {u2, 0.01f};
            base = kPi / 2.0f;
            break;
        case 1:
            tip.pos = {u2, 0.99f};
            base = -kPi / 2.0f;
            break;
        case 2:
            tip.pos = {0.01f, u2};
            base = 0.0f;
            break;
        default:
            tip.pos = {0.99f, u2};
            base = kPi;
            break;
    }
    tip.angle = base + (0.6f * u3 - 0.3f);
    tip.tau = 6.0f + 4.0f * u4;
    // With the cut-off of 0.12 in advance, this energy lets a tip live to about 1.2 times its tau,
    // or 9.6 seconds for a tau of 8.
    tip.energy0 = 0.4f;
    tip.width = 1.0f;
    tip.branchInterval = std::numeric_limits<float>::max();
    tip.isFringe = true;
    tips_.push_back(tip);
}

// Bad input is dropped before any draw, so it does not disturb the random sequence.
void FrostTipField::noteOnset(float velocity, Point2 scatterUV) {
    if (!std::isfinite(velocity) || !finite(scatterUV)) {
        return;
    }
    const float vc = std::clamp(velocity, 0.0f, 1.0f);
    // Velocity 0 gives 0.8, 0.5 gives 1.0 and 1 gives 1.2.
    const float energy = std::max(1.0f + 0.4f * (vc - 0.5f), 0.2f);
    const Point2 s = scatterUV;

    if (const auto anchor = nearestOccupiedCell(s, 0.12f)) {
        // Frost nearby: grow the existing crystal outwards from its nearest cell.
        const float out = outwardAngle(*anchor, s);
        for (int i = 0; i < 2; ++i) {
            // Drawn before the capacity test, so each pass uses one number even when the list is
            // full, while the later draws are skipped.
            const float jitter = rng_.unit() - 0.5f;
            if (tips_.size() >= maxTips) {
                continue;
            }
            Tip tip;
            tip.pos = *anchor;
            tip.angle = out + jitter;
            // The tau falls between 2.7 and 4.5 seconds, so sprouts from existing frost fade
            // sooner than a fresh crystal's primary tip.
            tip.tau = (6.0f + 4.0f * rng_.unit()) * 0.45f;
            tip.branchInterval = 1.1f + 0.6f * rng_.unit();
            tip.energy0 = energy;
            tip.width = 1.0f;
            tip.branchWindowLeft = 3.2f;
            tips_.push_back(tip);
        }
        return;
    }

    // A fresh crystal: a primary tip at the point and two side tips just beside it.
    const float angle0 = kTwoPi * rng_.unit();
    if (tips_.size() < maxTips) {
        Tip tip;
        tip.pos = s;
        tip.angle = angle0;
        tip.tau = 6.0f + 4.0f * rng_.unit();
        tip.branchInterval = 1.1f + 0.6f * rng_.unit();
        tip.energy0 = energy;
        tip.width = 1.0f;
        tip.branchWindowLeft = 3.2f;
        tips_.push_back(tip);
    }
    // The side tips sit 0.006 to 0.011 to either side of the primary's line and turn away from it,
    // so the three paths spread apart. With angle0 at 0, the first starts at a larger y and heads
    // further that way.
    for (const float side : {1.0f, -1.0f}) {
        const float offset = (0.006f + 0.005f * rng_.unit()) * side;
        const float spread = 0.06f + 0.08f * rng_.unit();
        const Point2 pos{std::clamp(s.x - offset * std::sin(angle0), 0.01f, 0.99f),
                         std::clamp(s.y + offset * std::cos(angle0), 0.01f, 0.99f)};
        if (tips_.size() >= maxTips) {
            continue;
        }
        Tip tip;
        tip.pos = pos;
        tip.angle = angle0 + side * spread;
        tip.tau = (6.0f + 4.0f * rng_.unit()) * 0.65f;
        tip.branchInterval = 0.5f + 0.35f * rng_.unit();
        tip.energy0 = energy;
        tip.width = 0.85f;
        tip.generation = 1;
        tips_.push_back(tip);
    }
}

// Distances run to cell centres, and the strict comparison keeps the first cell in row order when
// two are equally near.
std::optional<Point2> FrostTipField::nearestOccupiedCell(Point2 p, float radius) const {
    const Window w = windowAround(p, radius);
    std::optional<Point2> best;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (std::int64_t row = w.rowLo; row <= w.rowHi; ++row) {
        for (std::int64_t column = w.colLo; column <= w.colHi; ++column) {
            const Point2 c = cellCentre(column, row);
            const float d = distance(c, p);
            if (d <= radius && occupancy_[static_cast<std::size_t>(row * gridSize + column)] > 0.0f &&
                d < bestDistance) {
                best = c;
                bestDistance = d;
            }
        }
    }
    return best;
}

float FrostTipField::outwardAngle(Point2 anchor, Point2 scatter) {
    const std::size_t cell = gridIndex(anchor);
    const auto cx = static_cast<std::int64_t>(cell % gridSize);
    const auto cy = static_cast<std::int64_t>(cell / gridSize);
    static constexpr int kOffsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                           {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
    float smallest = std::numeric_limits<float>::max();
    bool kept = false;
    Point2 m;
    for (const auto& offset : kOffsets) {
        const std::int64_t column = cx + offset[0];
        const std::int64_t row = cy + offset[1];
        if (column < 0 || column >= gridSize || row < 0 || row >= gridSize) {
            continue;
        }
        const float value = occupancy_[static_cast<std::size_t>(row * gridSize + column)];
        // Bare cells hold 0 and so beat any frozen one; among frozen cells the earliest stamp
        // wins. On a tie the first entry of the offset table stays, so with all eight neighbours
        // bare the direction is (-1, -1).
        if (value < smallest) {
            smallest = value;
            kept = true;
            m = {static_cast<float>(offset[0]), static_cast<float>(offset[1])};
        }
    }
    // Towards the least recently frozen neighbour, else towards the touch, else anywhere.
    if (kept && std::sqrt(m.x * m.x + m.y * m.y) > 1e-4f) {
        return std::atan2(m.y, m.x);
    }
    if (distance(scatter, anchor) > 1e-4f) {
        return std::atan2(scatter.y - anchor.y, scatter.x - anchor.x);
    }
    return kTwoPi * rng_.unit();
}

// Only the grid is cleared. Living tips carry on and can freeze the same cells again, while
// cleared cells no longer stop tips or anchor new notes.
void FrostTipField::meltTouch(Point2 at, float radius) {
    if (!finite(at) || !std::isfinite(radius)) {
        return;
    }
    const Window w = windowAround(at, radius);
    for (std::int64_t row = w.rowLo; row <= w.rowHi; ++row) {
        for (std::int64_t column = w.colLo; column <= w.colHi; ++column) {
            if (distance(cellCentre(column, row), at) <= radius) {
                occupancy_[static_cast<std::size_t>(row * gridSize + column)] = 0.0f;
            }
        }
    }
}

// Moves the last tip into the freed slot, so the order of tips is not kept and references to the
// removed or last tip must not be used afterwards.
void FrostTipField::killTip(std::size_t index) {
    tips_[index] = tips_.back();
    tips_.pop_back();
}

void FrostTipField::spawnBranch(std::size_t parentIndex) {
    if (tips_.size() >= maxTips) {
        return;
    }
    const Tip parent = tips_[parentIndex];
    const float side = rng_.unit() < 0.5f ? 1.0f : -1.0f;
    // The branch leaves its parent at 48 to 72 degrees: 60 minus 12, plus up to 24.
    const float spread = kPi / 3.0f - kPi / 15.0f + (2.0f * kPi / 15.0f) * rng_.unit();
    Tip tip;
    tip.branchInterval = 0.5f + 0.35f * rng_.unit();
    tip.pos = parent.pos;
    tip.angle = parent.angle + side * spread;
    // Shorter tau and lower energy make each generation die younger. A parent with tau 8 and
    // energy 1 fades at an age of about 17 seconds, its branch (4.8 and 0.83) at about 9.3.
    tip.tau = parent.tau * 0.6f;
    tip.energy0 = parent.energy0 * 0.83f;
    tip.width = parent.width * 0.82f;
    tip.generation = parent.generation + 1;
    tip.branchWindowLeft = 3.2f;
    tips_.push_back(tip);
}

// Works towards 24 edge tips, adding at most two per refill: 22 or fewer get two, 23 gets one, 24
// or more none. The timer restarts from a new draw without carrying over the overshoot, so one
// long step still causes a single refill.
void FrostTipField::maintainFringe(float dt) {
    fringeRespawnTimer_ -= dt;
    if (fringeRespawnTimer_ > 0.0f) {
        return;
    }
    const auto fringe = std::count_if(tips_.begin(), tips_.end(), [](const Tip& t) { return t.isFringe; });
    if (fringe <= 23) {
        spawnFringeTip();
        if (fringe != 23) {
            spawnFringeTip();
        }
    }
    fringeRespawnTimer_ = 0.4f + 0.4f * rng_.unit();
}

std::vector<FrostSegment> FrostTipField::advance(float dt, float growthDrive) {
    std::vector<FrostSegment> segments;
    if (!std::isfinite(dt) || dt < 0.0f) {
        return segments;
    }
    // The clock runs even when no tips are left, so frost keeps ageing.
    now_ += dt;
    maintainFringe(dt);
    if (tips_.empty()) {
        return segments;
    }
    segments.reserve(std::min(tips_.size(), maxSegmentsPerStep));
    // A drive of 1 moves ordinary tips 0.03 of the square's width per second and edge tips 0.0105.
    const float drive = growthDrive * 0.03f;
    const float fringeSpeed = 0.35f * drive;

    // From the end, so a tip swapped into a freed slot has already moved (or is a branch born in
    // this step, which first moves in the next).
    for (std::size_t i = tips_.size(); i-- > 0;) {
        Tip& tip = tips_[i];
        tip.age += dt;
        if (std::exp(-tip.age / tip.tau) * tip.energy0 <= 0.12f) {
            killTip(i);
            continue;
        }
        // The wander, at most 0.012 radians either way, is per call and not scaled by dt, so
        // splitting the same time into more steps changes the paths.
        tip.angle += 0.024f * rng_.unit() - 0.012f;
        const float step = (tip.isFringe ? fringeSpeed : drive) * dt;
        const Point2 newPos{tip.pos.x + step * std::cos(tip.angle), tip.pos.y + step * std::sin(tip.angle)};
        // Written so that NaN counts as outside.
        if (!(newPos.x >= 0.0f && newPos.x <= 1.0f && newPos.y >= 0.0f && newPos.y <= 1.0f)) {
            killTip(i);
            continue;
        }
        const std::size_t cell = gridIndex(newPos);
        // A tip restamps its cell at each move, so in short steps its own trail stays fresh. A
        // cell stamped at 5.0 lets a tip in at 6.0 but kills it at 6.2. The first 0.35 seconds are
        // exempt because sprouts start on frost that may already be old.
        if (tip.age >= 0.35f && occupancy_[cell] > 0.0f && now_ - occupancy_[cell] > 1.1f) {
            killTip(i); // ran into old frost
            continue;
        }
        // Past the segment cap tips still move and freeze cells; only their line is left out.
        if (segments.size() < maxSegmentsPerStep) {
            segments.push_back({tip.pos, newPos, tip.width, tip.generation});
        }
        // Must follow the old-frost test, which would otherwise find the cell just stamped and
        // never stop a tip.
        occupancy_[cell] = now_;
        tip.pos = newPos;
        if (tip.isFringe) {
            continue;
        }
        tip.branchWindowLeft -= dt;
        tip.sinceBranch += dt;
        // Generation 0 may branch for as long as it lives, generation 1 until its window runs out,
        // and later ones never. The time since the last branch also grows while the list is full,
        // so an overdue tip branches once there is room.
        const bool mayBranch = tips_.size() < maxTips &&
                               (tip.generation == 0 || (tip.generation == 1 && tip.branchWindowLeft > 0.0f));
        if (mayBranch && tip.sinceBranch >= tip.branchInterval) {
            spawnBranch(i); // may move the tips: `tip` is not used past here
            Tip& parent = tips_[i];
            parent.sinceBranch = 0.0f;
            const float u = rng_.unit();
            parent.branchInterval = parent.generation == 0 ? 1.1f + 0.6f * u : 0.5f + 0.35f * u;
        }
    }
    if (tips_.size() > maxTips) {
        tips_.resize(maxTips);
    }
    return segments;
}

// Melted cells count as bare again, so the share can fall as well as rise.
float FrostTipField::occupancyCoverage() const {
    const auto frozen = std::count_if(occupancy_.begin(), occupancy_.end(), [](float v) { return v > 0.0f; });
    return static_cast<float>(frozen) / static_cast<float>(occupancy_.size());
}

} // namespace OrvaneKit
