// The plug-in object driven by a script of everything that reaches its audio side from outside:
// host MIDI with any offsets, device messages of 1 to 600 bytes, blocks of awkward lengths,
// resets, input connection changes, editor choices and editor notes with any float bits.
// Every output sample must stay finite, and every MIDI message sent must be well formed and
// inside its block.
//
// Script: one opcode byte (value % 10), then its operands; the input's end cuts the last one.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Mirelume.h"
#include "qv_bridge.h"
#include "qv_viz.h"

namespace {

// Opcode 2 sets this before it calls AppProcess, and CheckingMidiOut reads it as the bound for
// offsets. Between blocks it keeps the last length, so a message sent outside a block is checked
// against that one.
int gBlockFrames = 64;

class CheckingMidiOut : public iplug::IMidiOutputSink {
public:
    bool SendMidiMsg(const iplug::IMidiMsg& m) override {
        // Status bytes start at 0x80 and data bytes end at 0x7F. The checks run before `open` is
        // looked at, so a message the sink refuses must be well formed too.
        if (m.mStatus < 0x80 || m.mData1 >= 0x80 || m.mData2 >= 0x80) std::abort();
        // With a block of 0 frames the bound is still 1, so offset 0 passes; without the max, any
        // message sent during an empty block would abort.
        if (m.mOffset < 0 || m.mOffset >= std::max(gBlockFrames, 1)) std::abort();
        return open;
    }
    bool SendSysEx(const iplug::ISysEx&) override { return open; }
    bool open = true;
};

// Reads past the end give zeros instead of failing, so an opcode cut short still runs with its
// missing operands as 0. `pos` never passes `size`: byte() stops there, and opcode 1 limits its
// own step.
struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
    bool more() const { return pos < size; }
    std::uint8_t byte() { return pos < size ? data[pos++] : 0; }
    std::uint16_t u16() { return static_cast<std::uint16_t>(byte() << 8 | byte()); }
    float f32() {
        std::uint32_t bits = 0;
        // The first byte ends up highest: 3F 80 00 00 reads as 1.0f. The bits are copied
        // unchanged, so NaN, infinities and denormals all occur.
        for (int i = 0; i < 4; ++i) bits = bits << 8 | byte();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
};

struct Session {
    Session() {
        // Set before MakePlug, so that a configuration lookup made during construction already
        // sees this path.
        setenv("XDG_CONFIG_HOME", "/tmp/mirelume-fuzz-config-absent", 1);
        plug = static_cast<Mirelume*>(iplug::MakePlug(iplug::InstanceInfo{}));
        plug->SetMidiOutputSink(&midiOut);
        plug->SetSampleRate(48000.0);
        plug->SetBlockSize(64);
        plug->OnReset();
        // The buffers get their final size before their addresses are taken below; resizing one
        // later could leave `ins` or `outs` dangling.
        for (auto* v : {&inL, &inR, &outL, &outR}) v->assign(kMaxFrames, 0.0);
        ins[0] = inL.data();
        ins[1] = inR.data();
        outs[0] = outL.data();
        outs[1] = outR.data();
    }
    static constexpr int kMaxFrames = 128;
    Mirelume* plug;
    CheckingMidiOut midiOut;
    std::vector<double> inL, inR, outL, outR;
    double* ins[2] = {};
    double* outs[2] = {};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built on the first input and kept for the whole process, so parameters, sounding notes and
    // input samples carry over. A failure can therefore depend on inputs that ran earlier.
    static Session* s = new Session();
    Mirelume& plug = *s->plug;
    Reader in{data, size};
    // No length may exceed Session::kMaxFrames, or AppProcess and the check after it would run
    // past the buffers. Lengths are chosen apart from kBlocks, so a block can be longer than the
    // announced size, such as 128 frames after SetBlockSize(1).
    static const int kFrames[] = {0, 1, 63, 64, 65, 128};
    static const double kRates[] = {48000.0, 44100.0, 96000.0, 22050.0};
    static const int kBlocks[] = {64, 1, 128, 32};

    while (in.more()) {
        switch (in.byte() % 10) {
            case 0: { // host MIDI
                const std::uint8_t status = in.byte(), d1 = in.byte(), d2 = in.byte();
                // The cast makes the upper half negative: 0xFFFF becomes -1. Offsets before the
                // block and far beyond its end both reach the plug-in.
                const int offset = static_cast<std::int16_t>(in.u16());
                plug.ProcessMidiMsg(iplug::IMidiMsg(offset, status, d1, d2));
                break;
            }
            case 1: { // device message
                std::size_t n = 1 + in.u16() % 600;
                // A length of 600 with 10 bytes left becomes 10. With nothing left it becomes 0
                // and no message is queued.
                n = std::min(n, in.size - in.pos);
                if (n > 0) plug.EnqueueDeviceMessage(in.data + in.pos, n);
                // Steps over the message, so its bytes are not run as opcodes.
                in.pos += n;
                break;
            }
            case 2: { // one block
                gBlockFrames = kFrames[in.byte() % 6];
                // An odd byte passes no input buffers at all; an even one passes whatever samples
                // opcode 7 has left there.
                plug.AppProcess(in.byte() & 1 ? nullptr : s->ins, s->outs, gBlockFrames);
                for (int i = 0; i < gBlockFrames; ++i)
                    if (!std::isfinite(s->outL[static_cast<std::size_t>(i)]) ||
                        !std::isfinite(s->outR[static_cast<std::size_t>(i)]))
                        std::abort();
                break;
            }
            case 3: { // stream restart
                const std::uint8_t b = in.byte();
                // One byte picks both: b = 6 gives 6 % 4 = 2, so 96000 Hz, and 6 >> 2 = 1, so a
                // block size of 1. OnReset comes last, as in Session's constructor.
                plug.SetSampleRate(kRates[b % 4]);
                plug.SetBlockSize(kBlocks[(b >> 2) % 4]);
                plug.OnReset();
                break;
            }
            case 4: { // input connections
                const std::uint8_t b = in.byte();
                plug.SetChannelConnections(iplug::ERoute::kInput, b & 1, 1 + ((b >> 1) & 1), (b & 4) != 0);
                break;
            }
            case 5: { // editor choices
                const std::uint8_t which = in.byte();
                const std::int32_t value = static_cast<std::int8_t>(in.byte());
                // Both operands are read whichever setter is chosen, so this opcode takes six
                // bytes after itself and the rest of the script keeps its alignment.
                const float f = in.f32();
                switch (which % 7) {
                    case 0:
                        qv_set_exciter_mode_shadow(&plug, value);
                        break;
                    case 1:
                        qv_set_exciter_slot_a_kind_shadow(&plug, value);
                        break;
                    case 2:
                        qv_set_exciter_slot_b_kind_shadow(&plug, value);
                        break;
                    case 3:
                        qv_set_to_particles_send(&plug, f);
                        break;
                    case 4:
                        qv_set_to_resonator_send(&plug, f);
                        break;
                    case 5:
                        qv_set_particles_resonator_send(&plug, f);
                        break;
                    default:
                        qv_set_bench_telemetry_enabled(&plug, (value & 1) != 0);
                        break;
                }
                break;
            }
            case 6: { // editor notes
                const std::uint8_t which = in.byte();
                const float note = in.f32();
                const int velocity = static_cast<std::int8_t>(in.byte());
                if (which % 3 == 0)
                    orve_note_on_f(plug.engine(), note, velocity);
                else if (which % 3 == 1)
                    orve_note_off_f(plug.engine(), note);
                else
                    orve_set_resonator_note(plug.engine(), note);
                break;
            }
            case 7: { // input samples, any float bits
                const float f = in.f32();
                // The low bit picks the channel and also belongs to the index, so the left channel
                // is written at even frames and the right at odd ones: 133 writes inR[5].
                const std::uint8_t at = in.byte();
                (at & 1 ? s->inR : s->inL)[at % Session::kMaxFrames] = f;
                break;
            }
            case 8: { // a reader arms or drains the recording ring; the MIDI output opens or closes
                const std::uint8_t b = in.byte();
                // The action and its switch share the byte: 9 enables recording (9 % 3 = 0, bit 3
                // set), 0 disables it, 8 opens the MIDI output and 2 closes it.
                if (b % 3 == 0) {
                    qv_recording_set_enabled(&plug.recordingRing(), (b & 8) != 0);
                } else if (b % 3 == 1) {
                    float l[256], r[256];
                    qv_recording_drain(&plug.recordingRing(), l, r, 256);
                } else {
                    s->midiOut.open = (b & 8) != 0;
                }
                break;
            }
            default: { // a host edit
                const int index = in.byte() % Mirelume::kParamCount;
                // Any float bits go in, NaN and values outside 0 to 1 included. The value is set
                // before OnParamChange, which is told only the index.
                plug.GetParam(index)->SetNormalized(static_cast<double>(in.f32()));
                plug.OnParamChange(index, iplug::EParamSource::kHost, 0);
                break;
            }
        }
    }
    return 0;
}
