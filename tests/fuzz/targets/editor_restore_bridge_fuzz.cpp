// Any bytes through the editor's state-restore bridge as the plug-in calls it during a restore:
// the first byte picks the flags, the rest splits at the first NUL into a factory and a current
// document. Nothing may crash or throw, and every document the bridge gives back must read again.
#include "model/QvModStateRestoreShim.h"

#include <OrvaneKit/OrvanePresetParams.h>

#include <orvane.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

using MirelumeApp::QvModStateRestoreShim;

OrvaneKit::EngineHandle engine() {
    static OrvaneKit::EngineHandle handle = orve_create(512, 48000.0);
    if (!handle) std::abort();
    return handle;
}

void mustDecode(const std::optional<QvModStateRestoreShim::Bytes>& bytes) {
    if (!bytes) return;
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (!OrvaneKit::OrvanePresetParams::decode(text)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t flags = data[0];
    const std::uint8_t* rest = data + 1;
    const std::size_t restSize = size - 1;
    const void* nul = std::memchr(rest, 0, restSize);
    const std::size_t factorySize =
        nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - rest) : restSize;
    const std::uint8_t* current = nul ? rest + factorySize + 1 : nullptr;
    const std::size_t currentSize = nul ? restSize - factorySize - 1 : 0;

    const float tempos[] = {0.0f, -1.0f, 95.5f, 1e30f};
    mustDecode(QvModStateRestoreShim::factoryState(rest, static_cast<std::int64_t>(factorySize), current,
                                                   static_cast<std::int64_t>(currentSize), (flags & 1) != 0,
                                                   tempos[(flags >> 1) & 3]));
    mustDecode(QvModStateRestoreShim::factoryBaseline(rest, static_cast<std::int64_t>(restSize)));
    if (flags & 8) {
        const auto slots =
            QvModStateRestoreShim::push(engine(), 48000.0, 512, rest, static_cast<std::int64_t>(restSize));
        if (slots < -1 || slots > 8) std::abort();
        std::int32_t mode = 0, slotB = 0, slotA = 0;
        QvModStateRestoreShim::pushPatch(engine(), 48000.0, 512, rest, static_cast<std::int64_t>(restSize),
                                         &mode, &slotB, &slotA);
    }
    return 0;
}
