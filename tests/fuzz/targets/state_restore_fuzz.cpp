// Any bytes as a restored host state: the patch push and the slot push into one real engine, then a
// short render. Nothing may crash, and whatever the bytes set, the engine's output stays finite.
#include "OrvaneKit/OrvaneEngine.h"
#include "OrvaneKit/OrvaneStateRestore.h"

#include <orvane.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

OrvaneKit::OrvaneEngine& engine() {
    // One engine for the whole run, as the plug-in keeps one across restores.
    static OrvaneKit::EngineHandle handle = orve_create(512, 48000.0);
    static OrvaneKit::OrvaneEngine kit(OrvaneKit::OrvaneEngine::adopting, handle, 48000.0, 512);
    if (!handle) std::abort();
    return kit;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto& kit = engine();
    OrvaneKit::OrvaneStateRestore::pushPatch(bytes, kit);
    const auto slots = OrvaneKit::OrvaneStateRestore::pushSlots(bytes, kit);
    if (slots && (*slots < 0 || *slots > 8)) std::abort();

    std::array<float, 64> left{};
    std::array<float, 64> right{};
    kit.render(left.data(), right.data(), 64);
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (!std::isfinite(left[i]) || !std::isfinite(right[i])) std::abort();
    }
    return 0;
}
