#pragma once
// Encodes the engine's own notes as MPE on the lower zone: master channel 1 (never used for
// notes) and fifteen member channels, one sounding note each, every note's fractional pitch
// carried by its channel's pitch bend with a range of 48 semitones.

#include <array>
#include <cstdint>

#include "orvane.h"

namespace qvmpe {

struct Message {
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
    bool operator==(const Message&) const = default;
};

inline constexpr int kMemberChannels = 15;
inline constexpr double kBendRangeSemitones = 48.0;
// Messages encode writes at most: a stolen channel's note-off, the bend and the note-on.
inline constexpr int kMaxMessagesPerEvent = 3;

// The zone configuration: the MPE configuration message on the master channel, then each member
// channel's pitch-bend sensitivity of 48 semitones, each followed by the null RPN.
inline constexpr int kZoneConfigMessageCount = 96;
const std::array<Message, kZoneConfigMessageCount>& zoneConfiguration();

// A note rounded to nearest (halves away from zero) and clamped to 0..127; non-finite gives 0.
std::uint8_t noteNumber(double note) noexcept;
// The pitch-bend message on channel c for fractional note f over base note b.
Message bendMessage(int channel, double note, int base, double offset = 0.0) noexcept;

class Encoder {
public:
    struct Slot {
        bool active = false;
        std::uint32_t noteId = 0;
        float pitch = 60.0f;
        std::uint64_t stamp = 0;
    };

    // The member channel (1..15) for the note id; may write a stolen channel's note-off to
    // out[0] and set count to 1.
    int claim(std::uint32_t noteId, float pitch, Message* out, int& count) noexcept;
    // Messages for one engine event (0 to 3). Events whose note is not finite send nothing.
    int encode(const CMidiOutEvent& event, Message* out, double pitchOffset = 0.0) noexcept;
    // Note-offs for every sounding member channel in channel order; returns how many were written
    // (at most 15) and marks the channels free.
    int releaseAll(Message* out) noexcept;

    const Slot& slot(int channel) const noexcept { return slots_[static_cast<std::size_t>(channel & 15)]; }
    int activeCount() const noexcept;

private:
    int findActive(std::uint32_t noteId) const noexcept;

    std::array<Slot, 16> slots_{};
    int nextChannel_ = 1;
    std::uint64_t claimCounter_ = 0;
};

} // namespace qvmpe
