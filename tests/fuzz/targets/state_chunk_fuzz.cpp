// Any bytes as a host state loaded into the plug-in object: two long-lived objects (one of the
// application edition, one of the effect edition, whose reader also knows the factory
// preset-reference chunks) with a stand-in editor side registered, as a host that keeps its
// instance and loads project after project. A refusal changes no parameter; a load leaves every parameter
// finite, in range and whole where it is an integer, every shadow within its clamp, and the state
// saved afterwards loads back to the same parameters.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FactoryPreset.h"
#include "Mirelume.h"
#include "qv_bridge.h"
#include "qv_editor.h"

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

struct Session {
    Session() {
        setenv("XDG_CONFIG_HOME", "/tmp/mirelume-fuzz-config-absent", 1);
        qv::registerEditorServices(&kEditor);
        plug = make(iplug::EEdition::kApplication);
        // The effect edition reads its own bank (process-wide, as in the effect module).
        qvbrain::setActiveFactoryBank(true);
        fx = make(iplug::EEdition::kHostedEffect);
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
    Mirelume* plug;
    Mirelume* fx;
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

void load(Mirelume& m, const iplug::IByteChunk& chunk) {
    const std::vector<double> before = params(m);
    const int result = m.UnserializeState(chunk, 0);
    if (result < 0) {
        check(result == -1);
        check(params(m) == before);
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 21)) return 0; // far beyond any state; keeps runs short
    iplug::IByteChunk chunk;
    if (size > 0) check(chunk.PutBytes(data, static_cast<int>(size)) == static_cast<int>(size));
    load(*session().plug, chunk);
    load(*session().fx, chunk);
    return 0;
}
