/*
 * Runs a plug-in as a standalone application: a repeating main-queue timer drives OnIdle, and two
 * rings carry incoming MIDI and system-exclusive messages to the audio callback. The Enqueue
 * methods fill the rings and return false when a message cannot be taken; AppProcess empties both
 * before it renders the block. Once StopIdleTimer has run, later requests to pause or resume are
 * ignored.
 */
#include "iplug/IPlugAPP.h"

#include <algorithm>
#include <cstring>

#include "foundation/MainQueue.h"

namespace iplug {

IPlugAPP::IPlugAPP(const InstanceInfo& info, const Config& config)
    : IPluginBase(info, config), appHost_(info.appHost) {
    // The job runs on later turns of the main queue, never inside this constructor.
    idleTimer_ = std::make_unique<foundation::Timer>(
        foundation::MainQueue::main().startTimer(kIdleIntervalSeconds, [this] { OnIdle(); }));
}

IPlugAPP::~IPlugAPP() { StopIdleTimer(); }

// The timer's callback holds a bare `this`, so the destructor relies on this call to cancel it
// before the object goes.
void IPlugAPP::StopIdleTimer() noexcept {
    idleStopped_ = true;
    if (idleTimer_) idleTimer_->cancel();
}

// Resuming calls OnIdle at once instead of waiting out another interval, then replaces the
// cancelled timer with a new one. Asking for the current state again changes nothing.
void IPlugAPP::SetIdlePaused(bool paused) {
    if (idleStopped_ || paused == idlePaused_) return;
    idlePaused_ = paused;
    if (paused) {
        if (idleTimer_) idleTimer_->cancel();
        return;
    }
    OnIdle();
    idleTimer_ = std::make_unique<foundation::Timer>(
        foundation::MainQueue::main().startTimer(kIdleIntervalSeconds, [this] { OnIdle(); }));
}

bool IPlugAPP::IdleRunning() const noexcept { return idleTimer_ && idleTimer_->active(); }

void IPlugAPP::AppProcess(double** inputs, double** outputs, int nFrames) {
    if (!inputs) inputs = nullChannels_;
    if (!outputs) outputs = nullChannels_;

    while (const IMidiMsg* msg = midiRing_.Front()) {
        IMidiMsg m = *msg;
        midiRing_.Pop();
        // Whatever offset the message was queued with is dropped: it takes effect at the first
        // frame of this block.
        m.mOffset = 0;
        ProcessMidiMsg(m);
    }
    while (const SysExRecord* rec = sysexRing_.Front()) {
        // The record stays in its slot (the producer cannot reuse it) until ProcessSysEx returns.
        const ISysEx sysex{0, rec->data, rec->size};
        ProcessSysEx(sysex);
        sysexRing_.Pop();
    }
    ProcessBlock(inputs, outputs, std::max(0, nFrames));
}

bool IPlugAPP::EnqueueMidiMsg(const IMidiMsg& msg) noexcept { return midiRing_.Push(msg); }

bool IPlugAPP::EnqueueSysEx(const std::uint8_t* data, int size) noexcept {
    if (!data || size < 1 || size > kMaxSysExBytes) return false;
    SysExRecord* rec = sysexRing_.BeginPush();
    if (!rec) return false;
    rec->offset = 0;
    rec->size = size;
    std::memcpy(rec->data, data, static_cast<std::size_t>(size));
    // Clears the tail so that no bytes of an earlier, longer message stay in a reused slot.
    std::memset(rec->data + size, 0, static_cast<std::size_t>(kMaxSysExBytes - size));
    sysexRing_.CommitPush();
    return true;
}

// One to three bytes travel as a short message with absent data bytes set to 0, so C0 05 becomes
// (C0, 05, 00); longer ones go to the system-exclusive ring.
bool IPlugAPP::EnqueueDeviceMessage(const std::uint8_t* bytes, std::size_t size) noexcept {
    if (!bytes || size == 0) return false;
    if (size <= 3)
        return EnqueueMidiMsg(IMidiMsg(0, bytes[0], size > 1 ? bytes[1] : 0, size > 2 ? bytes[2] : 0));
    if (size > static_cast<std::size_t>(kMaxSysExBytes)) return false;
    return EnqueueSysEx(bytes, static_cast<int>(size));
}

std::uint32_t IPlugAPP::GetOutputLatencyFrames() const {
    return appHost_ ? appHost_->GetOutputLatencyFrames() : 0;
}

double IPlugAPP::GetOutputLatencySeconds() const {
    return appHost_ ? appHost_->GetOutputLatencySeconds() : 0.0;
}

} // namespace iplug
