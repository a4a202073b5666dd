#include "granular/VoiceFilterBase.h"

#include <cmath>

#include "granular/TrapezoidalSvf.h"

namespace Daradazadod {

// A rate that is not a positive finite number would make every coefficient NaN; such a filter
// runs at 48 kHz instead.
VoiceFilterBase::VoiceFilterBase(float sampleRateHz) noexcept
    : sampleRate(std::isfinite(sampleRateHz) && sampleRateHz > 0.0f ? sampleRateHz : 48000.0f) {}

std::unique_ptr<VoiceFilterBase> CreateVoiceFilter(int kind, float sampleRateHz) {
    switch (kind) {
        case VoiceFilterBase::kTrapezoidalSvf:
            return std::make_unique<TrapezoidalSvf>(sampleRateHz);
        default:
            return nullptr;
    }
}

} // namespace Daradazadod
