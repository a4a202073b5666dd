// Any text as the effect edition's input routing stored with a user preset: what the routing reader
// accepts, the document reader reads the same inside a patch, and it survives the document's writer
// and reader unchanged.
#include "OrvaneKit/OrvaneFXInputState.h"
#include "OrvaneKit/OrvanePresetParams.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {
void check(bool condition) {
    if (!condition) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using OrvaneKit::OrvanePresetParams;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto routing = OrvaneKit::OrvaneFXInputState::decode(text);
    const auto document = OrvanePresetParams::decode("{\"fxInput\":" + std::string(text) + "}");
    if (!routing) return 0;
    check(std::isfinite(routing->toParticlesSend) && std::isfinite(routing->toResonatorSend) &&
          std::isfinite(routing->particlesResonatorSend));
    // Inside a document one level deeper, a routing at the depth limit makes the document refused.
    if (document) check(document->fxInput == routing);

    OrvanePresetParams patch;
    patch.fxInput = routing;
    for (auto form : {OrvanePresetParams::Form::compact, OrvanePresetParams::Form::indented}) {
        const auto bytes = patch.encode(form);
        check(bytes.hasValue());
        std::vector<std::string> ignored;
        const auto back = OrvanePresetParams::decode(*bytes, &ignored);
        check(back && back->fxInput == routing && ignored.empty());
    }
    return 0;
}
