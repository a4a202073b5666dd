// Tubes at rest: while the velum is shut the nasal tube holds exact zeros for whole phrases, and
// stepping it would only write the same zeros again. The bulk passes pass such a tube by; the
// tests here decide when that leaves every value exactly as the full step would.
#include "airway/network/AirwayNetwork.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstdint>

namespace vocalith {
namespace {

// Fewer segments are not worth the checks.
constexpr std::size_t kMinRestingSegments = 8;

// +0 exactly: −0 would turn into +0 in a sum, so a step would change it.
bool plus_zero(double x) { return std::bit_cast<std::uint64_t>(x) == 0; }

} // namespace

void AirwayNetwork::find_resting_tubes() {
    resting_.clear();
    rest_boundary_.clear();
    rest_of_segment_.assign(segment_count_, kNoTube);
    for (const Tube& t : tubes_) {
        if (t.segments < kMinRestingSegments || resting_.size() == kMaxResting) continue;
        RestingTube r;
        r.seg_lo = t.first_segment;
        r.seg_hi = t.first_segment + t.segments;
        bool fixed = false;
        for (std::size_t s = r.seg_lo; s < r.seg_hi; ++s) fixed = fixed || is_fixed_[s];
        if (fixed) continue; // its pressure is the owner's
        r.run_lo = t.first_branch;
        r.run_hi = t.first_branch + t.segments - 1;
        r.boundary_lo = rest_boundary_.size();
        for (std::size_t k = 0; k < branch_a_.size(); ++k) {
            if (k >= r.run_lo && k < r.run_hi) continue;
            const bool a_in = branch_a_[k] >= r.seg_lo && branch_a_[k] < r.seg_hi;
            const bool b_in = branch_b_[k] >= r.seg_lo && branch_b_[k] < r.seg_hi;
            if (a_in || b_in) rest_boundary_.push_back(k);
        }
        r.boundary_hi = rest_boundary_.size();
        const std::size_t bit = resting_.size();
        for (std::size_t s = r.seg_lo; s < r.seg_hi; ++s) rest_of_segment_[s] = bit;
        for (BranchChunk& c : chunks_)
            if (c.run && c.first_branch == r.run_lo) c.rest = bit;
        resting_.push_back(r);
    }
}

void AirwayNetwork::mark_noise_in_tubes() {
    for (RestingTube& r : resting_) {
        r.noise_in = false;
        for (const NoiseSource& n : active_noise_)
            if ((n.forward >= r.run_lo && n.forward < r.run_hi) ||
                (n.backward >= r.run_lo && n.backward < r.run_hi))
                r.noise_in = true;
    }
}

// Every value a step reads or writes for the tube's segments and junctions: with all of them +0
// (and each junction's inertance what it was last sample) every update of the step gives +0
// again and keeps the inertance.
bool AirwayNetwork::tube_at_rest(const RestingTube& r) const {
    for (std::size_t s = r.seg_lo; s < r.seg_hi; ++s) {
        if (!(plus_zero(p_[s]) && plus_zero(inflow_[s]) && plus_zero(x_[s]) && plus_zero(v_[s]) &&
              plus_zero(filter1_[s]) && plus_zero(filter2_[s]) && plus_zero(source_[s]) &&
              plus_zero(wall_q_[s]) && plus_zero(wall_radiated_[s])))
            return false;
        if (port_of_[s] >= 0 && !plus_zero(port_i_[static_cast<std::size_t>(port_of_[s])])) return false;
    }
    for (std::size_t k = r.run_lo; k < r.run_hi; ++k) {
        if (!(plus_zero(u_[k]) && plus_zero(flux_[k]))) return false;
        const bool kept = br_closed_[k] != 0.0 || (prev_l_[k] == l_[k] && l_[k] >= 0.0 && l_[k] <= DBL_MAX);
        if (!kept) return false;
    }
    return true;
}

void AirwayNetwork::check_resting_tubes() {
    if (!resting_skips_) return;
    for (std::size_t t = 0; t < resting_.size(); ++t)
        if (!((rest_mask_ >> t) & 1u) && tube_at_rest(resting_[t])) rest_mask_ |= std::uint64_t{1} << t;
}

// After the geometry: a tube at rest is skipped unless something reaches it this sample.
void AirwayNetwork::choose_skips() {
    std::uint64_t mask = 0;
    skipped_count_ = 0;
    for (std::uint64_t left = rest_mask_; left != 0; left &= left - 1) {
        const auto t = static_cast<std::size_t>(std::countr_zero(left));
        const RestingTube& r = resting_[t];
        const bool touched = touch_lo_ < touch_hi_ && r.seg_lo < touch_hi_ && touch_lo_ < r.seg_hi;
        bool reached = touched || r.noise_in;
        // Wall-motion sources land in the geometry's range, or anywhere when shared.
        if (!reached && source_lo_ < r.seg_hi && r.seg_lo < source_hi_)
            for (std::size_t s = r.seg_lo; s < r.seg_hi && !reached; ++s) reached = !plus_zero(source_[s]);
        if (reached) continue;
        mask |= std::uint64_t{1} << t;
        ++skipped_count_;
    }
    rest_mask_ = mask;
    // A newly skipped tube's junctions get end pressures of +0, its pressures' values, which no
    // copy refreshes while it is skipped; the flow pass may then run over them unchanged.
    const std::uint64_t fresh = mask & ~skip_mask_;
    if (fresh != 0)
        for (std::size_t t = 0; t < resting_.size(); ++t)
            if ((fresh >> t) & 1u) {
                const RestingTube& r = resting_[t];
                std::fill(end_a_.begin() + static_cast<std::ptrdiff_t>(r.run_lo),
                          end_a_.begin() + static_cast<std::ptrdiff_t>(r.run_hi), 0.0);
                std::fill(end_b_.begin() + static_cast<std::ptrdiff_t>(r.run_lo),
                          end_b_.begin() + static_cast<std::ptrdiff_t>(r.run_hi), 0.0);
            }
    skip_mask_ = pressure_mask_ = mask;
}

// Flow through a branch into a skipped tube brings back its pressure update (and the tube is no
// longer at rest). A zero flow of either sign leaves the inflow at +0.
void AirwayNetwork::wake_tubes_reached_by_flow() {
    for (std::uint64_t left = skip_mask_; left != 0; left &= left - 1) {
        const auto t = static_cast<std::size_t>(std::countr_zero(left));
        const RestingTube& r = resting_[t];
        for (std::size_t j = r.boundary_lo; j < r.boundary_hi; ++j) {
            const std::size_t k = rest_boundary_[j];
            if (br_closed_[k] == 0.0 && u_[k] != 0.0) {
                pressure_mask_ &= ~(std::uint64_t{1} << t);
                rest_mask_ &= ~(std::uint64_t{1} << t);
                break;
            }
        }
    }
}

const AirwayNetwork::Spans& AirwayNetwork::spans(Spans& cache, std::uint64_t mask, bool junctions) {
    if (cache.mask == mask) return cache;
    cache.mask = mask;
    cache.count = 0;
    const std::size_t n = junctions ? u_.size() : p_.size();
    auto range = [&](const RestingTube& r) {
        return junctions ? wide::Range{r.run_lo, r.run_hi} : wide::Range{r.seg_lo, r.seg_hi};
    };
    // The stretch lo … hi − 1 may grow up to `ceiling` and down to `floor` (skipped tubes only).
    auto emit = [&](std::size_t lo, std::size_t hi, std::size_t floor, std::size_t ceiling) {
        if (lo >= hi) return;
        std::size_t missing = (4 - (hi - lo) % 4) % 4;
        const std::size_t up = std::min(missing, ceiling - hi);
        hi += up;
        missing -= up;
        lo -= std::min(missing, lo - floor);
        cache.at[cache.count++] = wide::Range{lo, hi};
    };
    std::size_t at = 0, floor = 0;
    for (std::size_t t = 0; t < resting_.size(); ++t) {
        if (!((mask >> t) & 1u)) continue;
        const wide::Range skip = range(resting_[t]);
        emit(at, skip.lo, floor, skip.hi);
        floor = cache.count > 0 ? std::max(cache.at[cache.count - 1].hi, skip.lo) : skip.lo;
        at = skip.hi;
    }
    emit(at, n, floor, n);
    return cache;
}

const AirwayNetwork::KeptRuns& AirwayNetwork::runs_kept() {
    if (kept_runs_.mask == skip_mask_) return kept_runs_;
    kept_runs_.mask = skip_mask_;
    kept_runs_.count = 0;
    for (const BranchChunk& c : runs_)
        if (!skipped(c))
            kept_runs_.runs[kept_runs_.count++] = wide::RunRange{c.first_segment, c.first_branch, 0, c.count};
    return kept_runs_;
}

void AirwayNetwork::set_resting_skips(bool on) noexcept {
    resting_skips_ = on;
    rest_mask_ = 0;
}

} // namespace vocalith
