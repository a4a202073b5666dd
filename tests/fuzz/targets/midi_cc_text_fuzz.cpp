// Controller-map override text as a saved session gives it back: any bytes. Decoding must keep
// every slot's range finite, the text must survive its own encoding, and controllers moved
// through the decoded map must never hand the host a value that is not a number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "orvane.h"

namespace {

void RequireFinite(void*, int, float value) {
    if (!std::isfinite(value)) std::abort();
}

std::string Encode(OrvaneEngine* e) {
    std::vector<char> text(16384);
    const int written = orve_midi_cc_overrides_encode(e, text.data(), static_cast<int>(text.size()));
    if (written < 0 || written >= static_cast<int>(text.size())) std::abort();
    return std::string(text.data());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Low rate, no sung voices: the map is the subject, and a render here is cheap.
    static OrvaneEngine* engine = [] {
        OrvaneEngine* e = orve_create(64, 16000.0);
        orve_midi_cc_set_apply(e, RequireFinite, nullptr);
        return e;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    orve_midi_cc_overrides_decode(engine, text.c_str());

    for (int cc = 0; cc < 128; ++cc) {
        bool assigned = false;
        CMidiCcMapEntry entry{};
        orve_midi_cc_slot(engine, cc, &assigned, &entry);
        if (assigned && (!std::isfinite(entry.min) || !std::isfinite(entry.max))) std::abort();
    }
    // What is written back reads back to the same map.
    const std::string encoded = Encode(engine);
    orve_midi_cc_overrides_decode(engine, encoded.c_str());
    if (Encode(engine) != encoded) std::abort();

    // Sweep a few controllers through the decoded map, gliding between far-apart values.
    float left[64], right[64];
    const int ccs[] = {1, 7, 20, 74, static_cast<int>(size % 128)};
    for (int value : {0, 127, 3, 126, 64}) {
        for (int cc : ccs) orve_midi_cc_in(engine, 0, cc, value);
        orve_render(engine, nullptr, left, right, 64);
    }
    return 0;
}
