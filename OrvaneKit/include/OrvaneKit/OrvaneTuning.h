#pragma once
// The editor's object for one tuning of the engine's tuning interface: equal temperaments, Scala
// text, key and reference, MTS-ESP; answers degrees as fractional MIDI notes (69 = A 440 Hz) and
// turns them into the note tables and the pitch ladder the engine takes. Main thread only.
#include "OrvaneKit/GlissScale.h"
#include "OrvaneKit/OrvaneEngine.h"

#include <orvt_tuning.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace OrvaneKit {

class OrvaneTuning final {
public:
    static constexpr std::int64_t maxDegreeCount = 63; // the engine's tables hold 64 notes
    static constexpr std::int64_t maxLadderEntries = 64;

    // A degree count outside 1..63 is limited to it. When `pushesConsecutiveTables`, every change
    // sends degrees 0..degreeCount to the engine's auto-player. No tuning memory ends the program.
    OrvaneTuning(std::shared_ptr<OrvaneEngine> engine, std::int64_t degreeCount,
                 bool pushesConsecutiveTables);
    ~OrvaneTuning();
    OrvaneTuning(const OrvaneTuning&) = delete;
    OrvaneTuning& operator=(const OrvaneTuning&) = delete;

    void selectEqualTemperament(std::int64_t n);
    // Text the tuning refuses leaves the scale, and so the degrees per period, as they were.
    void loadScala(std::string_view text);
    void setKey(std::int64_t rootMidi, double referenceHz);
    void setDegreeCount(std::int64_t n);
    void connectMTS();
    void disconnectMTS();
    void refresh() { push(); }

    // The notes of `scale` over `spanOctaves` periods from the key (12 degrees per period), or
    // degrees 0..min(span × degreesPerPeriod, 63) otherwise. The base note does not enter: the key does.
    std::vector<float> noteTable(std::int64_t baseNote, GlissScale scale, std::int64_t spanOctaves) const;
    // Offsets in semitones from the key of the degrees within ±span periods, nearest 64, ascending.
    std::vector<float> degreeLadder(std::int64_t spanOctaves) const;
    float fractionalMidi(std::int64_t degree) const;

    const std::vector<float>& lastPushedTable() const { return lastPushed_; }
    std::int64_t degreeCount() const { return degreeCount_; }
    std::int64_t degreesPerPeriod() const { return degreesPerPeriod_; }
    bool pushesConsecutiveTables() const { return pushesConsecutiveTables_; }

    // The degree count a Scala text's count line states (the importer recognises files by it).
    static std::optional<std::int64_t> sclDegreeCount(std::string_view text);
    // Scala file bytes as UTF-8 text: as they are when valid UTF-8, else read as Latin-1.
    static std::optional<std::string> sclText(std::span<const std::uint8_t> data);

private:
    void push();

    std::shared_ptr<OrvaneEngine> engine_;
    OrvtTuning* handle_ = nullptr;
    std::int64_t degreeCount_ = 1;
    std::int64_t degreesPerPeriod_ = 12;
    std::vector<float> lastPushed_;
    bool pushesConsecutiveTables_ = false;
};

} // namespace OrvaneKit
