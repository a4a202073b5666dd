#include "OrvaneKit/Simulations/KoiChain.h"

#include "SimMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace OrvaneKit {

namespace {

using SimMath::kPi;

// The signed angle wrapped into -pi..pi.
float wrapped(float angle) { return std::atan2(std::sin(angle), std::cos(angle)); }

} // namespace

KoiChain::KoiChain(const KoiChainConfig& config, Point2 head, float heading)
    : config_(config), heading_(heading) {
    const std::int64_t count = std::max<std::int64_t>(config.spineCount, 0);
    joints_.reserve(static_cast<std::size_t>(count));
    const Point2 back{std::cos(heading + kPi), std::sin(heading + kPi)};
    for (std::int64_t k = 0; k < count; ++k) {
        const float reach = static_cast<float>(k) * config.spacing;
        joints_.push_back({head.x + reach * back.x, head.y + reach * back.y});
    }
}

void KoiChain::steer(float toward, float dt) {
    float delta = wrapped(toward - heading_);
    const float most = config_.maxHeadingRate * dt;
    delta = std::min(delta, most);
    delta = std::max(delta, -most);
    heading_ = wrapped(heading_ + delta);
}

void KoiChain::advance(float speed, float dt) {
    if (joints_.empty()) {
        return;
    }
    joints_[0].x += std::cos(heading_) * speed * dt;
    joints_[0].y += std::sin(heading_) * speed * dt;
    // Each segment is turned part of the way back into line with the one before it, then its
    // bend is limited; P is the previous segment's direction, pointing from the head into the body.
    float previous = heading_ + kPi;
    for (std::size_t i = 0; i + 1 < joints_.size(); ++i) {
        const Point2 from = joints_[i];
        const Point2 to = joints_[i + 1];
        const float current = std::atan2(to.y - from.y, to.x - from.x);
        const float offLine = wrapped(previous - current);
        const float eased = current + offLine * config_.straighten;
        // min of max, not std::clamp: a negative limit must not be undefined.
        const float bend =
            std::min(std::max(wrapped(eased - previous), -config_.bendLimit), config_.bendLimit);
        const float direction = previous + bend;
        joints_[i + 1] = {from.x + config_.spacing * std::cos(direction),
                          from.y + config_.spacing * std::sin(direction)};
        previous = direction;
    }
}

} // namespace OrvaneKit
