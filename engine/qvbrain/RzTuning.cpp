#include "RzTuning.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rz::tuning {

RzTuning::RzTuning() : scale_(RzScalaFile::equalTemperament(12)) { rebuildAndPublish(); }

void RzTuning::rebuildAndPublish() {
    auto table = std::make_shared<const RzTuningTable>(makeTuningTable(scale_, referenceNote_, referenceHz_));
    {
        const std::lock_guard<std::mutex> lock(tableMutex_);
        table_.swap(table);
    } // the old table is released outside the lock
    revision_.fetch_add(1, std::memory_order_acq_rel);
}

std::shared_ptr<const RzTuningTable> RzTuning::table() const {
    const std::lock_guard<std::mutex> lock(tableMutex_);
    return table_;
}

void RzTuning::setEqualTemperament(int n) {
    scale_ = RzScalaFile::equalTemperament(n);
    rebuildAndPublish();
}

RzScalaParse RzTuning::loadScala(std::string_view text) {
    RzScalaParse parsed = RzScalaFile::parseScl(text);
    if (parsed.ok()) {
        scale_ = parsed.scale;
        rebuildAndPublish();
    }
    return parsed;
}

void RzTuning::setKey(int note, double hz) {
    rootNote_ = note;
    referenceNote_ = note;
    rebuildAndPublish();
    // A frequency of zero, below zero or not finite would poison every note of the table.
    if (std::isfinite(hz) && hz > 0.0) referenceHz_ = hz;
    rebuildAndPublish();
}

double RzTuning::frequencyForNote(int note) const {
    if (mts_.hasMaster()) {
        const double hz = mts_.noteToFrequency(note);
        if (std::isfinite(hz) && hz > 0.0) return hz;
    }
    const std::shared_ptr<const RzTuningTable> current = table();
    if (!current) return referenceHz_;
    return current->frequencyHz[static_cast<size_t>(std::clamp(note, 0, kMidiNoteCount - 1))];
}

float RzTuning::fractionalMidiForDegree(int k) const {
    // 64-bit so a far-off degree cannot overflow; notes outside the int range act as the end notes.
    const int64_t note = static_cast<int64_t>(rootNote_) + k;
    const int clampedNote = static_cast<int>(
        std::clamp<int64_t>(note, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    const double hz = frequencyForNote(clampedNote);
    if (!(hz > 0.0)) return static_cast<float>(note);
    return static_cast<float>(69.0 + 12.0 * std::log2(hz / 440.0));
}

} // namespace rz::tuning
