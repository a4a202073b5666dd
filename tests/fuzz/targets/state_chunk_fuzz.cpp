// Any bytes as a host state loaded into the plug-in object: two long-lived objects (one of the
// application edition, one of the effect edition, whose reader also knows the factory
// preset-reference chunks) with a stand-in editor side registered, as a host that keeps its
// instance and loads project after project. A refusal changes no parameter; a load leaves every parameter
// finite, in range and whole where it is an integer, every shadow within its clamp, and the state
// saved afterwards loads back to the same parameters.
//
// Nothing of one load may leak into the next: after any input, loading a new object's state and
// saving gives the bytes a new object gives for it; and after a state with every session field
// set, loading the input (when it is a whole state: parameters with an editor-state tail) and
// saving gives the bytes a new object gives after loading the input alone.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "FactoryPreset.h"
#include "Mirelume.h"
#include "qv_bridge.h"
#include "qv_editor.h"
#include "qvstate/StateChunk.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// The editor side decodes a document whose first byte is even and rebases one whose first byte
// is below 0x80 (to itself); it never keeps anything, so runs do not accumulate memory.
const qv::EditorServices kEditor = {
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    [](OrvaneEngine*, double, int, const std::uint8_t* bytes, int, int* mode, int* slotB, int* slotA) {
        if (bytes[0] % 2 != 0) return false;
        *mode = bytes[0] % 12;
        *slotB = 0;
        *slotA = 0;
        return true;
    },
    // A factory document merges into the current state when that starts with an even byte, else
    // stands alone (its first 64 bytes).
    [](const std::uint8_t* factory, int factoryCount, const std::uint8_t* current, int currentCount, bool,
       double, std::vector<std::uint8_t>& out) {
        if (current && currentCount > 0 && current[0] % 2 == 0)
            out.assign(current, current + currentCount);
        else
            out.assign(factory, factory + std::min(factoryCount, 64));
        return true;
    },
    nullptr,
    [](const std::uint8_t* bytes, int count, std::vector<std::uint8_t>& out) {
        if (bytes[0] >= 0x80) return false;
        out.assign(bytes, bytes + count);
        return true;
    },
};

// One edition's long-lived object with the two states the leak checks load into it.
struct Edition {
    explicit Edition(iplug::EEdition kind) : kind(kind), plug(make(kind)) {
        // A new object's own state, and what a second new object saves after loading it.
        check(plug->SerializeState(freshState));
        const std::unique_ptr<Mirelume> other(make(kind));
        check(other->UnserializeState(freshState, 0) == freshState.Size());
        check(other->SerializeState(freshAfterFresh));
        busyState = makeBusyState(*plug);
    }
    static Mirelume* make(iplug::EEdition edition) {
        iplug::InstanceInfo info;
        info.edition = edition;
        auto* m = static_cast<Mirelume*>(iplug::MakePlug(info));
        m->SetSampleRate(48000.0);
        m->SetBlockSize(64);
        m->OnReset();
        return m;
    }
    // Every session field away from what a new object has, and an editor state the stand-in
    // decodes.
    static iplug::IByteChunk makeBusyState(const Mirelume& m) {
        std::vector<double> values;
        for (int i = 0; i < Mirelume::kParamCount; ++i) values.push_back(m.GetParam(i)->GetMax());
        qvstate::SessionBlock block;
        block.sendsPresent = true;
        block.toResonatorSend = 0.25f;
        block.toParticlesSend = 0.75f;
        block.particlesToResonatorSend = 0.5f;
        block.cloudFreezePresent = block.cloudFreeze = true;
        block.autoPresent = true;
        block.autoModeCode = 7;
        block.autoLock = 0.3f;
        block.autoProbability = 0.4f;
        block.autoMovementDepth = 0.9f;
        block.gatePresent = true;
        block.gate = 0.2f;
        block.accentPresent = true;
        block.accent = 50;
        block.presetNamePresent = true;
        block.presetName = "Busy";
        block.hostDirtyWords = {0xF0F0u, 0x3u};
        for (const std::uint64_t word : qvstate::encodeSessionBlock(block))
            values.push_back(qvstate::wordAsValue(word));
        const std::uint8_t editorState[] = {4, 1, 2, 3};
        iplug::IByteChunk chunk;
        check(qvstate::writeVersionedParams(chunk, values.data(), static_cast<int>(values.size())));
        check(qvstate::writeEditorStateTail(chunk, editorState, 4));
        return chunk;
    }
    iplug::EEdition kind;
    // Owned, so the leak checker of the sanitizer builds sees the objects freed at exit.
    std::unique_ptr<Mirelume> plug;
    iplug::IByteChunk freshState;
    iplug::IByteChunk freshAfterFresh;
    iplug::IByteChunk busyState;
};

struct Session {
    Session() {
        setenv("XDG_CONFIG_HOME", "/tmp/mirelume-fuzz-config-absent", 1);
        qv::registerEditorServices(&kEditor);
        app = std::make_unique<Edition>(iplug::EEdition::kApplication);
        // The effect edition reads its own bank (process-wide, as in the effect module).
        qvbrain::setActiveFactoryBank(true);
        fx = std::make_unique<Edition>(iplug::EEdition::kHostedEffect);
    }
    std::unique_ptr<Edition> app;
    std::unique_ptr<Edition> fx;
};

Session& session() {
    static Session s;
    return s;
}

std::vector<double> params(const Mirelume& m) {
    std::vector<double> v(Mirelume::kParamCount);
    for (int i = 0; i < Mirelume::kParamCount; ++i) v[static_cast<std::size_t>(i)] = m.GetParam(i)->Value();
    return v;
}

bool within(float v, float lo, float hi) { return v >= lo && v <= hi; }

void checkLoaded(Mirelume& m) {
    for (int i = 0; i < Mirelume::kParamCount; ++i) {
        const iplug::IParam* p = m.GetParam(i);
        const double v = p->Value();
        check(std::isfinite(v) && v >= p->GetMin() && v <= p->GetMax());
        if (p->Type() == iplug::IParam::EType::kInt) check(v == std::floor(v));
    }
    void* p = &m;
    check(within(qv_get_to_resonator_send(p), 0.0f, 1.0f));
    check(within(qv_get_to_particles_send(p), 0.0f, 1.0f));
    check(within(qv_get_particles_resonator_send(p), 0.0f, 1.0f));
    int mode = 0, accent = 0;
    float lock = 0, probability = 0, depth = 0, gate = 0;
    if (qv_get_auto_shadow(p, &mode, &lock, &probability, &depth))
        check(mode >= 0 && mode <= 9 && within(lock, 0, 1) && within(probability, 0, 1) &&
              within(depth, 0, 1));
    if (qv_get_auto_gate(p, &gate)) check(within(gate, 0.05f, 1.0f));
    if (qv_get_auto_accent(p, &accent)) check(accent >= 0 && accent <= 64);
    check(qv_editor_state_size(p) <= Mirelume::kMaxEditorStateBytes);
}

bool sameBytes(const iplug::IByteChunk& a, const iplug::IByteChunk& b);

void load(Mirelume& m, const iplug::IByteChunk& chunk) {
    const std::vector<double> before = params(m);
    iplug::IByteChunk savedBefore;
    check(m.SerializeState(savedBefore));
    const int result = m.UnserializeState(chunk, 0);
    if (result < 0) {
        // A refused chunk leaves the object as it was, session and editor state included.
        check(result == -1);
        check(params(m) == before);
        iplug::IByteChunk savedAfter;
        check(m.SerializeState(savedAfter));
        check(sameBytes(savedAfter, savedBefore));
        return;
    }
    check(result > 0 && result <= chunk.Size());
    checkLoaded(m);

    const std::vector<double> loaded = params(m);
    iplug::IByteChunk again;
    check(m.SerializeState(again));
    check(m.UnserializeState(again, 0) == again.Size());
    check(params(m) == loaded);
    checkLoaded(m);
}

bool sameBytes(const iplug::IByteChunk& a, const iplug::IByteChunk& b) {
    return a.Size() == b.Size() &&
           std::memcmp(a.GetData(), b.GetData(), static_cast<std::size_t>(a.Size())) == 0;
}

// Parameters followed by an editor-state tail that the object read as such (a preset-reference
// chunk ends past its tail and is a preset, not a whole state).
bool wholeState(const Mirelume& m, const iplug::IByteChunk& chunk, int result) {
    std::vector<double> defaults(Mirelume::kParamCount);
    for (int i = 0; i < Mirelume::kParamCount; ++i)
        defaults[static_cast<std::size_t>(i)] = m.GetParam(i)->GetDefault();
    const qvstate::StoredState stored = qvstate::readStoredState(chunk, 0, defaults);
    return stored.position >= 0 && stored.hasParamBlock && stored.tailRead && result == stored.tailEnd;
}

void noLeaks(Edition& e, const iplug::IByteChunk& input) {
    // The input first: a new object's state then leaves nothing of it.
    check(e.plug->UnserializeState(e.freshState, 0) == e.freshState.Size());
    iplug::IByteChunk saved;
    check(e.plug->SerializeState(saved));
    check(sameBytes(saved, e.freshAfterFresh));

    // The input second, after a state that sets every session field.
    check(e.plug->UnserializeState(e.busyState, 0) == e.busyState.Size());
    const int result = e.plug->UnserializeState(input, 0);
    if (result < 0 || !wholeState(*e.plug, input, result)) return;
    iplug::IByteChunk afterBusy;
    check(e.plug->SerializeState(afterBusy));
    std::unique_ptr<Mirelume> fresh(Edition::make(e.kind));
    check(fresh->UnserializeState(input, 0) == result);
    iplug::IByteChunk afterFresh;
    check(fresh->SerializeState(afterFresh));
    check(sameBytes(afterBusy, afterFresh));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 21)) return 0; // far beyond any state; keeps runs short
    iplug::IByteChunk chunk;
    if (size > 0) check(chunk.PutBytes(data, static_cast<int>(size)) == static_cast<int>(size));
    for (Edition* e : {session().app.get(), session().fx.get()}) {
        load(*e->plug, chunk);
        noLeaks(*e, chunk);
    }
    return 0;
}
