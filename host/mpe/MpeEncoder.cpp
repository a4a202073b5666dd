/*
 * Turns engine note events into MIDI messages in which each sounding note has a channel to itself,
 * so its fractional pitch can travel as that channel's bend. encode looks up or claims a channel
 * by note id, and the slot's stored pitch then fixes the note number for later bends and for the
 * note-off. Slot index equals the low four bits of the status byte; index 0 is the master channel,
 * so 0 can also mean "not found".
 */
#include "mpe/MpeEncoder.h"

#include <algorithm>
#include <cmath>

namespace qvmpe {

const std::array<Message, kZoneConfigMessageCount>& zoneConfiguration() {
    static const std::array<Message, kZoneConfigMessageCount> messages = [] {
        std::array<Message, kZoneConfigMessageCount> m{};
        std::size_t i = 0;
        auto put = [&](std::uint8_t status, std::uint8_t cc, std::uint8_t value) {
            m[i++] = {status, cc, value};
        };
        // RPN 6 on the master channel: the lower zone with 15 member channels.
        put(0xB0, 0x65, 0x00);
        put(0xB0, 0x64, 0x06);
        put(0xB0, 0x06, 0x0F);
        put(0xB0, 0x26, 0x00);
        // Deselects the parameter, so that a later data entry on this channel cannot alter the
        // zone.
        put(0xB0, 0x65, 0x7F);
        put(0xB0, 0x64, 0x7F);
        // RPN 0 on every member channel: pitch-bend sensitivity 48 semitones, 0 cents.
        for (std::uint8_t status = 0xB1; status <= 0xBF; ++status) {
            put(status, 0x65, 0x00);
            put(status, 0x64, 0x00);
            put(status, 0x06, 0x30);
            put(status, 0x26, 0x00);
            put(status, 0x65, 0x7F);
            put(status, 0x64, 0x7F);
        }
        // Six messages for the master plus 15 times 6 for the members fill all 96 entries exactly.
        return m;
    }();
    return messages;
}

std::uint8_t noteNumber(double note) noexcept {
    if (!std::isfinite(note)) return 0;
    return static_cast<std::uint8_t>(std::clamp(std::round(note), 0.0, 127.0));
}

// Centre is 8192. Note 60.25 over base 60 gives 0.25 / 48 * 8192 + 8192 = 8234.67, rounded to 8235
// and sent as 43 (low seven bits) and 64. A full +48 semitones would be 16384 and is clamped to
// 16383.
Message bendMessage(int channel, double note, int base, double offset) noexcept {
    double bend = std::round((offset + note - base) / kBendRangeSemitones * 8192.0 + 8192.0);
    // Must come before the clamp, which lets NaN through to an undefined int conversion.
    if (!std::isfinite(bend)) bend = 8192.0;
    const int value = static_cast<int>(std::clamp(bend, 0.0, 16383.0));
    return {static_cast<std::uint8_t>(0xE0 | (channel & 15)), static_cast<std::uint8_t>(value & 0x7F),
            static_cast<std::uint8_t>((value >> 7) & 0x7F)};
}

int Encoder::findActive(std::uint32_t noteId) const noexcept {
    for (int c = 1; c <= kMemberChannels; ++c)
        if (slots_[static_cast<std::size_t>(c)].active &&
            slots_[static_cast<std::size_t>(c)].noteId == noteId)
            return c;
    return 0;
}

int Encoder::activeCount() const noexcept {
    int n = 0;
    for (int c = 1; c <= kMemberChannels; ++c) n += slots_[static_cast<std::size_t>(c)].active ? 1 : 0;
    return n;
}

int Encoder::claim(std::uint32_t noteId, float pitch, Message* out, int& count) noexcept {
    if (const int c = findActive(noteId)) {
        slots_[static_cast<std::size_t>(c)].pitch = pitch;
        return c;
    }
    int active = 0;
    int oldest = 0;
    for (int c = 1; c <= kMemberChannels; ++c) {
        const Slot& s = slots_[static_cast<std::size_t>(c)];
        if (!s.active) continue;
        ++active;
        if (oldest == 0 || s.stamp < slots_[static_cast<std::size_t>(oldest)].stamp) oldest = c;
    }
    // With all members busy the lowest stamp, the longest-held note, gives way, so the search
    // below always finds a free channel.
    if (active == kMemberChannels) {
        Slot& s = slots_[static_cast<std::size_t>(oldest)];
        out[0] = {static_cast<std::uint8_t>(0x80 | oldest), noteNumber(s.pitch), 0};
        count = 1;
        s.active = false;
    }
    // The search starts after the last claimed channel, not at 1, so a channel just released rests
    // as long as possible while its tail fades.
    int c = nextChannel_;
    for (int step = 0; step < kMemberChannels && slots_[static_cast<std::size_t>(c)].active; ++step)
        c = c == kMemberChannels ? 1 : c + 1;
    nextChannel_ = c == kMemberChannels ? 1 : c + 1;
    Slot& s = slots_[static_cast<std::size_t>(c)];
    s.active = true;
    s.noteId = noteId;
    s.stamp = ++claimCounter_;
    s.pitch = pitch;
    return c;
}

int Encoder::encode(const CMidiOutEvent& event, Message* out, double pitchOffset) noexcept {
    // A retune may carry whatever pitch the editor passed, NaN included; such an event has no
    // meaning on the wire and must not reach the bend's rounding.
    if (!std::isfinite(event.note)) return 0;
    switch (event.kind) {
        case 0: {
            int extra = 0;
            const int c = claim(event.note_id, event.note, out, extra);
            const std::uint8_t base = noteNumber(event.note);
            // The bend goes before the note-on so the note starts in tune.
            out[extra] = bendMessage(c, event.note, base, pitchOffset);
            // Velocity 0 in a note-on means note-off in MIDI, hence the minimum of 1.
            const int velocity = std::clamp<int>(event.velocity, 1, 127);
            out[extra + 1] = {static_cast<std::uint8_t>(0x90 | c), base, static_cast<std::uint8_t>(velocity)};
            return extra + 2;
        }
        case 1: {
            const int c = findActive(event.note_id);
            if (c == 0) return 0;
            Slot& s = slots_[static_cast<std::size_t>(c)];
            out[0] = {static_cast<std::uint8_t>(0x80 | c), noteNumber(s.pitch), 0};
            s.active = false;
            return 1;
        }
        default: {
            const int c = findActive(event.note_id);
            if (c == 0) return 0;
            // The base stays the number sent at note-on: a note begun at 60 and retuned to 62.5
            // bends by 2.5 semitones, and its note-off still names 60.
            out[0] = bendMessage(c, event.note, noteNumber(slots_[static_cast<std::size_t>(c)].pitch),
                                 pitchOffset);
            return 1;
        }
    }
}

int Encoder::releaseAll(Message* out) noexcept {
    int n = 0;
    for (int c = 1; c <= kMemberChannels; ++c) {
        Slot& s = slots_[static_cast<std::size_t>(c)];
        if (!s.active) continue;
        out[n++] = {static_cast<std::uint8_t>(0x80 | c), noteNumber(s.pitch), 0};
        s.active = false;
    }
    return n;
}

} // namespace qvmpe
