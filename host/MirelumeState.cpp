// The plug-in object's host state chunk: the parameter block with the packed session block, then
// the editor-state tail. Reading accepts the older shapes (no session block, fewer parameters, the
// framework's plain parameter list) and the factory presets' parameter-block-only chunks; a whole
// state cut short or damaged after its parameter block is refused and changes nothing.
//
// The effect edition skips three steps that only make sense for the application's editor state:
// the voiceWidth migration of very old chunks, the factory baseline of a stored document when no
// tail came, and the legacy engine fields of an empty tail.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "ApplyParam.h"
#include "FactoryPreset.h"
#include "Mirelume.h"
#include "ParamRegistry.h"
#include "PresetHold.h"
#include "qvstate/StateChunk.h"

namespace {

float clampedOr(float value, float lo, float hi, float fallback) {
    return std::isfinite(value) ? std::clamp(value, lo, hi) : fallback;
}

} // namespace

// ----- writing -----

qvstate::SessionBlock Mirelume::CaptureSessionBlock() const {
    qvstate::SessionBlock block;
    block.sendsPresent = true;
    block.toResonatorSend = toResonatorSend();
    block.toParticlesSend = toParticlesSend();
    block.particlesToResonatorSend = particlesResonatorSend();
    if (engine_) {
        block.cloudFreezePresent = true;
        block.cloudFreeze = orve_get_cloud_freeze(engine_);
    }
    std::lock_guard lock(stateMutex_);
    if (autoShadow_.hasValue) {
        block.autoPresent = true;
        block.autoModeCode = autoShadow_.mode;
        // The lock travels as the Turing lock parameter's value, which is what the player uses.
        block.autoLock = static_cast<float>(GetParam(qvbrain::param::autoTuringLock)->Value());
        block.autoProbability = autoShadow_.probability;
        block.autoMovementDepth = autoShadow_.depth;
    }
    if (gateHasValue_) {
        block.gatePresent = true;
        block.gate = gate_;
    }
    if (accentHasValue_) {
        block.accentPresent = true;
        block.accent = accent_;
    }
    block.presetNamePresent = true;
    block.presetName = presetName_;
    const std::array<std::uint64_t, 2> dirty = hostDirtyBitsLocked(false);
    block.hostDirtyWords.assign(dirty.begin(), dirty.end());
    return block;
}

namespace {

// The parameter block of `params` values followed by the block's words, then the tail.
bool writeChunk(iplug::IByteChunk& chunk, std::vector<double> values, const qvstate::SessionBlock& block,
                const std::vector<std::uint8_t>& editorState) {
    for (const std::uint64_t word : qvstate::encodeSessionBlock(block))
        values.push_back(qvstate::wordAsValue(word));
    if (!qvstate::writeVersionedParams(chunk, values.data(), static_cast<int>(values.size()))) return false;
    return qvstate::writeEditorStateTail(chunk, editorState.data(), static_cast<int>(editorState.size()));
}

} // namespace

bool Mirelume::SerializeState(iplug::IByteChunk& chunk) const {
    std::vector<double> values(kParamCount);
    for (int i = 0; i < kParamCount; ++i) values[static_cast<std::size_t>(i)] = GetParam(i)->Value();
    return writeChunk(chunk, std::move(values), CaptureSessionBlock(), EditorStateForPersistence());
}

int Mirelume::DebugBuildSessionChunk(int n, float autoLock, std::uint8_t* dst, int capacity) const {
    if (n < 0 || n > kParamCount || !dst || capacity < 1) return -1;
    std::vector<double> values(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) values[static_cast<std::size_t>(i)] = GetParam(i)->Value();
    qvstate::SessionBlock block = CaptureSessionBlock();
    block.autoPresent = true;
    block.autoLock = autoLock;
    iplug::IByteChunk chunk;
    if (!writeChunk(chunk, std::move(values), block, {}) || chunk.Size() > capacity) return -1;
    std::memcpy(dst, chunk.GetData(), static_cast<std::size_t>(chunk.Size()));
    return chunk.Size();
}

// ----- reading -----

int Mirelume::UnserializeState(const iplug::IByteChunk& chunk, int startPos) {
    const bool application = !isHostedFormat();
    std::array<double, kParamCount> defaults{};
    for (int i = 0; i < kParamCount; ++i) defaults[static_cast<std::size_t>(i)] = GetParam(i)->GetDefault();
    qvstate::StoredStateLayout layout;
    layout.paramCount = kParamCount;
    layout.voiceWidthIndex = application ? qvbrain::param::voiceWidth : -1;
    layout.voiceWidthRowDefault = qvbrain::paramInfo(qvbrain::param::voiceWidth)->defaultValue;
    layout.turingLockIndex = qvbrain::param::autoTuringLock;
    layout.turingGateLockIndex = qvbrain::param::autoTuringGateLock;

    // Nothing changes before the chunk is known to be readable.
    const qvstate::StoredState stored = qvstate::readStoredState(chunk, startPos, defaults, layout);
    if (stored.position < 0) return -1;

    // A factory preset-reference chunk stands for a whole patch document; the editor state it
    // is merged with is the one before anything here changes.
    const int reference = stored.hasParamBlock ? presetReferenceIndex(chunk, stored.position, stored.tailEnd,
                                                                      stored.editorState.empty())
                                               : -1;
    const std::vector<std::uint8_t> editorStateBefore =
        reference >= 0 ? EditorStateForPersistence() : std::vector<std::uint8_t>{};
    const bool preset = stored.presetChunk || reference >= 0;

    int result = -1;
    if (!stored.hasParamBlock) {
        // The framework's plain list, read whole before any parameter changes.
        result = UnserializeParams(chunk, startPos);
        if (result < 0) return -1;
    } else {
        const bool hold = preset && mirelume::presetHoldKeyOn();
        for (int i = 0; i < kParamCount; ++i) {
            if (hold && mirelume::heldByPresetHold(i)) continue;
            GetParam(i)->Set(stored.values[static_cast<std::size_t>(i)]); // non-finite: the default
        }
        OnParamReset(iplug::EParamSource::kPresetRecall);
        result = stored.position;
    }
    PushAllParamsToEngine();
    // A host follows a recalled preset only when told.
    if (preset) PushAllParamsToHostUI();
    if (reference >= 0) {
        // The document replaces the editor state and the engine's patch: no tail, session block,
        // host-dirty re-application or reseed of a saved state follows.
        completePresetReference(reference, editorStateBefore);
        return chunk.Size();
    }

    if (stored.tailRead) {
        storeEditorState(stored.editorState.empty() ? nullptr : stored.editorState.data(),
                         static_cast<int>(stored.editorState.size()));
        result = stored.tailEnd;
        // Storing the state took a new baseline; the parameters the host had changed before
        // saving stay marked.
        if (stored.hasSessionBlock) {
            const auto& words = stored.session.hostDirtyWords;
            std::lock_guard lock(stateMutex_);
            hostDirty_ = {words.size() > 0 ? words[0] : 0, words.size() > 1 ? words[1] : 0};
        }
    }
    // A chunk with an editor-state tail, or the plain parameter list of an old writer, is a whole
    // state: what it leaves out must not be carried over from the object's previous load. A
    // parameter block alone is a preset and changes only what it holds (the reader refuses session
    // words without the tail that follows them in every whole state).
    if (stored.tailRead || !stored.hasParamBlock)
        ApplySessionBlock(stored.hasSessionBlock ? stored.session : qvstate::SessionBlock{},
                          SessionScope::kWholeState);
    if (!stored.tailRead && application) ApplyFactoryBaselineToStoredPatch();
    PushEditorStatePatchFromBlob();
    if (stored.tailRead && stored.editorState.empty() && application) PushLegacyEnginePatchFields();
    const std::array<std::uint64_t, 2> dirty = HostDirtyBits(true);
    ReapplyHostDirty(dirty.data());
    RequestEditorReseed();
    return result;
}

void Mirelume::ApplySessionBlock(const qvstate::SessionBlock& block, SessionScope scope) {
    const bool whole = scope == SessionScope::kWholeState;
    // What a new object starts with, for the fields a whole state leaves out.
    const qvbrain::AutoConfig fresh;
    if (block.sendsPresent) {
        setToResonatorSend(clampedOr(block.toResonatorSend, 0.0f, 1.0f, 0.0f));
        setToParticlesSend(clampedOr(block.toParticlesSend, 0.0f, 1.0f, 0.0f));
        setParticlesResonatorSend(clampedOr(block.particlesToResonatorSend, 0.0f, 1.0f, 1.0f));
    } else if (whole) {
        setToResonatorSend(startingToResonatorSend_);
        setToParticlesSend(startingToParticlesSend_);
        setParticlesResonatorSend(1.0f);
    }
    if ((block.cloudFreezePresent || whole) && engine_)
        orve_set_cloud_freeze(engine_, block.cloudFreezePresent && block.cloudFreeze);
    if (block.presetNamePresent || whole) {
        std::lock_guard lock(stateMutex_);
        presetName_ = block.presetNamePresent ? block.presetName : std::string();
    }
    if (block.autoPresent || whole) {
        AutoShadow shadow;
        if (block.autoPresent) {
            shadow.hasValue = true;
            shadow.mode = std::clamp(block.autoModeCode, 0, 9);
            shadow.lock = clampedOr(block.autoLock, 0.0f, 1.0f, 0.85f);
            shadow.probability = clampedOr(block.autoProbability, 0.0f, 1.0f, 1.0f);
            shadow.depth = clampedOr(block.autoMovementDepth, 0.0f, 1.0f, 0.25f);
        }
        {
            std::lock_guard lock(stateMutex_);
            autoShadow_ = shadow;
        }
        const int mode = block.autoPresent ? shadow.mode : fresh.mode;
        const float probability = block.autoPresent ? shadow.probability : fresh.probability;
        if (engine_) {
            orve_auto_set_mode(engine_, mode);
            orve_auto_set_probability(engine_, probability);
            autoConfig_.mode = mode;
            autoConfig_.probability = probability;
        }
    }
    // A gate that is not a number counts as absent.
    const bool gatePresent = block.gatePresent && std::isfinite(block.gate);
    if (gatePresent || whole) {
        const float gate =
            gatePresent ? std::clamp(block.gate, 0.05f, 1.0f) : static_cast<float>(fresh.gateFraction);
        {
            std::lock_guard lock(stateMutex_);
            gateHasValue_ = gatePresent;
            gate_ = gate;
        }
        orve_auto_set_gate_fraction(engine_, gate);
        autoConfig_.gateFraction = gatePresent ? gate : fresh.gateFraction;
    }
    if (block.accentPresent || whole) {
        const int accent = block.accentPresent ? std::clamp(block.accent, 0, 64) : fresh.velocityJitter;
        {
            std::lock_guard lock(stateMutex_);
            accentHasValue_ = block.accentPresent;
            accent_ = accent;
        }
        orve_auto_set_velocity(engine_, autoConfig_.baseVelocity, accent);
        autoConfig_.velocityJitter = accent;
    }
}

void Mirelume::PushLegacyEnginePatchFields() {
    if (!engine_) return;
    // What a patch written before these fields existed played with.
    orve_set_drone_level(engine_, 1.0f);
    orve_set_parallel_mode(engine_, 0);
    orve_set_motor_speed(engine_, 0);
    for (int head = 0; head < kCloudHeads; ++head) orve_set_cloud_head_enabled(engine_, head, head == 0);
}
