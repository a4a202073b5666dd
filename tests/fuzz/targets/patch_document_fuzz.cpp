// Any bytes as a patch document. Whatever reads must write in both forms and read back equal, and
// every slot must reach the engine as a record it can take (at most four routes, real targets).
#include "OrvaneKit/OrvanePresetParams.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {
void check(bool condition) {
    if (!condition) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using OrvaneKit::OrvanePresetParams;
    const auto patch =
        OrvanePresetParams::decode(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!patch) return 0;
    check(patch->presetVersion == OrvaneKit::kOrvanePresetVersion);
    for (auto form : {OrvanePresetParams::Form::compact, OrvanePresetParams::Form::indented}) {
        const auto bytes = patch->encode(form);
        check(bytes.hasValue());
        const auto back = OrvanePresetParams::decode(*bytes);
        check(back.hasValue() && *back == *patch);
    }
    for (const auto& slot : patch->modSlots) {
        const OrvaneModSlotC c = slot.cStruct();
        check(c.routeCount >= 0 && c.routeCount <= 4);
        for (int i = 0; i < 4; ++i) {
            check((i < c.routeCount && c.targets[i] >= 0 && c.targets[i] <= 51) ||
                  (i >= c.routeCount && c.targets[i] == -1));
        }
    }
    return 0;
}
