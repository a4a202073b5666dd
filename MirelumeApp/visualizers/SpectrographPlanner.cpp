/*
 * Turns each frame's scope window into one column of spectrum levels and a short list of ripples.
 * plan() drives it: it computes the column, moves the ring's write position on, ages the old
 * ripples and only then adds new ones, which therefore go out at age 0. A ripple is one index
 * across rUV_, rAge_ and rAmp_, so the three must grow and shrink together. adopt() sizes the
 * buffers to the transform, and computeColumn() relies on those sizes.
 */
#include "visualizers/SpectrographPlanner.h"

#include <pffft.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "visualizers/VizFrameGuards.h"

namespace MirelumeApp {

// The constructor is private, so this is how a transform is made; a length pffft refuses gives
// null.
std::unique_ptr<SpectroFFT> SpectroFFT::make(int n) {
    std::unique_ptr<SpectroFFT> fft(new SpectroFFT(n));
    fft->setup_ = pffft_new_setup(n, PFFFT_REAL);
    if (fft->setup_ == nullptr) return nullptr;
    return fft;
}

SpectroFFT::~SpectroFFT() {
    // The setup is null when make() gives up and drops the half-made object.
    if (setup_ != nullptr) pffft_destroy_setup(setup_);
}

// With a null work pointer pffft takes its scratch space from the stack.
void SpectroFFT::forward(float* data) { pffft_transform_ordered(setup_, data, data, nullptr, PFFFT_FORWARD); }

SpectrographPlanner::SpectrographPlanner() { adopt(SpectroFFT::make(256)); }

int SpectrographPlanner::fftSize(OrvaneKit::VizQuality quality) {
    using Q = OrvaneKit::VizQuality;
    return quality == Q::low || quality == Q::medium ? 256 : 512;
}

void SpectrographPlanner::adopt(std::unique_ptr<SpectroFFT> fft) {
    // A failed make() passed in here leaves the running transform, its buffers and the ring as
    // they were.
    if (!fft) return;
    fft_ = std::move(fft);
    const auto n = static_cast<std::size_t>(fft_->size());
    column_.assign(n / 2, 0.0f);
    work_.assign(n, 0.0f);
    taper_.clear();
    // A zero length makes computeColumn() build the window again on its next use.
    taperLen_ = 0;
    writeCol_ = 0;
}

void SpectrographPlanner::reset() {
    writeCol_ = 0;
    std::fill(column_.begin(), column_.end(), 0.0f);
    rUV_.clear();
    rAge_.clear();
    rAmp_.clear();
    lastSpawnUV_.reset();
}

// A window shorter than the transform is tapered over its own length and padded with zeros; a
// longer one gives only its first n pairs. No samples or no transform gives a silent column.
const std::vector<float>& SpectrographPlanner::computeColumn(const std::vector<VizFloatPair>& scope) {
    const std::size_t n = work_.size();
    const std::size_t m = std::min(scope.size(), n);
    if (m < 1 || !fft_) {
        std::fill(column_.begin(), column_.end(), 0.0f);
        return column_;
    }
    if (m != taperLen_) {
        // The normalised Hann window (its mean is 0.8165, so a sine keeps most of its level).
        taper_.resize(m);
        const double step = 2.0 * std::numbers::pi / static_cast<double>(m);
        for (std::size_t i = 0; i < m; ++i)
            taper_[i] = static_cast<float>(0.8165 * (1.0 - std::cos(step * static_cast<double>(i))));
        taperLen_ = m;
    }
    for (std::size_t i = 0; i < m; ++i) work_[i] = (scope[i].first + scope[i].second) * 0.5f * taper_[i];
    std::fill(work_.begin() + static_cast<std::ptrdiff_t>(m), work_.end(), 0.0f);
    fft_->forward(work_.data());
    // Magnitudes scaled as a packed split-complex transform gives them: every value twice the
    // DFT's, the first carrying DC and Nyquist together.
    const float invN = 1.0f / static_cast<float>(n);
    // The power curve lifts quiet bins: a scaled magnitude of 0.01 becomes 3.4 × 0.01^0.35, about
    // 0.68, and from about 0.03 upwards the value is held at 1.
    for (std::size_t k = 0; k < column_.size(); ++k) {
        const float re = work_[2 * k], im = work_[2 * k + 1];
        const float magnitude = 2.0f * std::sqrt(re * re + im * im);
        const float v = style_.gain * std::pow(std::max(magnitude * invN, 0.0f), style_.compress);
        // A broken sample spreads through the transform, so a value that is not finite is drawn as
        // silence.
        column_[k] = std::isfinite(v) ? std::min(v, 1.0f) : 0.0f;
    }
    return column_;
}

void SpectrographPlanner::removeRipple(std::size_t i) {
    rUV_.erase(rUV_.begin() + static_cast<std::ptrdiff_t>(i));
    rAge_.erase(rAge_.begin() + static_cast<std::ptrdiff_t>(i));
    rAmp_.erase(rAmp_.begin() + static_cast<std::ptrdiff_t>(i));
    // Erasing moves later ripples down one place, so the remembered note index could point at the
    // wrong one and is dropped.
    noteRippleIdx_.reset();
}

void SpectrographPlanner::ageRipples(float dt) {
    // A ripple ages at most 1/60 s a frame, so at 30 frames a second a life of 1.3 s lasts at
    // least 2.6 s.
    const float a = std::min(safeStep(dt), 1.0f / 60.0f);
    for (float& age : rAge_) age += a;
    // The index stays put after a removal, because the next ripple has moved into that place.
    for (std::size_t i = 0; i < rAge_.size();) {
        if (rAge_[i] > style_.rippleLife)
            removeRipple(i);
        else
            ++i;
    }
}

// When the list is full the oldest ripple makes room. The new one goes to the end, where
// noteRipple() looks for it.
void SpectrographPlanner::spawnRipple(VizFloatPair uv, float amp) {
    if (static_cast<int>(rAge_.size()) >= style_.maxRipples) {
        const auto oldest = std::max_element(rAge_.begin(), rAge_.end()) - rAge_.begin();
        removeRipple(static_cast<std::size_t>(oldest));
    }
    rUV_.push_back(uv);
    rAge_.push_back(0.0f);
    rAmp_.push_back(amp);
}

void SpectrographPlanner::noteRipple(const VizFrameInput& frame) {
    const auto onset = VizNoteOnset::coalesced(frame.noteOnsets);
    if (!onset || !std::isfinite(onset->midiNote)) return;
    // Notes 24 to 108 span 0 to 1, and higher notes sit higher in the picture: note 66 gives g =
    // 0.5 and y = 0.5. The limits keep y between 0.15 and 0.92.
    const float g = (onset->midiNote - 24.0f) / 84.0f;
    const float y = g < 0.08f ? 0.92f : 1.0f - std::min(g, 0.85f);
    const float c = static_cast<float>(std::min<std::int64_t>(onset->count, 4));
    const float amp = (0.8f + 0.2f * c) * (0.2f + 0.18f * finiteOrZero(onset->velocity));
    const VizFloatPair at{0.9f, y};
    // An onset soon after the last note ripple restarts that ripple at the new height and keeps
    // the larger strength, so a fast run does not fill the list. The size check is needed because
    // reset() empties the ripples but leaves the index.
    if (noteRippleIdx_ && *noteRippleIdx_ < rAge_.size() && rAge_[*noteRippleIdx_] < 0.15f) {
        const std::size_t i = *noteRippleIdx_;
        rUV_[i] = at;
        rAge_[i] = 0.0f;
        rAmp_[i] = std::max(rAmp_[i], amp);
        return;
    }
    spawnRipple(at, amp);
    // Set after the spawn, since making room there clears the index.
    noteRippleIdx_ = rAge_.size() - 1;
}

void SpectrographPlanner::pointerRipples(const VizTouchState& touch) {
    if (!touch.active) {
        lastSpawnUV_.reset();
        return;
    }
    const VizFloatPair uv{finiteOrZero(touch.uv.first), finiteOrZero(touch.uv.second)};
    const float amp = 0.5f + 0.7f * finiteOrZero(touch.strength);
    if (lastSpawnUV_) {
        const float dx = uv.first - lastSpawnUV_->first, dy = uv.second - lastSpawnUV_->second;
        // Distance is measured from the last spawn, not the last frame, so a slow drag still
        // leaves ripples while a resting pointer adds none.
        if (std::sqrt(dx * dx + dy * dy) <= style_.touchSpawnGap) return;
    }
    spawnRipple(uv, amp);
    lastSpawnUV_ = uv;
}

const SpectroFramePlan& SpectrographPlanner::plan(const VizFrameInput& frame) {
    computeColumn(frame.scope);
    plan_.column = writeCol_;
    plan_.values = column_;
    // The plan already holds the column for this frame; the position wraps from 255 to 0.
    writeCol_ = (writeCol_ + 1) % static_cast<std::uint32_t>(style_.cols);
    ageRipples(frame.dt);
    noteRipple(frame);
    pointerRipples(frame.touch);
    // Cleared first so that slots past the live count hold zeros, not last frame's ripples.
    plan_.ripples = {};
    const std::size_t live = std::min<std::size_t>(rAge_.size(), plan_.ripples.size());
    for (std::size_t i = 0; i < live; ++i) plan_.ripples[i] = ripple(i);
    plan_.u = SpectroU{plan_.column,
                       static_cast<std::uint32_t>(style_.cols),
                       static_cast<std::uint32_t>(column_.size()),
                       static_cast<float>(frame.time),
                       drawableAspect(drawableSize_),
                       static_cast<std::uint32_t>(live),
                       0,
                       0};
    return plan_;
}

} // namespace MirelumeApp
