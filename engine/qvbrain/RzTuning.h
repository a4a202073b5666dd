#pragma once
// A tuning: maps the 128 MIDI notes to frequencies from a scale, a key and a reference, or
// defers to a running MTS-ESP master. Settings change on one thread at a time; each change
// publishes a complete new table that readers on any thread take as a whole, then bumps the
// revision, so a reader that sees a new revision finds the new table.
#include "RzMTSClient.h"
#include "RzScalaFile.h"
#include "RzTuningTable.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

namespace rz::tuning {

class RzTuning {
public:
    // 12-tone equal temperament, A = note 69 at 440 Hz as reference and key; published once.
    RzTuning();

    void setEqualTemperament(int n);
    // Replaces the scale only when the text parses; reference and key are kept either way.
    RzScalaParse loadScala(std::string_view text);
    // The note becomes key and reference (published), then hz the reference frequency
    // (published again). A non-finite or non-positive hz keeps the previous frequency.
    void setKey(int note, double hz);

    bool connectMts() { return mts_.connect(); }
    void disconnectMts() { mts_.disconnect(); }
    bool mtsConnected() const { return mts_.connected(); }

    void rebuildAndPublish();

    // The master's frequency while one runs and answers with a usable (finite, positive) value;
    // otherwise the table's, the note clamped to 0..127. MTS-ESP queries belong to the thread
    // that connects; the table path is safe from any thread.
    double frequencyForNote(int note) const;
    // Fractional MIDI note (69 = 440 Hz) of degree k above the key.
    float fractionalMidiForDegree(int k) const;

    int revision() const { return revision_.load(std::memory_order_acquire); }
    std::shared_ptr<const RzTuningTable> table() const;
    const RzScalaFile& scale() const { return scale_; }
    int referenceNote() const { return referenceNote_; }
    double referenceHz() const { return referenceHz_; }
    int rootNote() const { return rootNote_; }

private:
    RzScalaFile scale_;
    int32_t referenceNote_ = 69;
    double referenceHz_ = 440.0;
    RzMTSClient mts_;
    // Swapped whole under a lock held only for the pointer copy. (std::atomic<std::shared_ptr>
    // would do, but libstdc++ 12 releases its internal lock with relaxed ordering after a load,
    // which lets a reader's pointer read race with the next store.)
    mutable std::mutex tableMutex_;
    std::shared_ptr<const RzTuningTable> table_;
    std::atomic<int32_t> revision_{0};
    int32_t rootNote_ = 69;
};

} // namespace rz::tuning
