// Stored controller overrides are user-editable preference text: any text through the engine
// object's setter must read back as a text that survives another round unchanged, and the
// slots must name only targets the kit knows.
#include "OrvaneKit/OrvaneEngine.h"

#include <orvane.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using OrvaneKit::OrvaneParamAddress;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ::OrvaneEngine* handle = orve_create(512, 48000);
    static OrvaneKit::OrvaneEngine engine(OrvaneKit::OrvaneEngine::adopting, handle, 48000, 512);
    const std::string text(reinterpret_cast<const char*>(data), size);
    engine.setMidiCcOverrides(text);
    const std::string first = engine.midiCcOverrides();
    engine.setMidiCcOverrides(first);
    if (engine.midiCcOverrides() != first) {
        std::abort();
    }
    for (const auto& slot : engine.midiCcSlots()) {
        if (slot.cc < 0 || slot.cc > 127) {
            std::abort();
        }
        if (slot.target && slot.target->kind == OrvaneKit::OrvaneMidiCcEntry::Target::Kind::parameter &&
            !OrvaneKit::paramAddress(OrvaneKit::rawValue(slot.target->address))) {
            std::abort();
        }
        (void)slot.name();
        (void)slot.rangeLabel();
    }
    return 0;
}
