// The plug-in object's side of the editor: the stored editor state and the open editor's live
// snapshot, host-dirty tracking against the baseline taken when the state was last replaced, the
// editor window, and reseeding an open editor after a state was loaded.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "Mirelume.h"
#include "RouteLog.h"
#include "foundation/MainQueue.h"
#include "qv_editor.h"

// ----- editor blobs -----

void Mirelume::storeEditorState(const std::uint8_t* bytes, int length) {
    // A document over the limit could not be saved again; keeping the previous one loses less
    // than clearing it would.
    if (length > kMaxEditorStateBytes) {
        std::fprintf(stderr,
                     "Mirelume: editor state of %d bytes refused (limit %d); the previous state stays\n",
                     length, kMaxEditorStateBytes);
        return;
    }
    std::lock_guard lock(stateMutex_);
    if (bytes && length >= 1)
        storedEditorState_.assign(bytes, bytes + length);
    else
        storedEditorState_.clear();
    if (snapshotPublished_) liveSnapshot_ = storedEditorState_;
    refreshHostBaselineLocked();
}

void Mirelume::publishEditorSnapshot(const std::uint8_t* bytes, int length) {
    if (!bytes || length < 1 || length > kMaxEditorStateBytes) return;
    std::lock_guard lock(stateMutex_);
    liveSnapshot_.assign(bytes, bytes + length);
    snapshotPublished_ = true;
}

std::vector<std::uint8_t> Mirelume::EditorStateForPersistence() const {
    std::lock_guard lock(stateMutex_);
    return (editorOpen_ && snapshotPublished_) ? liveSnapshot_ : storedEditorState_;
}

int Mirelume::editorStateSize() const {
    std::lock_guard lock(stateMutex_);
    return static_cast<int>(storedEditorState_.size());
}

int Mirelume::copyEditorState(std::uint8_t* dst, int capacity) const {
    if (!dst || capacity < 1) return 0;
    std::lock_guard lock(stateMutex_);
    const int n = std::min(capacity, static_cast<int>(storedEditorState_.size()));
    if (n > 0) std::memcpy(dst, storedEditorState_.data(), static_cast<std::size_t>(n));
    return n;
}

bool Mirelume::editorOpen() const {
    std::lock_guard lock(stateMutex_);
    return editorOpen_;
}

// ----- host-dirty tracking -----

void Mirelume::refreshHostBaselineLocked() {
    for (int i = 0; i < kParamCount; ++i) hostBaseline_[static_cast<std::size_t>(i)] = GetParam(i)->Value();
    hostDirty_ = {0, 0};
}

std::array<std::uint64_t, 2> Mirelume::HostDirtyBits(bool force) const {
    std::lock_guard lock(stateMutex_);
    return hostDirtyBitsLocked(force);
}

std::array<std::uint64_t, 2> Mirelume::hostDirtyBitsLocked(bool force) const {
    if (!force && editorOpen_ && snapshotPublished_) return {0, 0};
    for (int i = 0; i < kParamCount; ++i) {
        const double value = GetParam(i)->Value();
        const double base = hostBaseline_[static_cast<std::size_t>(i)];
        if (value != base || std::isnan(value) || std::isnan(base))
            hostDirty_[static_cast<std::size_t>(i / 64)] |= std::uint64_t{1} << (i % 64);
    }
    return hostDirty_;
}

bool Mirelume::isParamHostDirty(int index) const {
    if (index < 0 || index >= kParamCount) return false;
    const auto bits = HostDirtyBits(true);
    return (bits[static_cast<std::size_t>(index / 64)] >> (index % 64)) & 1u;
}

double Mirelume::hostParamValue(int index) const {
    const iplug::IParam* p = (index >= 0 && index < kParamCount) ? GetParam(index) : nullptr;
    return p ? p->Value() : 0.0;
}

// ----- the editor window -----

void* Mirelume::OpenWindow(void* parent) {
    if (viewController_) CloseWindow();
    viewController_ = QvEditorOpen(parent, this, engine_, &analysisRing_, &recordingRing_);
    {
        std::lock_guard lock(stateMutex_);
        editorOpen_ = true;
    }
    sendAllParamsToEditor();
    return QvEditorView(viewController_);
}

void Mirelume::CloseWindow() {
    MarkEditorClosed();
    stopBenchTelemetry();
    QvEditorClose(std::exchange(viewController_, nullptr));
}

void Mirelume::OnParentWindowResize(int, int) {}

void Mirelume::OnUIOpen() { sendAllParamsToEditor(); }

void Mirelume::OnUIClose() { stopBenchTelemetry(); }

void Mirelume::MarkEditorClosed() {
    reseedToken_->generation.fetch_add(1);
    std::lock_guard lock(stateMutex_);
    if (snapshotPublished_ && !liveSnapshot_.empty()) {
        storedEditorState_ = std::move(liveSnapshot_);
        refreshHostBaselineLocked();
    }
    liveSnapshot_.clear();
    snapshotPublished_ = false;
    editorOpen_ = false;
}

void Mirelume::sendAllParamsToEditor() {
    for (int i = 0; i < kParamCount; ++i)
        SendParameterValueFromDelegate(i, std::clamp(GetParam(i)->GetNormalized(), 0.0, 1.0), true);
}

void Mirelume::stopBenchTelemetry() {
    benchRefs_.store(0);
    midiActivity_.setCapturing(false);
    benchTiming_.store(false);
}

// ----- reseeding an open editor -----

void Mirelume::RequestEditorReseed() {
    if (!editorOpen()) return;
    foundation::MainQueue& queue = foundation::MainQueue::main();
    if (queue.isMainThread()) {
        if (viewController_) QvEditorReseedFromState(viewController_);
        return;
    }
    // The job keeps the token alive, not the object: a dead token or a moved generation (the
    // editor closed or reopened, or the object destroyed) leaves the object untouched.
    std::shared_ptr<ReseedToken> token = reseedToken_;
    const std::uint64_t generation = token->generation.load();
    queue.post([this, token = std::move(token), generation] {
        if (!token->alive.load() || token->generation.load() != generation) return;
        if (viewController_) QvEditorReseedFromState(viewController_);
    });
}

// ----- pushing the stored patch into the engine -----

bool Mirelume::pushPatch(const std::vector<std::uint8_t>& state) {
    int mode = exciterMode_.load();
    int slotB = slotBKind_.load();
    int slotA = slotAKind_.load();
    if (!QvPushPatchFromState(engine_, GetSampleRate(), GetBlockSize(), state.data(),
                              static_cast<int>(state.size()), &mode, &slotB, &slotA))
        return false;
    exciterMode_.store(mode);
    slotBKind_.store(slotB);
    slotAKind_.store(slotA);
    return true;
}

void Mirelume::PushEditorStatePatchFromBlob() {
    if (!engine_) return;
    const std::vector<std::uint8_t> state = EditorStateForPersistence();
    if (state.empty()) return;
    const bool applied = pushPatch(state);
    mirelume::RouteLog::line("[QV-D4-ROUTE] editor-state patch push (%s) from %d state bytes, editor %s\n",
                             applied ? "applied" : "NOT DECODED", static_cast<int>(state.size()),
                             editorOpen() ? "OPEN" : "NEVER OPENED");
}

void Mirelume::pushStoredPatchOnReset() {
    if (!engine_) return;
    const std::vector<std::uint8_t> state = EditorStateForPersistence();
    const std::array<std::uint64_t, 2> dirty = HostDirtyBits(false);
    if (state.empty()) return;
    const bool applied = pushPatch(state);
    // The patch carries the editor's parameter values; the host's later edits win over them.
    ReapplyHostDirty(dirty.data());
    mirelume::RouteLog::line("[QV-D4-ROUTE] OnReset pushed the patch from %d state bytes (%s), editor %s\n",
                             static_cast<int>(state.size()), applied ? "applied" : "NOT DECODED",
                             editorOpen() ? "OPEN" : "closed");
}

void Mirelume::storeInitialEditorState() {
    if (!qv::editorServices()) return; // no editor side: the state starts empty
    // Room for the largest document, left uncleared: the writer fills only what it returns, and
    // clearing a megabyte on every new instance costs the first touch of each of its pages.
    const auto buffer =
        std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(kMaxEditorStateBytes));
    const int n = QvDesktopInitPatch(buffer.get(), kMaxEditorStateBytes);
    if (n > 0) storeEditorState(buffer.get(), n);
}

void Mirelume::ApplyFactoryBaselineToStoredPatch() {
    if (!qv::editorServices()) return; // nothing to rebase the documents with
    // The editor is not called under the state mutex: the blobs are copied out and written back.
    std::vector<std::uint8_t> stored;
    std::vector<std::uint8_t> live;
    bool published = false;
    {
        std::lock_guard lock(stateMutex_);
        stored = storedEditorState_;
        published = snapshotPublished_;
        if (published) live = liveSnapshot_;
    }
    std::vector<std::uint8_t> scratch;
    auto rebase = [&scratch](std::vector<std::uint8_t>& blob) {
        if (blob.empty()) return false;
        scratch.assign(static_cast<std::size_t>(kMaxEditorStateBytes), 0);
        const int n = QvApplyFactoryBaseline(blob.data(), static_cast<int>(blob.size()), scratch.data(),
                                             kMaxEditorStateBytes);
        if (n <= 0) return false;
        blob.assign(scratch.begin(), scratch.begin() + n);
        return true;
    };
    const bool storedChanged = rebase(stored);
    const bool liveChanged = published && rebase(live);
    std::lock_guard lock(stateMutex_);
    if (storedChanged) storedEditorState_ = std::move(stored);
    if (liveChanged && snapshotPublished_) liveSnapshot_ = std::move(live);
}

void Mirelume::DebugInjectEditorState(const std::uint8_t* bytes, int length) {
    storeEditorState(bytes, length);
    PushEditorStatePatchFromBlob();
    RequestEditorReseed();
}
