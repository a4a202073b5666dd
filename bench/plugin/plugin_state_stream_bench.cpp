// A whole state loaded through the VST3 component's setState from a host stream that hands the
// bytes over in reads of 1 byte, 10 bytes, or all at once. The state carries a 54 KB editor state,
// the size of a full patch document; every slicing should cost about what the whole read costs.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "Mirelume.h"
#include "iplug_vst3/IPlugVST3.h"
#include "qv_bridge.h"
#include "vst3/Com.h"
#include "vst3/Component.h"
#include "vst3/Stream.h"

namespace {

// The host's stream over bytes in memory, at most `slice` of them per read.
class SlicedStream final : public vst3::IBStream {
public:
    SlicedStream(const std::vector<std::uint8_t>& bytes, std::size_t slice) : bytes_(bytes), slice_(slice) {}

    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override {
        if (obj == nullptr) return vst3::kInvalidArgument;
        *obj = nullptr;
        return vst3::answers<vst3::IBStream>(this, iid, obj) ? vst3::kResultOk : vst3::kNoInterface;
    }
    vst3::uint32 addRef() override { return 1; }
    vst3::uint32 release() override { return 1; }

    vst3::tresult read(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesRead) override {
        const std::size_t n =
            std::min({bytes_.size() - position_, static_cast<std::size_t>(std::max(numBytes, 0)), slice_});
        std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        if (numBytesRead != nullptr) *numBytesRead = static_cast<vst3::int32>(n);
        return vst3::kResultOk;
    }
    vst3::tresult write(void*, vst3::int32, vst3::int32*) override { return vst3::kResultFalse; }
    vst3::tresult seek(vst3::int64, vst3::int32, vst3::int64*) override { return vst3::kResultFalse; }
    vst3::tresult tell(vst3::int64* pos) override {
        if (pos != nullptr) *pos = static_cast<vst3::int64>(position_);
        return vst3::kResultOk;
    }

private:
    const std::vector<std::uint8_t>& bytes_;
    std::size_t slice_;
    std::size_t position_ = 0;
};

void BM_PluginSetStateInReadsOf(benchmark::State& state) {
    setenv("XDG_CONFIG_HOME", "/tmp/mirelume-bench-config-absent", 1);
    auto* plug = static_cast<Mirelume*>(iplug::MakePlug(iplug::InstanceInfo{}));
    std::vector<std::uint8_t> doc(54 * 1024);
    for (std::size_t i = 0; i < doc.size(); ++i) doc[i] = static_cast<std::uint8_t>(i * 31);
    qv_store_editor_state(plug, doc.data(), static_cast<int>(doc.size()));
    iplug::IByteChunk chunk;
    plug->SerializeState(chunk);
    const std::vector<std::uint8_t> bytes(chunk.GetData(), chunk.GetData() + chunk.Size());

    const auto component = vst3::ComPtr<vst3::FUnknown>::adopt(iplug::IPlugVST3::createComponent(plug))
                               .query<vst3::IComponent>();
    if (!component) {
        state.SkipWithError("no component");
        return;
    }
    const std::size_t slice = state.range(0) > 0 ? static_cast<std::size_t>(state.range(0)) : bytes.size();
    for (auto _ : state) {
        SlicedStream stream(bytes, slice);
        benchmark::DoNotOptimize(component->setState(&stream));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
}
// 0: the whole state in one read.
BENCHMARK(BM_PluginSetStateInReadsOf)->Arg(1)->Arg(10)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace
