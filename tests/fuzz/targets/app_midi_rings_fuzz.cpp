// Device MIDI as a MIDI library delivers it (1 to 600 bytes per message) queued into the
// application wrapper's inbound rings, interleaved with audio blocks. Every accepted message must
// reach the plug-in intact and in order on the next block; refusals are allowed only when the
// ring is full or a system-exclusive message is longer than 512 bytes.
//
// Input: a stream of operations. A byte below 0x80 runs one block. A byte at or above 0x80 and
// the byte after it give a message length of 1 + (value % 600), and the message bytes follow (the
// input's end cuts the last one short).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <vector>

#include "iplug/IPlugAPP.h"

namespace {

iplug::Config stubConfig() {
    iplug::Config c;
    c.channelIOStr = "2-2";
    c.plugDoesMidiIn = true;
    return c;
}

class StubPlug : public iplug::IPlugAPP {
public:
    StubPlug() : IPlugAPP(iplug::InstanceInfo{}, stubConfig()) {}
    ~StubPlug() override { StopIdleTimer(); }

    void ProcessMidiMsg(const iplug::IMidiMsg& msg) override {
        if (blockDone || shortExpected.empty() || msg.mOffset != 0) std::abort();
        const auto& want = shortExpected.front();
        if (msg.mStatus != want[0] || msg.mData1 != want[1] || msg.mData2 != want[2]) std::abort();
        shortExpected.pop_front();
    }
    void ProcessSysEx(const iplug::ISysEx& msg) override {
        if (blockDone || sysexExpected.empty() || msg.mOffset != 0) std::abort();
        const auto& want = sysexExpected.front();
        if (msg.mSize != static_cast<int>(want.size()) || !msg.mData) std::abort();
        for (std::size_t i = 0; i < want.size(); ++i)
            if (msg.mData[i] != want[i]) std::abort();
        sysexExpected.pop_front();
    }
    void ProcessBlock(double**, double**, int) override {
        // Everything queued before the block was handed over first.
        if (!shortExpected.empty() || !sysexExpected.empty()) std::abort();
        blockDone = true;
    }

    std::deque<std::vector<std::uint8_t>> shortExpected;
    std::deque<std::vector<std::uint8_t>> sysexExpected;
    bool blockDone = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static StubPlug* plug = new StubPlug();
    double l[8], r[8];
    double* outs[2] = {l, r};
    auto block = [&] {
        plug->blockDone = false;
        plug->AppProcess(nullptr, outs, 8);
        if (!plug->blockDone) std::abort();
    };

    std::size_t pos = 0;
    while (pos < size) {
        const std::uint8_t op = data[pos++];
        if (op < 0x80) {
            block();
            continue;
        }
        const std::size_t high = op & 0x7F;
        const std::size_t low = pos < size ? data[pos++] : 0;
        std::size_t n = 1 + ((high << 8 | low) % 600);
        if (n > size - pos) n = size - pos;
        if (n == 0) break;
        const std::uint8_t* msg = data + pos;
        pos += n;
        const bool shortMsg = n <= 3;
        const std::size_t pending = shortMsg ? plug->shortExpected.size() : plug->sysexExpected.size();
        const std::size_t room =
            shortMsg ? iplug::IPlugAPP::kMidiRingSlots - 1 : iplug::IPlugAPP::kSysExRingSlots - 1;
        const bool mayRefuse =
            pending >= room || n > static_cast<std::size_t>(iplug::IPlugAPP::kMaxSysExBytes);
        const bool accepted = plug->EnqueueDeviceMessage(msg, n);
        if (accepted == mayRefuse) std::abort();
        if (!accepted) continue;
        if (shortMsg)
            plug->shortExpected.push_back(
                {msg[0], n > 1 ? msg[1] : std::uint8_t{0}, n > 2 ? msg[2] : std::uint8_t{0}});
        else
            plug->sysexExpected.emplace_back(msg, msg + n);
    }
    // Leave the rings empty for the next input.
    block();
    return 0;
}
