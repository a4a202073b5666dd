#pragma once
// MIDI messages as the framework hands them to a plug-in: a short channel or system message
// with its sample offset inside the block, and a system-exclusive message that borrows its bytes.

#include <cstdint>

namespace iplug {

struct IMidiMsg {
    enum class EKind : std::uint8_t {
        kNone = 0,
        kNoteOff = 8,
        kNoteOn = 9,
        kPolyAftertouch = 10,
        kControlChange = 11,
        kProgramChange = 12,
        kChannelAftertouch = 13,
        kPitchWheel = 14,
        kSystem = 15,
    };

    int mOffset = 0;
    std::uint8_t mStatus = 0;
    std::uint8_t mData1 = 0;
    std::uint8_t mData2 = 0;

    IMidiMsg() = default;
    IMidiMsg(int offset, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) noexcept
        : mOffset(offset), mStatus(status), mData1(data1), mData2(data2) {}

    // Kind of message by its status byte; kNone for a data byte in the status position.
    EKind Kind() const noexcept {
        if (mStatus < 0x80) return EKind::kNone;
        return static_cast<EKind>(mStatus >> 4);
    }
    // Channel 0..15 of a channel message; -1 for system messages and data bytes.
    int Channel() const noexcept { return (mStatus >= 0x80 && mStatus < 0xF0) ? (mStatus & 0x0F) : -1; }
    bool IsChannelMessage() const noexcept { return mStatus >= 0x80 && mStatus < 0xF0; }
    int NoteNumber() const noexcept { return mData1; }
    int Velocity() const noexcept { return mData2; }
    int ControlChangeIdx() const noexcept { return mData1; }
    int ControlChangeValue() const noexcept { return mData2; }

    static IMidiMsg NoteOn(int channel, int note, int velocity, int offset = 0) noexcept {
        return {offset, static_cast<std::uint8_t>(0x90 | (channel & 0x0F)),
                static_cast<std::uint8_t>(note & 0x7F), static_cast<std::uint8_t>(velocity & 0x7F)};
    }
    static IMidiMsg NoteOff(int channel, int note, int velocity = 0, int offset = 0) noexcept {
        return {offset, static_cast<std::uint8_t>(0x80 | (channel & 0x0F)),
                static_cast<std::uint8_t>(note & 0x7F), static_cast<std::uint8_t>(velocity & 0x7F)};
    }
    static IMidiMsg ControlChange(int channel, int controller, int value, int offset = 0) noexcept {
        return {offset, static_cast<std::uint8_t>(0xB0 | (channel & 0x0F)),
                static_cast<std::uint8_t>(controller & 0x7F), static_cast<std::uint8_t>(value & 0x7F)};
    }

    bool operator==(const IMidiMsg&) const = default;
};

// A system-exclusive message. The bytes belong to whoever delivers the message and are valid
// only for the duration of the call that receives it.
struct ISysEx {
    int mOffset = 0;
    const std::uint8_t* mData = nullptr;
    int mSize = 0;
};

} // namespace iplug
