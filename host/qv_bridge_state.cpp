// The editor bridge's product texts, editor-state and preset functions and the diagnostic
// exports. None of them throws (an allocation that fails gives the neutral value); each accepts a
// null plug-in.
#include <cstring>
#include <utility>

#include "BridgePlugin.h"
#include "Mirelume.h"
#include "qv_bridge.h"
#include "qvstate/StateChunk.h"

namespace {

// Runs `body`, turning anything it throws into `fallback`.
template <class T, class F> T guarded(T fallback, F&& body) noexcept {
    // The result has the type of the fallback, so whatever the body returns is converted to it.
    // Both the body's value and the fallback must make sense in that one type.
    try {
        return std::forward<F>(body)();
    } catch (...) {
        return fallback;
    }
}

// For bodies without a result. The exception is dropped and the caller gets no sign of it;
// whatever the body had done before throwing stays done.
template <class F> void guarded(F&& body) noexcept {
    try {
        std::forward<F>(body)();
    } catch (...) {
    }
}

// One literal joined from many pieces, with non-ASCII characters written as UTF-8 bytes. A hex
// escape takes in every hex digit that follows it, so the space after each one must stay, or the
// literal must be split there.
constexpr const char* kCredits =
    "KISS FFT \xE2\x80\x94 the real FFT behind the spectral effects and the resonance tamer. "
    "BSD 3-Clause licence, Copyright (c) 2003-2010 Mark Borgerding.\n"
    "\n"
    "JSON for Modern C++ (nlohmann/json) \xE2\x80\x94 reading and writing preferences and patch tables. "
    "MIT licence, Copyright (c) 2013-2022 Niels Lohmann.\n"
    "\n"
    "Qt 6 \xE2\x80\x94 the application's window, menus and dialogs (application only). "
    "GNU LGPL version 3, The Qt Company Ltd. and other contributors.\n"
    "\n"
    "RtAudio \xE2\x80\x94 the application's audio devices (application only). "
    "RtAudio licence (MIT-style), Copyright (c) 2001-2021 Gary P. Scavone.\n"
    "\n"
    "RtMidi \xE2\x80\x94 the application's MIDI ports (application only). "
    "RtMidi licence (MIT-style), Copyright (c) 2003-2021 Gary P. Scavone.\n"
    "\n"
    "FFmpeg (libavformat, libavcodec, libswscale, libavutil) \xE2\x80\x94 writing exported videos. "
    "GNU GPL version 2 or later as built by Debian, Copyright (c) 2000-2022 the FFmpeg developers.\n"
    "\n"
    "x264 \xE2\x80\x94 the H.264 encoder of exported videos. "
    "GNU GPL version 2 or later, Copyright (c) 2003-2022 x264 project.\n";

} // namespace

extern "C" {

// ----- product information -----

const char* qv_product_name(void) { return "Mirelume"; }
const char* qv_product_version(void) { return "1.4.1"; }
const char* qv_product_copyright(void) {
    // The product ships under the GPL (it links Debian's GPL-licensed FFmpeg and x264 as well).
    return "Mirelume 1.4.1 \xC2\xA9 2026 Brackwell. Licence: GPL-3.0-or-later.";
}
const char* qv_product_website_url(void) { return "https://www.brackwell.com"; }
const char* qv_product_credits(void) { return kCredits; }

// ----- editor state -----

void qv_publish_editor_state(void* p, const uint8_t* bytes, unsigned length) {
    // The length is checked while still unsigned, ahead of the cast to int, so an enormous value
    // is refused instead of turning negative. Accepted lengths run from 1 to kMaxEditorStateBytes
    // inclusive.
    if (!p || !bytes || length < 1 || length > static_cast<unsigned>(Mirelume::kMaxEditorStateBytes)) return;
    guarded([&] { plug(p)->publishEditorSnapshot(bytes, static_cast<int>(length)); });
}

// Only the plug-in pointer is checked here; bytes and length reach storeEditorState as given,
// without the range test of the publish call above.
void qv_store_editor_state(void* p, const uint8_t* bytes, int length) {
    if (p) guarded([&] { plug(p)->storeEditorState(bytes, length); });
}

int qv_editor_state_size(void* p) { return p ? plug(p)->editorStateSize() : 0; }

int qv_copy_editor_state(void* p, uint8_t* dst, int capacity) {
    return p ? plug(p)->copyEditorState(dst, capacity) : 0;
}

bool qv_is_param_host_dirty(void* p, unsigned index) {
    // An index outside the parameter list reads as not dirty and never reaches the plug-in.
    return p && index < static_cast<unsigned>(Mirelume::kParamCount) &&
           plug(p)->isParamHostDirty(static_cast<int>(index));
}

// ----- factory presets -----

void qv_factory_preset_apply(void* p, int index) {
    if (p) guarded([&] { plug(p)->applyFactoryPreset(index); });
}

// ----- diagnostics -----

void* qv_debug_open_editor(void* p) {
    // The type is named explicitly because nullptr alone would deduce std::nullptr_t, which cannot
    // hold the window pointer. The editor is opened with no parent.
    return p ? guarded<void*>(nullptr, [&] { return plug(p)->OpenWindow(nullptr); }) : nullptr;
}

void qv_debug_close_editor(void* p) {
    if (p) guarded([&] { plug(p)->CloseWindow(); });
}

void* qv_debug_view_controller(void* p) { return p ? plug(p)->viewController() : nullptr; }

// One pointer stands for both failures, a null plug-in and a plug-in with no engine; either gives
// -1.0. The engine getters below share this shape but differ in their fallback.
float qv_debug_engine_bloom(void* p) {
    OrvaneEngine* e = p ? plug(p)->engine() : nullptr;
    return e ? orve_get_bloom(e) : -1.0f;
}

float qv_debug_engine_delay_mix(void* p) {
    OrvaneEngine* e = p ? plug(p)->engine() : nullptr;
    return e ? orve_get_delay_mix(e) : -1.0f;
}

bool qv_debug_cloud_freeze(void* p) {
    OrvaneEngine* e = p ? plug(p)->engine() : nullptr;
    return e && orve_get_cloud_freeze(e);
}

void qv_debug_set_cloud_freeze(void* p, int on) {
    if (OrvaneEngine* e = p ? plug(p)->engine() : nullptr) orve_set_cloud_freeze(e, on != 0);
}

float qv_debug_cloud_head_position(void* p, int head) {
    OrvaneEngine* e = p ? plug(p)->engine() : nullptr;
    return e ? orve_get_cloud_head_position(e, head) : -1.0f;
}

bool qv_debug_cloud_head_active(void* p, int head) {
    OrvaneEngine* e = p ? plug(p)->engine() : nullptr;
    return e && orve_get_cloud_head_active(e, head);
}

// Falls back to 0.0, not the -1.0 used for the head position, so a missing engine looks the same
// as a speed of zero.
float qv_debug_cloud_head_speed(void* p, int head) {
    OrvaneEngine* e = p ? plug(p)->engine() : nullptr;
    return e ? orve_get_cloud_head_speed(e, head) : 0.0f;
}

bool qv_debug_cloud_stretch_heads_locked(void* p) {
    OrvaneEngine* e = p ? plug(p)->engine() : nullptr;
    // A missing engine counts as locked, the opposite of the other yes/no getters here, which
    // answer false.
    return !e || orve_get_cloud_stretch_heads_locked(e);
}

int qv_debug_cloud_engine_mode(void* p) {
    OrvaneEngine* e = p ? plug(p)->engine() : nullptr;
    return e ? orve_get_cloud_engine_mode(e) : -1;
}

// A status code, not a truth value: 0 when the injection ran through, 1 for refused arguments or
// an exception.
int qv_debug_inject_editor_state(void* p, const uint8_t* bytes, int length) {
    if (!p || !bytes || length < 1) return 1;
    return guarded(1, [&] {
        plug(p)->DebugInjectEditorState(bytes, length);
        return 0;
    });
}

// Builds a chunk from every parameter's default value followed by the given editor state, and
// returns its size in bytes. The current parameter values play no part.
int qv_debug_build_class_info_chunk(void* p, const uint8_t* bytes, int length, uint8_t* dst, int capacity) {
    if (!p || !bytes || length < 1 || !dst || capacity < 1) return -1;
    return guarded(-1, [&] {
        double defaults[Mirelume::kParamCount];
        for (int i = 0; i < Mirelume::kParamCount; ++i) defaults[i] = plug(p)->GetParamDefault(i);
        iplug::IByteChunk chunk;
        // The order matters: the parameters come first, the tail is appended only if they were
        // written, and the size is read once both are in. A 300-byte chunk for a capacity of 256
        // gives -1 with dst untouched.
        if (!qvstate::writeVersionedParams(chunk, defaults, Mirelume::kParamCount) ||
            !qvstate::writeEditorStateTail(chunk, bytes, length) || chunk.Size() > capacity)
            return -1;
        std::memcpy(dst, chunk.GetData(), static_cast<std::size_t>(chunk.Size()));
        return chunk.Size();
    });
}

// The size limit and the writing into dst are left to the plug-in; -1 stands for a null plug-in or
// an exception.
int qv_debug_build_session_chunk(void* p, int count, uint8_t* dst, int capacity, float lock) {
    if (!p) return -1;
    return guarded(-1, [&] { return plug(p)->DebugBuildSessionChunk(count, lock, dst, capacity); });
}

// Every output may be null, and a null plug-in writes none of them. The turingLength output
// receives the configuration's steps field.
void qv_debug_auto_config(void* p, int* turingLength, float* lock, float* gateLock, float* range,
                          float* restProbability) {
    if (!p) return;
    const qvbrain::AutoConfig& c = plug(p)->autoConfig();
    if (turingLength) *turingLength = c.steps;
    if (lock) *lock = c.lock;
    if (gateLock) *gateLock = c.gateLock;
    if (range) *range = c.range;
    if (restProbability) *restProbability = c.restProb;
}

float qv_debug_auto_gate(void* p) {
    return p ? static_cast<float>(plug(p)->autoConfig().gateFraction) : 0.0f;
}

// The accent reported here is the configuration's velocityJitter field.
int qv_debug_auto_accent(void* p) { return p ? plug(p)->autoConfig().velocityJitter : 0; }

} // extern "C"
