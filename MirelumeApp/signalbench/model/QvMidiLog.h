#pragma once
// The bench's MIDI-in log: the last 40 incoming messages as fixed-column texts with the tick time
// they were drained in, and a one-line summary of the newest. The texts are UTF-8; their columns
// count characters, not bytes (a pitch bend's minus sign is U+2212). Main thread only.
#include <array>
#include <cstdint>
#include <string>

namespace MirelumeApp {

struct QvMidiLogEntry {
    double t = 0.0;
    std::string text;
    bool ignored = false;
};

class QvMidiLog {
public:
    static constexpr int kCapacity = 40;
    static const std::array<const char*, 12> pitchNames;

    QvMidiLog();

    std::array<QvMidiLogEntry, kCapacity> buffer;
    // The newest entry; the first append lands at index 0.
    int head = kCapacity - 1;
    int count = 0;
    std::uint64_t revision = 0;
    // "midi " and the newest entry's words, "" while the log is empty.
    std::string latestLine;

    // The newest entry overwrites the oldest once the log is full.
    void append(double t, std::string text, bool ignored);
    // Empties the log (the head stays where it is).
    void clear();
    void refreshLatestLine();

    // The entry k places older than the newest (k = 0 is the newest); k < count.
    const QvMidiLogEntry& newest(int k = 0) const;

    // One message as its fixed-column text.
    static std::string text(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    // "C4" for 60, "C-1" for 0, "G9" for 127; "?" for a number that names no MIDI note.
    static std::string noteName(int note);
};

// Characters (code points) in a UTF-8 text.
std::size_t utf8Length(const std::string& text);

} // namespace MirelumeApp
