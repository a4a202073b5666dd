#include "bridge/QvEditorBridgeServices.h"

#include "model/QvModStateRestoreShim.h"

#include <cmath>
#include <limits>

namespace MirelumeApp {

namespace {

using Shim = QvModStateRestoreShim;

// The hook's document results: true with the bytes, or false for none.
bool deliver(std::optional<Shim::Bytes> result, std::vector<std::uint8_t>& out) {
    if (!result) return false;
    out = std::move(*result);
    return true;
}

// The tempo as the patch's 32-bit value; one a float cannot hold counts as not given.
float tempoOf(double bpm) {
    if (!std::isfinite(bpm) || bpm > static_cast<double>(std::numeric_limits<float>::max()))
        return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(bpm);
}

int pushModSlots(OrvaneEngine* engine, double sampleRate, int blockSize, const std::uint8_t* bytes,
                 int count) {
    return static_cast<int>(Shim::push(engine, sampleRate, blockSize, bytes, count));
}

bool pushPatch(OrvaneEngine* engine, double sampleRate, int blockSize, const std::uint8_t* bytes, int count,
               int* exciterMode, int* slotBKind, int* slotAKind) {
    return Shim::pushPatch(engine, sampleRate, blockSize, bytes, count, exciterMode, slotBKind, slotAKind);
}

bool factoryState(const std::uint8_t* factoryBytes, int factoryCount, const std::uint8_t* currentBytes,
                  int currentCount, bool holdKey, double tempoBpm, std::vector<std::uint8_t>& out) {
    return deliver(Shim::factoryState(factoryBytes, factoryCount, currentBytes, currentCount, holdKey,
                                      tempoOf(tempoBpm)),
                   out);
}

bool desktopInitPatch(std::vector<std::uint8_t>& out) { return deliver(Shim::desktopInitPatch(), out); }

bool factoryBaseline(const std::uint8_t* bytes, int count, std::vector<std::uint8_t>& out) {
    return deliver(Shim::factoryBaseline(bytes, count), out);
}

} // namespace

qv::EditorServices stateRestoreBridgeServices() noexcept {
    qv::EditorServices services{};
    services.pushModSlots = &pushModSlots;
    services.pushPatch = &pushPatch;
    services.factoryState = &factoryState;
    services.desktopInitPatch = &desktopInitPatch;
    services.factoryBaseline = &factoryBaseline;
    return services;
}

void registerEditorBridge() noexcept { registerEditorBridge(qv::EditorServices{}); }

void registerEditorBridge(const qv::EditorServices& controllerCalls) noexcept {
    // The plug-in reads the table for as long as the process runs, so it lives in static storage;
    // registration happens before any plug-in object exists, so nothing reads it while it changes.
    static qv::EditorServices services{};
    const qv::EditorServices bridge = stateRestoreBridgeServices();
    services = controllerCalls;
    services.pushModSlots = bridge.pushModSlots;
    services.pushPatch = bridge.pushPatch;
    services.factoryState = bridge.factoryState;
    services.desktopInitPatch = bridge.desktopInitPatch;
    services.factoryBaseline = bridge.factoryBaseline;
    qv::registerEditorServices(&services);
}

} // namespace MirelumeApp
