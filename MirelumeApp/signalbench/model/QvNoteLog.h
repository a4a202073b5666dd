#pragma once
// The bench's piano roll: note spans opened and closed from the engine's voice snapshots, and the
// rule that says where a note came from. A span starts `unknown`; a MIDI note-on of the same note
// drained within 50 ms of the strike claims it (`midi`, with its velocity); a span nobody claimed
// within 50 ms was played by the auto-player. Fixed capacities, allocated once; main thread only.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace MirelumeApp {

// One resonator voice slot as read in one tick.
struct QvVoiceSample {
    int slot = 0;
    // Changes with every new strike of the slot.
    std::uint32_t generation = 0;
    // MIDI note 0 to 127, -1 when the slot has no note.
    int note = -1;
    bool gated = false;
};

enum class QvNoteSource { unknown, midi, autoPlayer };

struct QvNoteSpan {
    int note = 0;
    double t0 = 0.0;
    // Absent while the note sounds.
    std::optional<double> t1;
    // 0 until a MIDI note-on claims the span.
    int velocity = 0;
    QvNoteSource source = QvNoteSource::unknown;
};

class QvNoteLog {
public:
    static constexpr int kCapacity = 256;
    static constexpr int kSlots = 4;
    // A span older than this that nobody claimed came from the auto-player.
    static constexpr double kAttributionWindow = 0.05;
    // Closed spans are kept this long after they end.
    static constexpr double kKeepSeconds = 11.0;

    std::array<QvNoteSpan, kCapacity> buffer{};
    int count = 0;
    std::array<std::uint32_t, kSlots> lastGeneration{};
    std::array<bool, kSlots> hasGeneration{};
    std::array<int, kSlots> openIndex{-1, -1, -1, -1};

    // One tick's voice samples at time `now`: strikes open spans, releases close them, unclaimed
    // spans older than 50 ms turn to the auto-player, old closed spans go.
    void observe(std::span<const QvVoiceSample> voices, double now);
    // Keeps open spans and those that ended at most 11 s before `now`, in order.
    void prune(double now);
    // Drops the `k` oldest spans.
    void removeFront(int k);

private:
    void closeOpen(int slot, double now);
};

// MIDI note-ons waiting to claim a span: the 16 newest, oldest first from `start`.
class QvPendingNoteOns {
public:
    static constexpr int kCapacity = 16;

    struct Entry {
        int note = 0;
        int velocity = 0;
        double t = 0.0;
    };

    std::array<Entry, kCapacity> buffer{};
    int start = 0;
    int count = 0;

    // A full queue loses its oldest entry.
    void push(int note, int velocity, double t);
    void clear() {
        start = 0;
        count = 0;
    }
    // Each waiting note-on claims the nearest unclaimed span of its note within 50 ms (the
    // earlier one on a tie); the rest wait, until they are more than 50 ms old.
    void attribute(QvNoteLog& notes, double now);
};

} // namespace MirelumeApp
