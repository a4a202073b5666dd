// MIDI from any source: bytes split into packets at a leading length byte, through the kit
// input's packet handler into a real engine, then delivered and rendered. Output must stay finite.
#include "OrvaneKit/OrvaneMIDIInput.h"

#include <orvane.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {
// The packets come straight from the fuzzer; no service is opened.
class SilentBackend final : public midiservice::MidiInputService {
public:
    bool open(std::string_view, std::string_view, Receiver&) override { return true; }
    void connectAllSources() override {}
    void close() override {}
};
constexpr int kBlock = 256;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ::OrvaneEngine* engine = orve_create(kBlock, 48000);
    static OrvaneKit::OrvaneMIDIInput* input = [] {
        auto* in = new OrvaneKit::OrvaneMIDIInput(engine, std::make_unique<SilentBackend>(),
                                                  foundation::PreferenceSuite::inMemory("fuzz.midi.packets"));
        in->start();
        return in;
    }();
    // An odd first byte plays through a tuning map, an even one without.
    if (size > 0) {
        if ((data[0] & 1) != 0) {
            input->setTuningMap([](int n) { return static_cast<float>(n) * 0.5f + 30.0f; });
        } else {
            input->setTuningMap(nullptr);
        }
    }
    std::size_t i = 0;
    while (i < size) {
        const std::size_t length = data[i++];
        const std::size_t take = length < size - i ? length : size - i;
        input->receivePacket({data + i, take});
        i += take;
    }
    input->deliverPending();
    static std::array<float, kBlock> left{};
    static std::array<float, kBlock> right{};
    orve_render(engine, nullptr, left.data(), right.data(), kBlock);
    for (std::size_t k = 0; k < left.size(); ++k) {
        if (!std::isfinite(left[k]) || !std::isfinite(right[k])) {
            std::abort();
        }
    }
    return 0;
}
