/*
 * Formats MIDI messages as fixed-column text and keeps the newest in a ring buffer. text() builds
 * a line with the padding helpers, append() stores it at the head, and newest() walks back from
 * there. append() leaves latestLine as it was, so refreshLatestLine() has to follow before the
 * summary shows the new entry. revision grows on every append() and clear(), so a reader can
 * compare it to notice a change.
 */
#include "signalbench/model/QvMidiLog.h"

#include <algorithm>
#include <utility>

namespace MirelumeApp {

namespace {

// Room for the longest summary line, so that refreshing it never reallocates.
constexpr std::size_t kLatestLineRoom = 64;

// Pads after the piece; one wider than the column is written whole, not cut.
void padRight(std::string& out, const std::string& piece, std::size_t width) {
    out += piece;
    for (std::size_t n = utf8Length(piece); n < width; ++n) out += ' ';
}

void padLeft(std::string& out, const std::string& piece, std::size_t width) {
    for (std::size_t n = utf8Length(piece); n < width; ++n) out += ' ';
    out += piece;
}

std::string hexUpper(unsigned value) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    do {
        // Digits come out lowest first, so each goes in at the front; the do loop still writes "0"
        // for zero.
        out.insert(out.begin(), digits[value % 16]);
        value /= 16;
    } while (value != 0);
    return out;
}

} // namespace

const std::array<const char*, 12> QvMidiLog::pitchNames{"C",  "C#", "D",  "D#", "E",  "F",
                                                        "F#", "G",  "G#", "A",  "A#", "B"};

std::size_t utf8Length(const std::string& text) {
    std::size_t n = 0;
    // Skips continuation bytes (binary 10xxxxxx), so the three bytes of U+2212 count as one
    // column.
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

QvMidiLog::QvMidiLog() { latestLine.reserve(kLatestLineRoom); }

void QvMidiLog::append(double t, std::string text, bool ignored) {
    head = (head + 1) % kCapacity;
    QvMidiLogEntry& entry = buffer[static_cast<std::size_t>(head)];
    entry.t = t;
    entry.text = std::move(text);
    entry.ignored = ignored;
    count = std::min(count + 1, kCapacity);
    ++revision;
}

void QvMidiLog::clear() {
    // The entries keep their old contents; count alone decides which of them are valid.
    count = 0;
    latestLine.clear();
    ++revision;
}

const QvMidiLogEntry& QvMidiLog::newest(int k) const {
    // The second modulo brings a negative index back into the ring: head 2 and k 5 give -3, then
    // 37.
    return buffer[static_cast<std::size_t>(((head - k) % kCapacity + kCapacity) % kCapacity)];
}

void QvMidiLog::refreshLatestLine() {
    latestLine.clear();
    if (count <= 0) return;
    const QvMidiLogEntry& entry = newest();
    latestLine += "midi";
    // The text's words, each after one blank: the columns' padding is not wanted in one line.
    const std::string& s = entry.text;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ') ++i;
        if (i == s.size()) break;
        // For the last word find() returns npos, which min() turns into the end of the text.
        const std::size_t end = std::min(s.find(' ', i), s.size());
        latestLine += ' ';
        latestLine.append(s, i, end - i);
        i = end;
    }
    if (entry.ignored) latestLine += " (ign)";
}

std::string QvMidiLog::noteName(int note) {
    if (note < 0 || note >= 128) return "?";
    // Octaves start at -1: note 60 gives 60 % 12 = 0 and 60 / 12 - 1 = 4, so "C4".
    return std::string(pitchNames[static_cast<std::size_t>(note % 12)]) + std::to_string(note / 12 - 1);
}

std::string QvMidiLog::text(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    const int v = data2 & 0x7F;
    const int d = data1 & 0x7F;
    const int kind = status & 0xF0;
    std::string out;
    out.reserve(32);
    // Velocity 0 has to fail this test so that such a note-on reaches the note-off case below.
    if (kind == 0x90 && v != 0) {
        out += "NOTE ON  ";
        padRight(out, noteName(d), 4);
        out += 'v';
        padLeft(out, std::to_string(v), 3);
    } else if ((status >> 5) == 4) {
        // 0x80 to 0x9F: a note-off, or a note-on with velocity 0.
        out += "NOTE OFF ";
        padRight(out, noteName(d), 4);
        out += "    ";
    } else if (kind == 0xA0) {
        out += "PAT ";
        padRight(out, noteName(d), 4);
        padLeft(out, std::to_string(v), 4);
    } else if (kind == 0xB0) {
        out += "CC ";
        padRight(out, std::to_string(d), 3);
        padLeft(out, std::to_string(v), 6);
    } else if (kind == 0xC0) {
        out += "PROG";
        padLeft(out, std::to_string(d), 6);
    } else if (kind == 0xD0) {
        out += "AT";
        padLeft(out, std::to_string(d), 8);
    } else if (kind == 0xE0) {
        // data2 holds the upper seven bits: 64 and 0 give 8192, written as 0, while 63 and 127
        // give 8191, written as minus 1. Bit 0x40 of data2 is set exactly from 8192 up.
        const int raw = v * 128 + d;
        // From the centre (8192) up the bend is written plainly; below it with U+2212.
        const std::string bend =
            (v & 0x40) != 0 ? std::to_string(raw - 8192) : "\u2212" + std::to_string(8192 - raw);
        out += "PBEND";
        padLeft(out, bend, 7);
    } else {
        // Returns early because the low four bits of a system status are not a channel.
        return "SYS " + hexUpper(status);
    }
    out += " ch";
    out += std::to_string((status & 0x0F) + 1);
    return out;
}

} // namespace MirelumeApp
