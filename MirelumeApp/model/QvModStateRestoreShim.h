#pragma once
// What the plug-in needs from the editor's side while the host restores or resets its state, with
// no editor open: push a stored patch document (whole, or only its modulation slots) into the
// engine, merge a factory preset with the current document, give the application's starting
// patch, and bring a stored document to the factory baseline. Documents are the JSON form of
// OrvanePresetParams. The functions keep no state and touch no editor object, so they run on
// whatever thread the plug-in calls from; every failure is a result (-1, false or none), nothing is
// thrown or logged.
#include <OrvaneKit/OrvaneEngine.h>
#include <OrvaneKit/OrvanePresetParams.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace MirelumeApp {

struct QvModStateRestoreShim {
    using Bytes = std::vector<std::uint8_t>;

    // The modulation slots of a document pushed into the engine: how many, or -1 (count <= 0, no
    // engine, no bytes, or a document that does not decode).
    static std::int64_t push(OrvaneKit::EngineHandle engine, double sampleRate, std::int64_t maxBlockSize,
                             const std::uint8_t* bytes, std::int64_t count) noexcept;

    // The whole patch pushed into the engine; on success the document's exciter mode and slot B
    // and slot A kinds go through whichever out-pointers are not null.
    static bool pushPatch(OrvaneKit::EngineHandle engine, double sampleRate, std::int64_t maxBlockSize,
                          const std::uint8_t* bytes, std::int64_t count, std::int32_t* outExciterMode,
                          std::int32_t* outExciterSlotBKind, std::int32_t* outExciterSlotAKind) noexcept;

    // The factory document with the given tempo when it is finite and positive, and with the
    // current document's key and scale when the hold key is set and a current document decodes.
    static std::optional<Bytes> factoryState(const std::uint8_t* factoryBytes, std::int64_t factoryCount,
                                             const std::uint8_t* currentBytes, std::int64_t currentCount,
                                             bool holdKey, float tempoBpm) noexcept;

    // The application's starting patch.
    static std::optional<Bytes> desktopInitPatch() noexcept;

    // A stored document with the factory baseline: no parallel layer, full drone, motor stopped
    // and without a rate, only the first playhead.
    static std::optional<Bytes> factoryBaseline(const std::uint8_t* bytes, std::int64_t count) noexcept;

    // The baseline's fields set in place (also what loading a factory preset in the editor starts
    // from).
    static void applyFactoryBaseline(OrvaneKit::OrvanePresetParams& params);
};

} // namespace MirelumeApp
