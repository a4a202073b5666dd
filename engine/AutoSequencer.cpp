/*
 * Chooses the steps of a generative sequencer: whether each sounds, which note table entry it
 * takes and how loud it is. tickGenerator hands a step to a looping random register, a random walk
 * or an arpeggio, with m as the highest table index, and pollUpcomingStep can announce a register
 * step before it is due. Note tables arrive through a lock-free triple buffer, and packed atomic
 * words publish the register and walk state. A pending reseed restarts the random stream and the
 * positions.
 */
#include "AutoSequencer.h"

#include "dspkit/Math.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace Orvane {

AutoSequencer::AutoSequencer() noexcept : lastHostBeat(std::nan("")) {
    // Only the first seed is non-deterministic; a reseed makes a run repeatable.
    uint64_t seed = 0x853C49E6748FEA9Bull;
    // random_device may throw, and an exception leaving this noexcept constructor would end the
    // program.
    try {
        std::random_device device;
        seed = (static_cast<uint64_t>(device()) << 32) | device();
    } catch (...) {
        // No entropy source: keep the fixed seed.
    }
    rngState = seed;
}

// Writer side of the triple buffer: it fills the slot it owns, then swaps it for the middle one,
// so a table being read is not overwritten. backTable is not guarded, so calls must not overlap.
// Notes beyond kMaxTable are dropped.
void AutoSequencer::SetNoteTable(const float* notes, int count) noexcept {
    if (!notes || count <= 0) return; // an empty table would leave nothing to play
    const int n = std::clamp(count, 1, kMaxTable);
    NoteTable& table = noteTables[backTable];
    std::copy_n(notes, n, table.notes);
    table.count = n;
    // The swap must follow the copy, because its release makes the notes and count visible to the
    // reader. The mask strips the fresh flag from the returned slot number.
    backTable = middleTable.exchange(backTable | kFreshTable, std::memory_order_acq_rel) & 3;
}

// The slot given back carries no fresh flag, so until the next SetNoteTable the reader keeps its
// current table. The relaxed test suffices because the exchange does the acquire.
void AutoSequencer::takeNoteTable() noexcept {
    if ((middleTable.load(std::memory_order_relaxed) & kFreshTable) == 0) return;
    frontTable = middleTable.exchange(frontTable, std::memory_order_acq_rel) & 3;
}

uint64_t AutoSequencer::nextRandom() noexcept {
    rngState += 0x9E3779B97F4A7C15ull;
    uint64_t z = rngState;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z;
}

// A jitter of 10 draws from 21 values and shifts them to -10..10; zero jitter uses up no random
// number. The floor of 1 avoids velocity 0, which MIDI treats as note off.
int AutoSequencer::drawVelocity() noexcept {
    int v = baseVelocity;
    const int j = velocityJitter;
    if (j > 0) v += static_cast<int>(drawBelow(static_cast<uint32_t>(2 * j + 1))) - j;
    return std::clamp(v, 1, 127);
}

// Bit j is set when cell j is not a rest; the head starts at bit 16, ready is bit 20 and the
// length starts at bit 24. Head 3, ready and length 8 give 0x08130000 plus the cell bits.
void AutoSequencer::rebuildRegisterSnapshot() noexcept {
    uint32_t snapshot = 0;
    for (int j = 0; j < kCells; ++j)
        if (cells[j].rest == 0) snapshot |= 1u << j;
    snapshot |= (static_cast<uint32_t>(head) & 15u) << 16;
    if (registerReady) snapshot |= 1u << 20;
    snapshot |= (static_cast<uint32_t>(turingLength.load()) & 31u) << 24;
    registerSnapshot.store(snapshot, std::memory_order_release);
}

// The degree is in the low byte, the top index in the next, and bit 16 is always set, so a
// published value is never zero: degree 3 of eight notes gives 0x10703.
void AutoSequencer::rebuildDriftSnapshot() noexcept {
    const uint32_t degree = static_cast<uint32_t>(std::min(std::max(driftDegree, 0), 255));
    const uint32_t top = static_cast<uint32_t>(std::min(std::max(tableCount() - 1, 0), 255));
    driftSnapshot.store(degree | (top << 8) | (1u << 16), std::memory_order_release);
}

// Fills all the cells, not just the current length, so lengthening the loop later reaches cells
// already drawn.
void AutoSequencer::initRegister() noexcept {
    for (Cell& c : cells) {
        c.rest = restProb > drawUniform() ? 1 : 0;
        c.raw = drawByte();
        c.velocity = static_cast<uint8_t>(drawVelocity());
    }
    head = 0;
    registerReady = true;
    rebuildRegisterSnapshot();
    snapshotLength = turingLength;
}

AutoSequencer::Tick AutoSequencer::tickGenerator(int m) noexcept {
    // The top byte of the 32-bit product scatters neighbouring steps: step 1 gives 158, step 2
    // gives 60. tickTuring replaces this key with one from its cell.
    syllableKey = static_cast<uint8_t>((static_cast<uint32_t>(stepCounter.load()) * 2654435761u) >> 24);
    const int32_t currentMode = std::clamp(mode.load(), 0, 9);
    if (currentMode == 0) return tickTuring(m);
    Tick tick;
    if (currentMode <= 4)
        tick = tickArp(currentMode - 1, m);
    else if (currentMode == 5)
        tick = tickDrift(m);
    else
        tick = tickArp(currentMode - 2, m);
    const float p = probability;
    // The gate comes after the tick, so the pattern moves on through silent steps. Register mode
    // has returned already and uses only its rests.
    if (!(p >= 1.0f)) tick.sounds = std::max(p, 0.0f) > drawUniform();
    return tick;
}

AutoSequencer::Tick AutoSequencer::tickTuring(int m) noexcept {
    if (!registerReady) initRegister();
    const int32_t length = std::max(turingLength.load(), 1);
    head %= length;
    Cell& c = cells[head];
    // The step plays the cell as it was; a change made below is heard on the next pass. This keeps
    // the step in line with what pollUpcomingStep read from the cell.
    const Cell played = c;
    syllableKey = static_cast<uint8_t>((played.raw * 167) ^ (head * 59));
    // One draw serves both locks: with gateLock 0.95 and lock 0.9, a draw of 0.92 changes pitch
    // and velocity but keeps the rest flag.
    const float u = drawUniform();
    if (u > gateLock) c.rest = restProb > drawUniform() ? 1 : 0;
    if (u > lock) {
        c.raw = drawByte();
        c.velocity = static_cast<uint8_t>(drawVelocity());
    }
    head = (head + 1) % length;
    rebuildRegisterSnapshot();
    snapshotLength = turingLength;

    Tick tick;
    if (played.rest != 0) return tick;
    const float spanF = dspkit::RoundHalfAway(static_cast<float>(m + 1) * turingRange);
    const int span = std::max(static_cast<int>(spanF), 1);
    tick.sounds = true;
    // Scales the raw byte to 0..span-1: m = 7 and range 0.5 give span 4, and raw 200 gives 800 >>
    // 8 = 3.
    tick.index = std::clamp((span * played.raw) >> 8, 0, std::max(m, 0));
    tick.velocity = played.velocity;
    return tick;
}

AutoSequencer::Tick AutoSequencer::tickDrift(int m) noexcept {
    static constexpr int kSteps[8] = {-2, -1, -1, -1, 1, 1, 1, 2};
    const int step = kSteps[drawBelow(8)];
    int p = std::abs(driftDegree + step);
    // Reflects at the top as abs does at zero: with m = 7, degree 6 plus 2 becomes 6. The clamp
    // catches a degree left far outside by a smaller table.
    if (p > m) p = 2 * m - p;
    p = std::clamp(p, 0, std::max(m, 0));
    driftDegree = p;
    rebuildDriftSnapshot();
    return Tick{true, p, drawVelocity()};
}

AutoSequencer::Tick AutoSequencer::tickArp(int pattern, int m) noexcept {
    int list[kCells];
    int f = 0;
    const int o = std::max(octaves.load(), 1);
    const int e = std::max(m / o, 1);
    // With m = 14 and two octaves, e is 7 and the list becomes 0, 2, 4, 7, 9, 11, then 14 as the
    // closing entry. Small tables can repeat degrees.
    for (int k = 0; k < o; ++k)
        for (int offset : {0, 2, 4}) {
            const int degree = k * e + offset;
            if (degree <= m && f < kCells) list[f++] = degree;
        }
    if (o * e <= m && f < kCells) list[f++] = o * e;
    if (f == 0) list[f++] = 0;

    const int h = arpIndex;
    int entry = list[0];
    bool advance = true;
    switch (pattern) {
        case 0:
            entry = list[h % f];
            break;
        case 1:
            entry = list[f - 1 - h % f];
            break;
        // Up and down without repeating the ends: four entries go 0 1 2 3 2 1 0. The clamp covers
        // an index left over from a longer list.
        case 2:
            entry = list[std::clamp(h, 0, f - 1)];
            advance = false;
            if (f >= 2) {
                if (arpAscending && h < f - 1) {
                    arpIndex = h + 1;
                } else if (arpAscending) {
                    arpAscending = false;
                    arpIndex = h - 1;
                } else if (h > 0) {
                    arpIndex = h - 1;
                } else {
                    arpAscending = true;
                    arpIndex = h + 1;
                }
            }
            break;
        case 3: {
            const uint32_t pick = drawBelow(static_cast<uint32_t>(f)); // drawn even for one entry
            entry = f >= 2 ? list[pick] : list[0];
            advance = false;
            break;
        }
        // Alternates from both ends inward: five entries play as 0, 4, 1, 3, 2.
        case 4: {
            const int r = h % f;
            entry = (r % 2 == 0) ? list[r / 2] : list[f - 1 - r / 2];
            break;
        }
        // Works outward from the middle: five entries play as 2, 3, 1, 4, 0.
        case 5: {
            const int r = h % f, c = f / 2, t = (r + 1) / 2;
            if (r % 2 == 1)
                entry = list[std::min(c + t, f - 1)];
            else
                entry = t < c ? list[c - t] : list[0];
            break;
        }
        // Returns to the first entry between the others: four entries play as 0 1 0 2 0 3. That
        // cycle is 2 * g long, so it wraps its own index.
        case 6: {
            const int g = f >= 3 ? f - 1 : 1;
            entry = (h % 2 == 0 || f < 2) ? list[0] : list[1 + (h / 2) % g];
            arpIndex = (h + 1) % (2 * g);
            advance = false;
            break;
        }
        default: {
            // A new order is drawn at each pass or when the list size changes, so each entry plays
            // once per full pass.
            if (f != shuffleSize || h % f == 0) {
                shuffleSize = f;
                for (int j = 0; j < f; ++j) shuffleOrder[j] = j;
                for (int j = f; j >= 2; --j)
                    std::swap(shuffleOrder[j - 1], shuffleOrder[drawBelow(static_cast<uint32_t>(j))]);
            }
            entry = list[shuffleOrder[h % f]];
            break;
        }
    }
    if (advance) arpIndex = (h + 1) % f;
    return Tick{true, entry, drawVelocity()};
}

bool AutoSequencer::pollUpcomingStep(double sampleRate, int lookaheadSamples, float& note, uint8_t& key,
                                     int& samplesUntil, int& velocity) noexcept {
    if (runState.load(std::memory_order_acquire) != kRunning) {
        polled = false;
        return false;
    }
    if (polled || !registerReady || mode != 0) return false;
    const double sr = sampleRate > 0.0 ? sampleRate : 48000.0;
    const double stepSec = syncEnabled.load(std::memory_order_acquire)
                               ? 60.0 * static_cast<double>(divisionBeats) / static_cast<double>(tempoBpm)
                               : static_cast<double>(stepSeconds);
    const double remaining = std::max(stepSec * sr, 1.0) - stepAccumulator;
    if (remaining > lookaheadSamples) return false;
    // Set before the rest check, so a rest also uses up this step's announcement.
    polled = true;
    const int position = head % std::max(turingLength.load(), 1);
    const Cell& c = cells[position];
    if (c.rest != 0) return false;
    const int n = tableCount();
    if (n <= 0) return false;
    // Must match tickTuring, where m + 1 equals n here, or the announced note and key would differ
    // from the played ones.
    const int span =
        std::max(static_cast<int>(dspkit::RoundHalfAway(static_cast<float>(n) * turingRange)), 1);
    note = tableEntry(std::min((span * c.raw) >> 8, n - 1));
    key = static_cast<uint8_t>((c.raw * 167) ^ (position * 59));
    samplesUntil = std::max(static_cast<int>(std::floor(remaining)), 0);
    velocity = c.velocity;
    return true;
}

void AutoSequencer::applyReseedIfPending() noexcept {
    if (!reseedPending.exchange(false, std::memory_order_acq_rel)) return;
    rngState = reseedValue;
    // Only marks the register stale; the next tickTuring refills it from the new seed. Index 0
    // likewise forces a fresh shuffle.
    registerReady = false;
    arpIndex = 0;
    arpAscending = true;
    driftDegree = std::max((tableCount() - 1) / 2, 0);
    rebuildDriftSnapshot();
}

void AutoSequencer::refreshRegisterLength() noexcept {
    const int32_t length = turingLength;
    if (!registerReady || length == snapshotLength) return;
    // Folds the head into the new loop, such as 6 to 2 for length 4, and publishes it without
    // waiting for a tick.
    head %= std::max(length, 1);
    rebuildRegisterSnapshot();
    snapshotLength = length;
}

} // namespace Orvane
