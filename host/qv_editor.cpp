// The calls into the editor side, through the registered services. Each guards its receiver and
// its required arguments, and catches whatever the editor's implementation throws: these are
// flat functions and nothing crosses them as an exception.
#include "qv_editor.h"

#include <atomic>
#include <cstring>

namespace qv {

namespace {
// One table pointer for the whole process. The release store pairs with the acquire loads, so a
// thread that sees the pointer also sees the table contents written before it was registered.
std::atomic<const EditorServices*> gServices{nullptr};

// The registered function `member`, or null.
template <class F> F service(F EditorServices::*member) noexcept {
    // The pointer is loaded once, so the null test and the member read use the same table even if
    // another is registered in between. Callers then have a single null test for both "nothing
    // registered" and "function not provided".
    const EditorServices* s = gServices.load(std::memory_order_acquire);
    return s ? s->*member : nullptr;
}

// Copies a document result into dst when it fits: its length, else -1.
int copyOut(const std::vector<std::uint8_t>& data, std::uint8_t* dst, int capacity) noexcept {
    // The negative test must come before the cast, which would turn -1 into a huge size. Five
    // bytes fit a capacity of 5 and return 5; a capacity of 4 returns -1 with dst untouched.
    if (!dst || capacity < 0 || data.size() > static_cast<std::size_t>(capacity)) return -1;
    // An empty vector may hand out a null data pointer, which memcpy must not be given even for
    // zero bytes; the result is then 0.
    if (!data.empty()) std::memcpy(dst, data.data(), data.size());
    return static_cast<int>(data.size());
}
} // namespace

void registerEditorServices(const EditorServices* services) noexcept {
    gServices.store(services, std::memory_order_release);
}

const EditorServices* editorServices() noexcept { return gServices.load(std::memory_order_acquire); }

} // namespace qv

using qv::EditorServices;
using qv::service;

extern "C" {

void* QvEditorOpen(void* parent, void* plugin, OrvaneEngine* engine, void* analysisRing,
                   void* recordingRing) {
    const auto open = service(&EditorServices::open);
    // Only the plug-in is required; parent, engine and both rings are handed on even when null, so
    // the implementation has to cope with that.
    if (!open || !plugin) return nullptr;
    try {
        return open(parent, plugin, engine, analysisRing, recordingRing);
    } catch (...) {
        return nullptr;
    }
}

void* QvEditorView(void* controller) {
    const auto view = service(&EditorServices::view);
    if (!view || !controller) return nullptr;
    try {
        return view(controller);
    } catch (...) {
        return nullptr;
    }
}

// An exception from the implementation is swallowed, and the caller is not told that closing was
// cut short.
void QvEditorClose(void* controller) {
    const auto close = service(&EditorServices::close);
    if (!close || !controller) return;
    try {
        close(controller);
    } catch (...) {
    }
}

int QvEditorPullState(void* controller, uint8_t* dst, int capacity) {
    const auto pull = service(&EditorServices::pullState);
    if (!pull || !controller || !dst || capacity < 0) return -1;
    try {
        // The implementation writes straight into dst and its return value goes back unchanged,
        // whereas the document calls further down collect into a vector and copy only a complete
        // result.
        return pull(controller, dst, capacity);
    } catch (...) {
        return -1;
    }
}

void QvEditorReseedFromState(void* controller) {
    const auto reseed = service(&EditorServices::reseed);
    if (!reseed || !controller) return;
    try {
        reseed(controller);
    } catch (...) {
    }
}

void QvEditorMidiCcEngineTarget(void* controller, uint16_t target, float value) {
    const auto apply = service(&EditorServices::midiCcEngineTarget);
    if (!apply || !controller) return;
    try {
        apply(controller, target, value);
    } catch (...) {
    }
}

float QvEditorDebugDroneLevel(void* controller) {
    const auto get = service(&EditorServices::debugDroneLevel);
    // The same -1.0 covers no service, no controller and an exception.
    if (!get || !controller) return -1.0f;
    try {
        return get(controller);
    } catch (...) {
        return -1.0f;
    }
}

void QvEditorDebugSetDroneLevel(void* controller, float level) {
    const auto set = service(&EditorServices::debugSetDroneLevel);
    if (!set || !controller) return;
    try {
        set(controller, level);
    } catch (...) {
    }
}

int QvPushModSlotsFromState(OrvaneEngine* engine, double sampleRate, int blockSize, const uint8_t* bytes,
                            int count) {
    const auto push = service(&EditorServices::pushModSlots);
    if (!push || !engine || !bytes || count <= 0) return -1;
    try {
        return push(engine, sampleRate, blockSize, bytes, count);
    } catch (...) {
        return -1;
    }
}

bool QvPushPatchFromState(OrvaneEngine* engine, double sampleRate, int blockSize, const uint8_t* bytes,
                          int count, int* exciterMode, int* slotBKind, int* slotAKind) {
    const auto push = service(&EditorServices::pushPatch);
    if (!push || !engine || !bytes || count < 1) return false;
    // The editor writes into locals; the caller's values change only when the push succeeded.
    int mode = exciterMode ? *exciterMode : 0;
    // The locals start from the caller's values, so an output the editor leaves unset on success
    // is written back as it was: a slot B kind of 2 stays 2. For a null output the local starts at
    // 0.
    int slotB = slotBKind ? *slotBKind : 0;
    int slotA = slotAKind ? *slotAKind : 0;
    try {
        // The editor always receives valid addresses, even for outputs the caller passed as null.
        // A false result or an exception returns before anything is copied back.
        if (!push(engine, sampleRate, blockSize, bytes, count, &mode, &slotB, &slotA)) return false;
    } catch (...) {
        return false;
    }
    if (exciterMode) *exciterMode = mode;
    if (slotBKind) *slotBKind = slotB;
    if (slotAKind) *slotAKind = slotA;
    return true;
}

int QvResolveFactoryPatch(const uint8_t* factoryBytes, int factoryCount, const uint8_t* currentBytes,
                          int currentCount, bool holdKey, double tempoBpm, uint8_t* dst, int capacity) {
    const auto resolve = service(&EditorServices::factoryState);
    if (!resolve || !factoryBytes || factoryCount < 1 || !dst || capacity < 1) return -1;
    // A fresh effect instance has no editor state yet: the factory document then stands alone.
    if (!currentBytes || currentCount < 1) {
        // Either sign of absence is turned into the same pair, null and 0, so the service never
        // sees a pointer with a zero count or a count without a pointer.
        currentBytes = nullptr;
        currentCount = 0;
    }
    try {
        std::vector<std::uint8_t> out;
        // False means there is no document and gives -1. True with an empty vector is a different
        // case: copyOut returns 0 for it.
        if (!resolve(factoryBytes, factoryCount, currentBytes, currentCount, holdKey, tempoBpm, out))
            return -1;
        return qv::copyOut(out, dst, capacity);
    } catch (...) {
        return -1;
    }
}

// Capacity is not tested here because copyOut refuses a negative or too small one, after the
// document has been built.
int QvDesktopInitPatch(uint8_t* dst, int capacity) {
    const auto initial = service(&EditorServices::desktopInitPatch);
    if (!initial || !dst) return -1;
    try {
        std::vector<std::uint8_t> out;
        if (!initial(out)) return -1;
        return qv::copyOut(out, dst, capacity);
    } catch (...) {
        return -1;
    }
}

int QvApplyFactoryBaseline(const uint8_t* bytes, int count, uint8_t* dst, int capacity) {
    const auto baseline = service(&EditorServices::factoryBaseline);
    if (!baseline || !bytes || count < 1) return -1;
    try {
        std::vector<std::uint8_t> out;
        if (!baseline(bytes, count, out)) return -1;
        // The result is complete in its own vector before the copy, so dst may be the buffer that
        // bytes points to. A null dst is refused only here, by copyOut.
        return qv::copyOut(out, dst, capacity);
    } catch (...) {
        return -1;
    }
}

} // extern "C"
