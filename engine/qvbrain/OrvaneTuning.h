#pragma once
// Host-side wrapper of one tuning: owns its flat handle and derives from it the tuned note
// tables of the auto-player and the degree ladder the engine's transposition snaps to.
#include "GlissScale.h"
#include "include/orvt_tuning.h"

#include <cstdint>
#include <vector>

namespace qvbrain {

class OrvaneTuning {
public:
    OrvaneTuning();
    ~OrvaneTuning(); // deregisters from MTS-ESP
    OrvaneTuning(const OrvaneTuning&) = delete;
    OrvaneTuning& operator=(const OrvaneTuning&) = delete;

    void selectEqualTemperament(int n);
    // Returns an ORVT_SCALA_* result; on anything but ORVT_SCALA_LOADED nothing changes.
    int loadScala(const char* text);
    // The note count a Scala text declares, or -1 when it has none that reads as a whole
    // integer. Never fails, so it can vet a text before loading it.
    static int sclDegreeCount(const char* text);
    void setKey(int root, double hz);

    // Tuned fractional MIDI notes for the auto-player. In a 12-degree tuning: the named scale
    // over the octaves from the key, top note included. Otherwise the first degrees of the
    // tuning, at least 2 and at most 64. Degrees count from the tuning's key; root is unused.
    std::vector<float> noteTable(int root, GlissScale scale, int octaves) const;
    // Up to 64 ascending semitone offsets from the key: the degrees nearest the key within
    // the given octaves on either side.
    std::vector<float> degreeLadder(int octaves) const;
    float fractionalMidiForDegree(int k) const;

    void connectMTS();
    void disconnectMTS();

    // Degrees in one period of the current scale, 1..128.
    int degreesPerPeriod() const { return degreesPerPeriod_; }
    int revision() const;

private:
    void followScaleDegrees();

    OrvtTuning* handle_;
    int32_t degreesPerPeriod_ = 12;
};

} // namespace qvbrain
