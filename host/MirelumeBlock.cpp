// The audio thread's side of the plug-in object: queued MIDI into the engine, the input stage and
// render, the engine's notes out as MPE, the rings and the host's output channels.
#include <algorithm>
#include <cmath>

#include "Mirelume.h"
#include "ScopedFlushDenormals.h"
#include "telemetry/HostTicks.h"

void Mirelume::ProcessMidiMsg(const iplug::IMidiMsg& msg) {
    // The queue is preallocated: a message arriving when it is full is dropped and counted.
    midiQueue_.Add(msg);
}

void Mirelume::ProcessBlock(double** inputs, double** outputs, int nFrames) {
    fpenv::ScopedFlushDenormals flushDenormals;
    const int n = std::max(0, nFrames);
    const double rate = GetSampleRate();
    const bool timed = perfDiag_ || benchTiming_.load(std::memory_order_relaxed);
    qvperf::ScopedBlockTimer timer(blockCosts_, timed, &qvviz::hostTicksNow, microsecondsPerTick_, n, rate);
    const std::uint64_t blockIndex = blockCounter_.fetch_add(1, std::memory_order_relaxed);

    handleQueuedMidi(n, blockIndex);
    applyHostTransport();

    // A block longer than the prepared size is silent: its MIDI has been applied, nothing renders.
    if (outLeft_.size() < static_cast<std::size_t>(n)) {
        writeOutputs(outputs, n, true);
        return;
    }

    mirelume::InputConnections connections;
    connections.connected = NInChansConnected();
    connections.firstConnected = IsChannelConnected(iplug::ERoute::kInput, 0);
    mirelume::ExciterChoice choice;
    choice.exciterMode = exciterMode_.load(std::memory_order_relaxed);
    choice.slotAKind = slotAKind_.load(std::memory_order_relaxed);
    choice.slotBKind = slotBKind_.load(std::memory_order_relaxed);
    choice.resonatorModel = static_cast<int>(GetParam(0)->Value()); // constrained: 0..11
    const mirelume::BlockBuffers buffers{exciterIn_.data(), effectLeft_.data(), effectRight_.data(),
                                         outLeft_.data(), outRight_.data()};
    inputStage_->process(engine_, connections, inputs, choice,
                         toParticlesSend_.load(std::memory_order_relaxed),
                         toResonatorSend_.load(std::memory_order_relaxed), rate, n, buffers);

    SendEngineMidiOut(n);

    analysisRing_.push(outLeft_.data(), outRight_.data(), n);
    recordingRing_.push(outLeft_.data(), outRight_.data(), n);
    writeOutputs(outputs, n, false);
}

void Mirelume::handleQueuedMidi(int n, std::uint64_t blockIndex) {
    const bool ccEnabled = midiCcEnabled_.load(std::memory_order_relaxed);
    while (!midiQueue_.Empty() && midiQueue_.Peek().mOffset <= n) {
        const iplug::IMidiMsg msg = midiQueue_.Peek();
        midiQueue_.Remove();
        const int status = msg.mStatus;
        const int kind = (status >= 0x80 && status <= 0xEF) ? status >> 4 : 0;
        bool ignored = true;
        if (kind == 9 && msg.mData2 > 0) {
            orve_note_on_host(engine_, static_cast<float>(msg.mData1), msg.mData2);
            ignored = false;
        } else if (kind == 9 || kind == 8) {
            orve_note_off_host(engine_, static_cast<float>(msg.mData1));
            ignored = false;
        } else if (kind == 11 && msg.mData1 == 123) {
            // All notes off is honoured on every channel, controllers switched on or not.
            orve_all_notes_off_host(engine_);
            ignored = false;
        } else if (kind == 11) {
            ignored = !ccEnabled;
            if (ccEnabled) orve_midi_cc_in(engine_, status & 15, msg.mData1, msg.mData2);
        }
        midiActivity_.capture(msg.mStatus, msg.mData1, msg.mData2, ignored, msg.mOffset, blockIndex);
    }
    // What stays belongs to later blocks.
    midiQueue_.Flush(n);
}

void Mirelume::applyHostTransport() {
    const iplug::ITimeInfo& t = GetTimeInfo();
    const bool hosted = isHostedFormat();
    if (hosted && std::isfinite(t.mTempo) && t.mTempo > 0.0)
        orve_set_tempo(engine_, static_cast<float>(t.mTempo));
    if (std::isfinite(t.mPPQPos) && t.mPPQPos >= 0.0) orve_auto_set_host_beat_position(engine_, t.mPPQPos);
    if (hosted) orve_auto_set_host_transport_running(engine_, t.mTransportIsRunning ? 1 : 0);
}

void Mirelume::writeOutputs(double** outputs, int n, bool silent) {
    if (!outputs) return;
    const int channels = std::min(NOutChannels(), 2);
    for (int c = 0; c < channels; ++c) {
        double* out = outputs[c];
        // A host may leave an output channel unconnected.
        if (!out) continue;
        if (silent) {
            std::fill(out, out + n, 0.0);
            continue;
        }
        const float* src = c == 0 ? outLeft_.data() : outRight_.data();
        for (int i = 0; i < n; ++i) out[i] = static_cast<double>(src[i]);
    }
}

// ----- MPE output -----

void Mirelume::SendMpeMessages(const qvmpe::Message* messages, int count, int offset) {
    for (int i = 0; i < count; ++i)
        SendMidiMsg(iplug::IMidiMsg(offset, messages[i].status, messages[i].data1, messages[i].data2));
}

void Mirelume::SendEngineMidiOut(int nFrames) {
    const bool enabled = GetConfig().plugDoesMidiOut;
    if (mpeResetRequest_.exchange(false)) {
        const int released = mpe_.releaseAll(mpeScratch_.data());
        if (enabled && released > 0) SendMpeMessages(mpeScratch_.data(), released, 0);
        mpeConfigSent_ = false;
    }
    if (enabled && !mpeConfigSent_) {
        // Sent whole or not at all: if the output refuses the first message, try next block.
        const auto& config = qvmpe::zoneConfiguration();
        if (SendMidiMsg(iplug::IMidiMsg(0, config[0].status, config[0].data1, config[0].data2))) {
            SendMpeMessages(config.data() + 1, static_cast<int>(config.size()) - 1, 0);
            mpeConfigSent_ = true;
        }
    }
    // A dropped engine event may have been a note-off: start from silence.
    const std::uint32_t drops = orve_midi_out_dropped(engine_);
    if (drops != lastEngineDrops_) {
        lastEngineDrops_ = drops;
        const int released = mpe_.releaseAll(mpeScratch_.data());
        if (enabled && released > 0) SendMpeMessages(mpeScratch_.data(), released, 0);
    }
    const int count = orve_drain_midi_out(engine_, midiOutEvents_.data(), kMidiOutEventCapacity);
    EncodeAndSendEngineEvents(midiOutEvents_.data(), count, nFrames);
}

void Mirelume::EncodeAndSendEngineEvents(const CMidiOutEvent* events, int count, int nFrames) {
    if (!events) return;
    const bool enabled = GetConfig().plugDoesMidiOut;
    const int lastFrame = std::max(nFrames, 1) - 1;
    for (int i = 0; i < count; ++i) {
        qvmpe::Message messages[qvmpe::kMaxMessagesPerEvent];
        const int k = mpe_.encode(events[i], messages);
        const int offset = std::min(static_cast<int>(events[i].frame_offset), lastFrame);
        if (enabled && k > 0) SendMpeMessages(messages, k, offset);
    }
}
