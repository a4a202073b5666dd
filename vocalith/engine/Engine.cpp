/*
 * Renders either the human voice or a creature in its place, cutting each request at 128-sample
 * frame boundaries. The beat player hands its gestures to the voice's score at the start of a
 * frame, before that frame is rendered.
 */
#include "engine/Engine.h"

#include "engine/DefaultF0.h"

#include <algorithm>

namespace vocalith::engine {

Engine::Engine(const BodyPreset& body, unsigned oversampling, double output_rate, const BodyMix& mix)
    : voice_(body, oversampling, output_rate), beat_(mix) {
    scratch_.reserve(kScratchCapacity);
}

Engine::Engine(double output_rate, const BodyMix& body)
    : Engine(body_preset(body), oversampling_for(output_rate), output_rate, body) {
    SourceUpdate pitch;
    pitch.f0 = default_f0(body.female, body.child);
    voice_.set_source(pitch);
}

void Engine::render(float* out, std::size_t n) noexcept {
    std::size_t done = 0;
    while (done < n) {
        // With the counter at 100, a request for 200 samples is rendered as 28, 128 and 44. A
        // frame split over two calls is therefore still scheduled only once.
        const std::size_t into_frame = static_cast<std::size_t>(samples_ % kFrameSamples);
        const std::size_t chunk = std::min(kFrameSamples - into_frame, n - done);
        if (creature_) {
            creature_->render(out + done, chunk);
        } else {
            if (into_frame == 0) beat_.schedule(voice_.score(), voice_.now());
            voice_.render(out + done, chunk);
        }
        done += chunk;
        samples_ += chunk;
    }
}

void Engine::release(double group) noexcept { voice_.score().release(group, voice_.now()); }

void Engine::set_gate(double gate) noexcept {
    voice_.set_gate(gate < 0.0 ? 0.0 : (gate > kMaxGate ? kMaxGate : gate));
}

} // namespace vocalith::engine
