// Host changes coming back into the patch without being sent out again, the panels' re-read, the
// reseed after a host state restore, and the editor document handed to the plug-in.
#include "model/QvEngineFacade.h"

#include "model/QvAutoInstanceState.h"
#include "model/QvRouteLog.h"

#include <OrvaneKit/CloudModesDistribution.h>
#include <OrvaneKit/ParticlesClockPush.h>
#include <OrvaneKit/ParticlesClockState.h>

#include <orvane.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <string>

namespace MirelumeApp {

using OrvaneKit::OrvanePresetParams;

namespace {

// Host index to field, for every field with a host index.
const std::map<int, QvParamField>& fieldByIndex() {
    // The table is built on the first call and then shared by later ones, so the lookup in
    // applyHostValue does not rebuild it. Fields for which paramIndex gives nothing are left out,
    // and emplace keeps the first field if two ever gave the same index.
    static const std::map<int, QvParamField> table = [] {
        std::map<int, QvParamField> t;
        for (const QvParamField field : automatableFields())
            if (const auto index = paramIndex(field)) t.emplace(*index, field);
        return t;
    }();
    return table;
}

bool isClockQuantised(QvParamField field) {
    return field == QvParamField::cloudSize || field == QvParamField::cloudDensity;
}

} // namespace

// Rounds halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3. Casting a NaN or an
// out-of-range double to an integer is undefined in C++, so NaN becomes 0 and anything at or
// beyond 9.2e18 either way is pinned to the matching end of the 64-bit range before the cast.
std::int64_t QvEngineFacade::roundHalfAway(double value) {
    if (std::isnan(value)) return 0;
    const double r = std::round(value);
    if (r >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (r <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

// Changes only the params passed in, never the patch or the engine. reseedFromHostRestoredState
// uses it to lay host values over a decoded document before that document is applied. A value that
// is not finite leaves the field as the document had it.
void QvEngineFacade::writeHostValue(QvParamField field, double plain, OrvanePresetParams& params) {
    if (!std::isfinite(plain)) return;
    const QvRoutedValue value = isIntegerHostField(field) ? QvRoutedValue::ofInt(roundHalfAway(plain))
                                                          : QvRoutedValue::ofFloat(static_cast<float>(plain));
    write(field, value, params);
}

// These fields enter the patch as whole numbers: a plain value of 2.5 is written as the integer 3,
// while other fields keep the value as a float.
bool QvEngineFacade::isIntegerHostField(QvParamField field) {
    return field == QvParamField::resonatorModel || field == QvParamField::resonatorPolyphony ||
           field == QvParamField::resonatorChord;
}

bool QvEngineFacade::matchesPatch(QvParamField field, const QvRoutedValue& hostValue) const {
    const QvRoutedValue current = extract(field, patch_->params.get());
    // On a parameter with a wide range a host's float rounding of the editor's own value exceeds
    // the fixed tolerance, so the tolerance scales with the span there; 0..1 parameters keep it.
    const auto index = paramIndex(field);
    if (index && range_ && hostValue.kind() == QvRoutedValue::Kind::floatValue &&
        current.kind() == QvRoutedValue::Kind::floatValue) {
        const auto [minimum, maximum] = range_(*index);
        const double span = maximum - minimum;
        // A span of 20000 gives a tolerance of 0.2, so a host value of 440.1 matches a patch value
        // of 440.0, while 440.5 does not and counts as a real change. Spans of 1 or less, unknown
        // ranges and values that are not floats fall through to approximatelyEquals.
        if (span > 1.0) {
            const double a = *hostValue.asFloat();
            const double b = *current.asFloat();
            return std::isfinite(a) && std::isfinite(b) && std::abs(a - b) <= 1e-5 * span;
        }
    }
    return hostValue.approximatelyEquals(current);
}

void QvEngineFacade::applyHostValue(int index, double normalizedValue) {
    // The auto-player's parameters live in the driver's configuration and not in the patch, so
    // they branch off before the field lookup and take none of the steps below.
    if (QvAutoInstanceState::isHostParam(index)) {
        applyHostAuto(index, plainOf(index, normalizedValue));
        return;
    }
    const auto found = fieldByIndex().find(index);
    if (found == fieldByIndex().end()) return;
    const QvParamField field = found->second;
    if (!std::isfinite(normalizedValue)) return;

    // Finiteness is tested again because the conversion to the plain range and the narrowing to
    // float can lose it even when the normalized input was finite.
    const float plain = static_cast<float>(plainOf(index, normalizedValue));
    if (!std::isfinite(plain)) return;
    const QvRoutedValue value = isIntegerHostField(field) ? QvRoutedValue::ofInt(roundHalfAway(plain))
                                                          : QvRoutedValue::ofFloat(plain);

    // This has to come before the echo test below. The plug-in has already put the raw value into
    // the engine even when the patch holds the same number, so an early return there would leave
    // the engine without the clock-aware value.
    if (isClockQuantised(field)) reassertClockQuantised(field, value);

    const std::string head = "HOST idx=" + std::to_string(index) + " (" + std::string(rawValue(field)) +
                             ") norm=" + QvRouteLog::normText(normalizedValue);
    if (matchesPatch(field, value)) {
        QvRouteLog::line(head + " \xE2\x80\x94 already in patch, skipped (own echo)");
        return;
    }
    QvRouteLog::line(head + " real=" + QvRouteLog::realText(plain) + " -> patch, NO re-emit");
    OrvanePresetParams next = patch_->params.get();
    // The value goes into the new patch and into lastParams_ alike, before the patch is published.
    // diffAndPush then finds this field equal on both sides and does not route it back to the
    // host. Writing only the patch would send the change out again. Other fields still waiting in
    // the patch keep their difference and are routed as usual.
    write(field, value, next);
    write(field, value, lastParams_);
    patch_->params.set(std::move(next));
    refreshSnapshot();
    scheduleReseed();
}

void QvEngineFacade::reassertClockQuantised(QvParamField field, const QvRoutedValue& value) {
    // The plug-in already applied the raw host value; when the particles clock quantises the
    // control, the engine must get the clock-aware value again.
    OrvanePresetParams copy = patch_->params.get();
    // The clock state is derived from a copy that already holds the new value. The patch itself is
    // left alone here; applyHostValue updates it afterwards unless the value turns out to be an
    // echo.
    write(field, value, copy);
    const auto state = OrvaneKit::ParticlesClockState::derive(
        copy, *engine_, OrvaneKit::CloudModesDistribution::clockVisible());
    if (field == QvParamField::cloudDensity)
        OrvaneKit::ParticlesClockPush::cloudDensity(copy.cloudDensity, *engine_, state);
    else
        OrvaneKit::ParticlesClockPush::cloudSize(copy.cloudSize, *engine_, state);
    QvRouteLog::line("HOST (" + std::string(rawValue(field)) + ") -> CLOCK re-assert (undo raw applyParam)");
}

// However many host changes arrive before the posted job runs, loadToken rises by one. The flag is
// cleared before the gesture test, so a job that only marks the reseed as pending does not block
// later requests. runPendingReseed then raises the token when the gesture scope closes.
void QvEngineFacade::scheduleReseed() {
    if (reseedScheduled_) return; // one job per turn
    reseedScheduled_ = true;
    foundation::MainQueue::main().post([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        self->reseedScheduled_ = false;
        // While the user holds a host bracket open the panels must not re-read under the gesture;
        // the scope's close does it.
        if (!self->store_->activeGestures().empty()) {
            self->reseedPending_ = true;
            return;
        }
        self->loadToken.set(self->loadToken.get() + 1);
    });
}

// Target 1000 edits the patch without touching lastParams_, so unlike a value from applyHostValue
// it still shows up as a difference in diffAndPush and is routed. Target 1001 is a switch with its
// threshold at one half: 0.5 turns freeze on, 0.49 turns it off. Target 1002 ignores the value and
// only asks for a re-read. Other targets do nothing.
void QvEngineFacade::applyMidiCcEngineTarget(std::int32_t target, float value) {
    switch (target) {
        case 1000:
            patch_->edit([value](OrvanePresetParams& p) { p.cloudFeedback = value; });
            scheduleReseed();
            break;
        case 1001:
            setFreeze(value >= 0.5f);
            break;
        case 1002:
            scheduleReseed();
            break;
        default:
            break;
    }
}

void QvEngineFacade::reseedFromHostRestoredState() {
    void* const p = plugin();
    if (!p) return;
    auto restored = restoredEditorParams(port_, p);
    if (!restored) return; // the editor keeps its state
    OrvanePresetParams params = std::move(*restored);

    // Host values changed since the document was made win over the document.
    for (const QvParamField field : automatableFields()) {
        // getParamValue's result is used as a plain value, without the plainOf step that
        // applyHostValue needs for its normalized input.
        const auto index = paramIndex(field);
        if (!index || !port_.isParamHostDirty(p, static_cast<unsigned>(*index))) continue;
        writeHostValue(field, port_.getParamValue(p, static_cast<unsigned>(*index)), params);
    }

    // lastParams_ is set before the patch is published so that the diff finds nothing to send: the
    // host supplied this state and must not get it back as edits. The engine is therefore brought
    // up to date by the explicit apply that follows, not by routing.
    lastParams_ = params;
    patch_->params.set(params);
    OrvaneKit::OrvanePatch::apply(params, *engine_, OrvaneKit::CloudModesDistribution::engineVisible(),
                                  OrvaneKit::CloudModesDistribution::tapeVisible());
    port_.setExciterSlotBKindShadow(p, static_cast<int>(params.exciterSlotBKind));
    port_.setExciterSlotAKindShadow(p, static_cast<int>(params.exciterSlotAKind));
    // The remembered kinds describe the slots of the patch just replaced. Kept, they would let a
    // re-enabled slot come back with a kind from the earlier state.
    rememberedModKind_.fill(std::nullopt);
    modRevision.set(modRevision.get() + 1);
    refreshSnapshot();
    scheduleReseed();
    pushSendsFromPlugin();
    // Freeze is taken from the engine as it stands after the apply, not from the document.
    setFreeze(orve_get_cloud_freeze(handle_));
    reseedAutoFromPlugin();
    // A null or empty name clears the published preset name, so the name from an earlier restore
    // does not linger.
    const char* name = port_.getPresetNameShadow(plugin());
    hostRestoredPresetName.set(name && *name ? std::optional<std::string>(name) : std::nullopt);
}

// Returns nothing when encoding fails, the text is empty or it exceeds the size limit.
// publishEditorSnapshot and persistEditorState then return without calling the port.
std::optional<std::string> QvEngineFacade::editorDocument() {
    auto text = patch_->params.get().encode();
    if (!text) return std::nullopt;
    if (text->empty()) return std::nullopt;
    if (text->size() > kMaxEditorDocumentBytes) {
        // The plug-in keeps its previous copy; say so once, so a lost edit is not a mystery.
        if (oversizedDocumentSkips_++ == 0) {
            std::fprintf(stderr,
                         "Mirelume: editor state of %zu bytes exceeds 1048576 bytes; the host keeps the "
                         "previous editor state\n",
                         text->size());
            std::fflush(stderr);
        }
        return std::nullopt;
    }
    return std::move(*text);
}

void QvEngineFacade::publishEditorSnapshot() {
    void* const p = plugin();
    if (!p) return;
    const auto document = editorDocument();
    if (!document) return;
    // The bytes belong to the local document and are freed when this method returns, so the
    // pointer is good only for the duration of the call. The same holds in persistEditorState.
    port_.publishEditorState(p, reinterpret_cast<const std::uint8_t*>(document->data()),
                             static_cast<unsigned>(document->size()));
}

void QvEngineFacade::persistEditorState() {
    void* const p = plugin();
    if (!p) return;
    const auto document = editorDocument();
    if (!document) return;
    port_.storeEditorState(p, reinterpret_cast<const std::uint8_t*>(document->data()),
                           static_cast<int>(document->size()));
}

// Returns the number of bytes written, with no terminating zero. A result of -1 means the wrong
// thread, a null buffer, a negative capacity or a failed encoding. A text that does not fit gives
// 0 and leaves the buffer untouched: 500 bytes into a capacity of 400 writes nothing. Only the
// caller's capacity limits the size here, not kMaxEditorDocumentBytes.
int QvEngineFacade::pullLiveEditorStateInto(std::uint8_t* dst, int capacity) {
    // The patch belongs to the main thread; a pull from anywhere else must not read it.
    if (!foundation::MainQueue::main().isMainThread()) return -1;
    if (!dst || capacity < 0) return -1;
    auto text = patch_->params.get().encode();
    if (!text) return -1;
    if (text->size() > static_cast<std::size_t>(capacity)) return 0;
    std::memcpy(dst, text->data(), text->size());
    return static_cast<int>(text->size());
}

std::optional<OrvanePresetParams> QvEngineFacade::restoredEditorParams(QvPluginPort& port, void* plugin) {
    if (!plugin) return std::nullopt;
    const int size = port.editorStateSize(plugin);
    // The size is checked before the buffer is allocated, so a zero, negative or oversized answer
    // from the port never reaches the string constructor.
    if (size < 1 || static_cast<std::size_t>(size) > kMaxEditorDocumentBytes) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // The copy must return exactly the size asked for; a shorter or failed copy is dropped before
    // decoding, so a partly filled buffer is never read as a document.
    if (port.copyEditorState(plugin, reinterpret_cast<std::uint8_t*>(bytes.data()), size) != size)
        return std::nullopt;
    auto decoded = OrvanePresetParams::decode(bytes);
    if (!decoded) return std::nullopt;
    return std::move(decoded).value();
}

// May run before startEnvHooks has created the hooks, which is why envHooks_ is tested before it
// is told.
void QvEngineFacade::detachPlugin() {
    pluginDetached_ = true;
    router_->setPlugin(nullptr);
    // The audio-cost log stops reading the plug-in.
    if (envHooks_) envHooks_->pluginDetached();
}

} // namespace MirelumeApp
