#pragma once
// The kit's own MIDI input: opens a client "Mirelume" with the input port "Mirelume In" on a
// system MIDI service, connects every source and plays into one engine. Controllers go straight
// to the engine's controller input (made for the MIDI thread). Notes never touch a rendering
// engine from the MIDI thread: they wait in a ring that whoever renders empties with
// deliverPending() before each render. No deliverable starts one; callers that want the kit to
// take MIDI on its own do.
#include <midiservice/MidiInputService.h>

#include <foundation/PreferenceSuite.h>
#include <orvane.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace OrvaneKit {

class OrvaneMIDIInput final : private midiservice::MidiInputService::Receiver {
public:
    static constexpr std::string_view clientName = "Mirelume";
    static constexpr std::string_view portName = "Mirelume In";
    static constexpr std::size_t ringCapacity = 256;
    static constexpr std::size_t maxPacketBytes = 256;

    using TuningMap = std::function<float(int note)>;

    // The engine handle is not owned. Without preferences, the standard ones.
    OrvaneMIDIInput(::OrvaneEngine* handle, std::unique_ptr<midiservice::MidiInputService> backend,
                    std::shared_ptr<foundation::PreferenceSuite> preferences = nullptr);
    // Stops first, so no handler outlives the input.
    ~OrvaneMIDIInput();
    OrvaneMIDIInput(const OrvaneMIDIInput&) = delete;
    OrvaneMIDIInput& operator=(const OrvaneMIDIInput&) = delete;

    // Opens the port (once), restores the stored channel and overrides, installs applyMidiCc and
    // connects every source.
    void start();
    // Removes applyMidiCc, closes the port, silences every note; the tuning map stays.
    void stop();
    bool isStarted() const { return started_; }

    std::int64_t ccChannel() const;
    void setCcChannel(std::int64_t channel);

    // Main thread. The map is read for note numbers 0..255 when set and published to the MIDI
    // thread as a table.
    void setTuningMap(TuningMap map);
    const TuningMap& tuningMap() const { return tuningMap_; }

    // Rendering thread, before each render: plays the notes received since the last call.
    void deliverPending();
    // Note events lost because the ring was full.
    std::uint64_t droppedEvents() const { return dropped_.load(std::memory_order_relaxed); }

    // The engine's controller-apply callback: the value goes through the addressed parameter switch.
    static void applyMidiCc(void* context, int target, float value);

    // The packet handler (MIDI thread; allocates nothing, takes no lock). At most 256 bytes are read.
    void receivePacket(std::span<const std::uint8_t> bytes) override;

private:
    enum class EventKind : std::uint8_t { noteOn, noteOff, allNotesOff };
    struct Event {
        EventKind kind = EventKind::noteOn;
        std::int32_t velocity = 0;
        float pitch = 0.0f;
    };
    using NoteTable = std::array<float, 256>;

    void sourcesChanged() override;
    void push(Event e);
    void noteOff(std::uint8_t note);

    ::OrvaneEngine* handle_;
    std::unique_ptr<midiservice::MidiInputService> backend_;
    std::shared_ptr<foundation::PreferenceSuite> preferences_;
    bool started_ = false;
    std::atomic<bool> portOpen_{false}; // read by the service's notification thread

    TuningMap tuningMap_;
    std::atomic<const NoteTable*> table_{nullptr};
    // Every table published while the port is open stays alive until stop(): the MIDI thread may
    // still read an older one.
    std::vector<std::unique_ptr<NoteTable>> tables_;

    // Touched by the packet handler only (and by stop() once the port is gone).
    std::array<float, 256> activePitch_{};
    std::array<bool, 256> activeMapped_{};

    std::array<Event, ringCapacity> ring_{};
    std::atomic<std::size_t> ringHead_{0}; // next slot written (producer)
    std::atomic<std::size_t> ringTail_{0}; // next slot read (consumer)
    std::atomic<std::uint64_t> dropped_{0};
};

} // namespace OrvaneKit
