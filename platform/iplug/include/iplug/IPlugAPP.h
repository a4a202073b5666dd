#pragma once
// The application wrapper: the plug-in base as the standalone host drives it. Device MIDI comes
// in on the MIDI library's thread through two lock-free rings, and the audio thread drains them
// into the plug-in before every block it processes (AppProcess).

#include <cstddef>
#include <cstdint>
#include <memory>

#include "iplug/IPluginBase.h"
#include "iplug/SpscRing.h"

namespace foundation {
class Timer;
}

namespace iplug {

// What the plug-in may ask of the standalone host that drives it.
class IPlugAPPHostInterface {
public:
    virtual ~IPlugAPPHostInterface() = default;
    virtual std::uint32_t GetOutputLatencyFrames() const = 0;
    virtual double GetOutputLatencySeconds() const = 0;
};

class IPlugAPP : public IPluginBase {
public:
    // Short messages between two blocks: 33 slots, 32 usable.
    static constexpr std::size_t kMidiRingSlots = 33;
    // System-exclusive messages between two blocks: 5 slots, 4 usable, of at most 512 bytes.
    static constexpr std::size_t kSysExRingSlots = 5;
    static constexpr int kMaxSysExBytes = 512;
    // OnIdle runs on the main queue at this interval while the instance lives.
    static constexpr double kIdleIntervalSeconds = 0.020;

    struct SysExRecord {
        std::int32_t offset = 0;
        std::int32_t size = 0;
        std::uint8_t data[kMaxSysExBytes] = {};
    };

    IPlugAPP(const InstanceInfo& info, const Config& config);
    ~IPlugAPP() override;

    // Audio thread. Hands every queued short message to ProcessMidiMsg (offset 0) and every
    // queued system-exclusive message to ProcessSysEx, then calls ProcessBlock. A null channel
    // list reaches ProcessBlock as a list of null pointers. Channel connections are the host's to
    // set (SetChannelConnections); every declared channel starts connected.
    void AppProcess(double** inputs, double** outputs, int nFrames);

    // MIDI thread (one producer). False when the message was dropped: ring full, or a
    // system-exclusive message empty or longer than 512 bytes.
    bool EnqueueMidiMsg(const IMidiMsg& msg) noexcept;
    bool EnqueueSysEx(const std::uint8_t* data, int size) noexcept;
    // A device message as the MIDI library delivers it: 1 to 3 bytes go to the short ring
    // (missing data bytes are 0), 4 to 512 to the system-exclusive ring; anything else is dropped.
    bool EnqueueDeviceMessage(const std::uint8_t* bytes, std::size_t size) noexcept;

    // Standalone host: latency queries are forwarded to it (0 without one).
    void SetAppHost(IPlugAPPHostInterface* host) noexcept { appHost_ = host; }
    IPlugAPPHostInterface* GetAppHost() const noexcept { return appHost_; }
    std::uint32_t GetOutputLatencyFrames() const;
    double GetOutputLatencySeconds() const;

    // Stops the idle timer. Products call it first in their destructor, so no OnIdle can reach
    // a half-destroyed object; the base destructor calls it too.
    void StopIdleTimer() noexcept;

    // Main thread. While the window that shows the instance is minimised or hidden nothing needs
    // the idle work promptly, so its timer stops and the process can sleep. Resuming runs one idle
    // pass at once (what arrived meanwhile, such as controller moves, reaches the parameters then)
    // and restarts the timer. Nothing happens after StopIdleTimer.
    void SetIdlePaused(bool paused);
    bool IdlePaused() const noexcept { return idlePaused_; }
    // Whether the idle timer is running.
    bool IdleRunning() const noexcept;

private:
    SpscRing<IMidiMsg, kMidiRingSlots> midiRing_;
    SpscRing<SysExRecord, kSysExRingSlots> sysexRing_;
    IPlugAPPHostInterface* appHost_ = nullptr;
    std::unique_ptr<foundation::Timer> idleTimer_;
    bool idlePaused_ = false;
    bool idleStopped_ = false;
    double* nullChannels_[kMaxChannels] = {};
};

// Defined by the product: makes one instance (taking FactoryMutex() while it allocates and
// constructs it).
IPlugAPP* MakePlug(const InstanceInfo& info);

} // namespace iplug
