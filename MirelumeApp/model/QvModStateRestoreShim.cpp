/*
 * Takes preset documents as raw bytes and either pushes them into an engine or returns a newly
 * encoded document. The document-building calls share one path: `viewOf` checks the bytes,
 * `decode` reads them, the parameters are changed, and `encode` writes them back. The public calls
 * on bytes are `noexcept`, so each catches everything and reports failure as -1, false or an empty
 * optional; an exception that got out would end the process.
 */
#include "model/QvModStateRestoreShim.h"

#include "model/QvDesktopInit.h"

#include <OrvaneKit/OrvaneStateRestore.h>

#include <cmath>
#include <string_view>

namespace MirelumeApp {

using OrvaneKit::OrvanePresetParams;

namespace {

// The caller's bytes as a view, or none for a null pointer or a count that is not a positive size.
std::optional<std::string_view> viewOf(const std::uint8_t* bytes, std::int64_t count) {
    if (!bytes || count <= 0) return std::nullopt;
    // The count is known to be positive here, so the unsigned cast loses nothing. Testing it
    // before the cast to `size_t` keeps a large count from being cut short where `size_t` is
    // narrower than 64 bits.
    if (static_cast<std::uint64_t>(count) > std::string_view{}.max_size()) return std::nullopt;
    // The view borrows the caller's bytes, which must stay valid until the call returns.
    return std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count));
}

// An absent view passes straight through as absent, so callers can hand over the result of
// `viewOf` unchecked.
std::optional<OrvanePresetParams> decode(std::optional<std::string_view> bytes) {
    if (!bytes) return std::nullopt;
    auto decoded = OrvanePresetParams::decode(*bytes);
    if (!decoded) return std::nullopt;
    return std::move(decoded).value();
}

std::optional<QvModStateRestoreShim::Bytes> encode(const OrvanePresetParams& params) {
    auto text = params.encode();
    if (!text) return std::nullopt;
    return QvModStateRestoreShim::Bytes(text->begin(), text->end());
}

} // namespace

// Changes only these fields and leaves the rest of the patch as decoded. Of the three heads only
// the first stays on, and the optional motor rate is cleared rather than set to zero.
void QvModStateRestoreShim::applyFactoryBaseline(OrvanePresetParams& params) {
    params.parallelMode = 0;
    params.droneLevel = 1.0f;
    params.motorSpeed = 0;
    params.motorRateHz.reset();
    params.headEnabled = {true, false, false};
}

std::int64_t QvModStateRestoreShim::push(OrvaneKit::EngineHandle engine, double sampleRate,
                                         std::int64_t maxBlockSize, const std::uint8_t* bytes,
                                         std::int64_t count) noexcept {
    try {
        const auto view = viewOf(bytes, count);
        // Refused before the wrapper is built, so a null engine or empty document never reaches
        // the restore code.
        if (!view || !engine) return -1;
        // Adopting never frees the handle; the wrapper lives for this call only.
        OrvaneKit::OrvaneEngine wrapper(OrvaneKit::OrvaneEngine::adopting, engine, sampleRate, maxBlockSize);
        return OrvaneKit::OrvaneStateRestore::pushSlots(*view, wrapper).value_or(-1);
    } catch (...) {
        return -1;
    }
}

bool QvModStateRestoreShim::pushPatch(OrvaneKit::EngineHandle engine, double sampleRate,
                                      std::int64_t maxBlockSize, const std::uint8_t* bytes,
                                      std::int64_t count, std::int32_t* outExciterMode,
                                      std::int32_t* outExciterSlotBKind,
                                      std::int32_t* outExciterSlotAKind) noexcept {
    try {
        const auto view = viewOf(bytes, count);
        if (!view || !engine) return false;
        OrvaneKit::OrvaneEngine wrapper(OrvaneKit::OrvaneEngine::adopting, engine, sampleRate, maxBlockSize);
        if (!OrvaneKit::OrvaneStateRestore::pushPatch(*view, wrapper)) return false;
        // The push reports only success, so the bytes are decoded again to learn the exciter
        // kinds. The outputs are written after both steps succeeded; a false result leaves them
        // untouched.
        const auto params = decode(view);
        if (!params) return false;
        // Each output is optional; a null pointer skips it.
        if (outExciterMode) *outExciterMode = static_cast<std::int32_t>(params->exciterMode);
        if (outExciterSlotBKind) *outExciterSlotBKind = static_cast<std::int32_t>(params->exciterSlotBKind);
        if (outExciterSlotAKind) *outExciterSlotAKind = static_cast<std::int32_t>(params->exciterSlotAKind);
        return true;
    } catch (...) {
        return false;
    }
}

std::optional<QvModStateRestoreShim::Bytes>
QvModStateRestoreShim::factoryState(const std::uint8_t* factoryBytes, std::int64_t factoryCount,
                                    const std::uint8_t* currentBytes, std::int64_t currentCount, bool holdKey,
                                    float tempoBpm) noexcept {
    try {
        const auto factoryView = viewOf(factoryBytes, factoryCount);
        if (!factoryView) return std::nullopt;
        // A current document that is missing, empty or undecodable counts as absent.
        const auto current = decode(viewOf(currentBytes, currentCount));
        auto result = decode(factoryView);
        if (!result) return std::nullopt;
        // A tempo that is zero, negative or not finite keeps the factory document's own, so 0 can
        // stand for "no tempo".
        if (std::isfinite(tempoBpm) && tempoBpm > 0.0f) result->tempoBpm = tempoBpm;
        // Only the key, meaning root note and scale together, comes over from the current
        // document. Without a readable current document the factory key stays, and the call still
        // succeeds.
        if (holdKey && current) {
            result->rootNote = current->rootNote;
            result->scaleID = current->scaleID;
        }
        return encode(*result);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<QvModStateRestoreShim::Bytes> QvModStateRestoreShim::desktopInitPatch() noexcept {
    try {
        // Needs no input bytes, so it comes back empty only when encoding fails or something
        // throws.
        return encode(QvDesktopInit::params());
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<QvModStateRestoreShim::Bytes>
QvModStateRestoreShim::factoryBaseline(const std::uint8_t* bytes, std::int64_t count) noexcept {
    try {
        auto params = decode(viewOf(bytes, count));
        if (!params) return std::nullopt;
        // The baseline goes onto the decoded copy; the caller's bytes are not changed.
        applyFactoryBaseline(*params);
        return encode(*params);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace MirelumeApp
