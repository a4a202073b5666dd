// Everything a VST3 host hands the wrapper is outside input: event records, parameter queues,
// transport, bus arrangements, state streams, typed text. The bytes drive a sequence of host
// calls on one in-process plug-in; a checking core aborts when anything unsafe reaches it (a
// MIDI byte out of range, an offset outside the block, a non-finite or unclamped value, a block
// longer than prepared, an oversized state).
//
// Input: operations, each a selector byte followed by the bytes it reads (missing bytes read 0).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Vst3TestHost.h"
#include "wrapper/SingleComponentPlugin.h"

namespace {

using namespace vst3;

// Passed to setupProcessing as the longest block, and the ceiling processBlock checks. The frame
// count of a host block comes from a whole byte, so 200 frames can arrive though 128 were
// announced; the core still accepts at most 128 per call.
constexpr int32 kMaxBlock = 128;

// A cursor over the input that only moves forward and stops at its end. Every operation draws from
// the same one, so adding, removing or reordering a read changes what existing corpus inputs mean.
class Reader {
public:
    Reader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return pos_ >= size_; }
    // Copies through a zeroed byte array, which avoids unaligned reads and makes the missing tail
    // zero. T must be trivially copyable. Any bit pattern can come out, so a float or double may
    // be NaN or infinite.
    template <class T> T take() {
        T v{};
        unsigned char bytes[sizeof(T)] = {};
        for (std::size_t i = 0; i < sizeof(T) && pos_ < size_; ++i) {
            bytes[i] = data_[pos_++];
        }
        std::memcpy(&v, bytes, sizeof(T));
        return v;
    }
    // Unlike take, this does not pad: asking for 1000 with 10 bytes left returns 10.
    std::vector<uint8_t> bytes(std::size_t n) {
        std::vector<uint8_t> out;
        while (n-- > 0 && pos_ < size_) {
            out.push_back(data_[pos_++]);
        }
        return out;
    }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

// The far end of the wrapper: host calls go in through the VST3 interfaces, and what comes out
// here is checked on arrival. The answers are fixed and simple, so a failed check points at the
// values passed in.
class CheckingCore final : public PluginCore {
public:
    void attachHost(HostLink*) override {}
    int32 paramCount() const override { return 4; }
    ParamDescription describeParam(int32) const override { return {"P", "P", "", 0, 0.5}; }
    double paramNormalized(int32 i) const override { return values_[i]; }
    // The check comes before the write, so the index is known to be 0 to 3 and values_ holds only
    // finite numbers from 0 to 1.
    void setParamFromHost(int32 i, double n, bool) override {
        check(i >= 0 && i < 4 && std::isfinite(n) && n >= 0.0 && n <= 1.0);
        values_[i] = n;
    }
    double toPlain(int32, double n) const override {
        check(std::isfinite(n));
        return n * 10.0;
    }
    // Inverse of toPlain, clamped: 5 gives 0.5, 25 gives 1 and -3 gives 0. Only a non-finite input
    // aborts.
    double toNormalized(int32, double p) const override {
        check(std::isfinite(p));
        return std::fmin(1.0, std::fmax(0.0, p / 10.0));
    }
    std::string displayText(int32, double n) const override {
        check(std::isfinite(n) && n >= 0.0 && n <= 1.0);
        return std::to_string(n);
    }
    bool parseText(int32, const std::string& text, double& n) const override {
        n = text.empty() ? 0.0 : 0.5;
        return !text.empty();
    }
    bool wantsMidiControllers() const override { return true; }
    uint32 latencySamples() const override { return 0; }
    void setChannelConnections(int32 connected, bool) override { check(connected >= 0 && connected <= 2); }
    void prepare(double rate, int32 block) override { check(rate > 0.0 && std::isfinite(rate) && block > 0); }
    void reset() override {}
    // A field counts only when its flag is set, so a NaN tempo passes here as long as tempoValid
    // is false.
    void setHostTime(const HostTime& t) override {
        check(!t.tempoValid || (std::isfinite(t.tempo) && t.tempo > 0.0));
        check(!t.positionValid || std::isfinite(t.ppqPosition));
    }
    // Accepts channel voice messages only, status 0x80 to 0xEF, with 7-bit data bytes. The offset
    // is measured against the host's whole block in frames_, not against one processBlock call.
    void receiveMidi(const MidiMessage& m) override {
        check(m.status >= 0x80 && m.status < 0xF0 && m.data1 < 128 && m.data2 < 128);
        // A parameter-only call (no frames) may still queue a controller for the next block's start.
        check(m.offset >= 0 && m.offset < (frames_ > 0 ? frames_ : 1));
    }
    void processBlock(const double* const*, double* const* out, int32 frames) override {
        check(frames > 0 && frames <= kMaxBlock && out[0] != nullptr && out[1] != nullptr);
        // Samples 3, 10, 17 and so on are NaN on purpose. The fuzz loop requires finite host
        // output, so this tests that the wrapper filters what the core renders. Blocks under four
        // frames contain none.
        for (int32 i = 0; i < frames; ++i) {
            out[0][i] = out[1][i] = (i % 7 == 3) ? std::nan("") : 0.1;
        }
    }
    bool saveState(std::vector<uint8>& out) override {
        out.assign(8, 1);
        return true;
    }
    // Odd sizes are refused, so inputs reach both the accepted and the failed load; the eight
    // bytes from saveState would be accepted.
    bool loadState(const uint8*, std::size_t size) override {
        check(static_cast<int64>(size) <= kMaxStateBytes);
        return size % 2 == 0;
    }
    void runMainThreadWork() override {}

    int32 frames_ = 0; // the block being processed, for the offset check

private:
    double values_[4] = {0.5, 0.5, 0.5, 0.5};
};

void destroyCore(PluginCore* core) { delete core; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // A new core for each input keeps one run from affecting the next. The raw pointer stays only
    // to set frames_; deletion goes through destroyCore.
    auto* core = new CheckingCore();
    auto component = ComPtr<IComponent>::adopt(
        static_cast<IComponent*>(SingleComponentPlugin::create(core, &destroyCore)));
    auto processor = component.query<IAudioProcessor>();
    auto controller = component.query<IEditController>();
    // Setup has to come before activation: VST3 allows setupProcessing only while the component is
    // inactive.
    ProcessSetup setup{kRealtime, kSample32, kMaxBlock, 48000.0};
    check(processor->setupProcessing(setup) == kResultOk);
    component->setActive(1);

    Reader in(data, size);
    // Each pass consumes at least the selector byte, so the loop ends with the input.
    while (!in.done()) {
        switch (in.take<uint8_t>() % 6) {
            case 0: { // one block: frames, events, parameter points, transport
                const int frames = in.take<uint8_t>();
                testhost::Block b(frames);
                const int events = in.take<uint8_t>() % 8;
                for (int e = 0; e < events; ++e) {
                    Event ev{};
                    const auto kind = in.take<uint16_t>();
                    // Multiples of 3 become note-offs, so that type comes up often. The rest
                    // spread over other types, known or not: 1 and 2 give 0, 4 gives 1, 65534
                    // gives 21844.
                    ev.type = kind % 3 == 0 ? static_cast<uint16_t>(Event::kNoteOffEvent)
                                            : static_cast<uint16_t>(kind / 3);
                    ev.sampleOffset = in.take<int32>();
                    ev.noteOn.channel = in.take<int16>();
                    ev.noteOn.pitch = in.take<int16>();
                    ev.noteOn.velocity = in.take<float>();
                    b.inputEvents.addEvent(ev);
                }
                const int points = in.take<uint8_t>() % 8;
                for (int p = 0; p < points; ++p) {
                    // An even byte picks an id from 0 to 5, so 4 and 5 fall just past the core's
                    // four parameters; an odd one allows any 32-bit id.
                    const uint32 id =
                        in.take<uint8_t>() % 2 == 0 ? in.take<uint8_t>() % 6 : in.take<uint32>();
                    const int32 offset = in.take<int32>();
                    const double value = in.take<double>();
                    b.parameters.add(id, offset, value);
                }
                b.context.state = in.take<uint32>();
                b.context.tempo = in.take<double>();
                b.context.projectTimeMusic = in.take<double>();
                const uint8_t flags = in.take<uint8_t>();
                b.withContext = (flags & 1) != 0;
                b.withOutputEvents = (flags & 2) != 0;
                // Must be set before run, because receiveMidi compares offsets with it during the
                // call.
                core->frames_ = frames;
                b.run(*processor, flags >> 6, (flags & 4) != 0);
                for (int c = 0; c < 2; ++c) {
                    for (float s : b.out[c]) {
                        check(std::isfinite(s));
                    }
                }
                break;
            }
            case 1: {
                // Braced initialisers evaluate left to right, so the order of reads is fixed. The
                // count below is 0 to 2 and never exceeds this array.
                SpeakerArrangement ins[2] = {in.take<uint64_t>(), in.take<uint64_t>()};
                SpeakerArrangement outs[1] = {in.take<uint64_t>()};
                const int32 count = in.take<uint8_t>() % 3;
                processor->setBusArrangements(ins, count, outs, 1);
                break;
            }
            case 2: {
                const uint8_t which = in.take<uint8_t>();
                component->activateBus(which & 1, (which >> 1) & 1, (which >> 2) & 1, (which >> 3) & 1);
                break;
            }
            case 3: {
                auto bytes = in.bytes(in.take<uint16_t>());
                testhost::MemoryStream stream(std::move(bytes));
                component->setState(&stream);
                break;
            }
            case 4: {
                const uint32 id = in.take<uint8_t>() % 2 == 0 ? in.take<uint8_t>() % 6 : in.take<uint32>();
                const double value = in.take<double>();
                controller->setParamNormalized(id, value);
                break;
            }
            default: {
                String128 text{};
                const uint32 id = in.take<uint8_t>() % 6;
                const double shown = in.take<double>();
                controller->getParamStringByValue(id, shown, text);
                std::u16string typed;
                // Up to 15 arbitrary UTF-16 units, including zeros and unpaired surrogates.
                for (int k = in.take<uint8_t>() % 16; k > 0; --k) {
                    typed.push_back(in.take<char16_t>());
                }
                ParamValue n = 0.0;
                controller->getParamValueByString(id, typed.data(), n);
                const double normalized = in.take<double>();
                const double plain = in.take<double>();
                // The results are ignored; the finite checks in toPlain and toNormalized do the
                // testing.
                controller->normalizedParamToPlain(id, normalized);
                controller->plainParamToNormalized(id, plain);
                break;
            }
        }
    }
    component->setActive(0);
    return 0;
}
