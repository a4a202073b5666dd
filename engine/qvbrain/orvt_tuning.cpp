// The flat tuning interface: null-safe forwarding to RzTuning, with every exception (only ever
// an allocation failure) stopped here.
#include "include/orvt_tuning.h"

#include "RzTuning.h"

#include <new>

// The handle holds the tuning by value, so deleting the handle also ends the tuning.
struct OrvtTuning {
    rz::tuning::RzTuning tuning;
};

namespace {

int scalaResultCode(rz::tuning::RzScalaError error) {
    switch (error) {
        case rz::tuning::RzScalaError::None:
            return ORVT_SCALA_LOADED;
        case rz::tuning::RzScalaError::BadCount:
            return ORVT_SCALA_BAD_COUNT;
        case rz::tuning::RzScalaError::BadPitch:
            return ORVT_SCALA_BAD_PITCH;
        case rz::tuning::RzScalaError::MissingPitches:
            return ORVT_SCALA_MISSING_PITCHES;
    }
    // Only a value outside the enumerators gets here. Without a default case, a compiler can warn
    // when a new enumerator is not handled.
    return ORVT_SCALA_NO_TUNING;
}

} // namespace

extern "C" {

OrvtTuning* orvt_tuning_create(void) noexcept {
    try {
        // The RzTuning constructor also allocates its first table, so the catch covers that
        // failure as well as the handle's own.
        return new OrvtTuning();
    } catch (...) {
        return nullptr;
    }
}

void orvt_tuning_destroy(OrvtTuning* tuning) noexcept { delete tuning; }

void orvt_tuning_set_equal_temperament(OrvtTuning* tuning, int n) noexcept {
    if (!tuning) return;
    try {
        tuning->tuning.setEqualTemperament(n);
    } catch (...) {
    }
}

int orvt_tuning_load_scala(OrvtTuning* tuning, const char* text) noexcept {
    if (!tuning) return ORVT_SCALA_NO_TUNING;
    try {
        // Only the error code crosses to C; the parsed scale and the line at fault are dropped.
        return scalaResultCode(tuning->tuning.loadScala(text ? text : "").error);
    } catch (...) {
        return ORVT_SCALA_NO_TUNING;
    }
}

void orvt_tuning_set_key(OrvtTuning* tuning, int note, double hz) noexcept {
    if (!tuning) return;
    try {
        tuning->tuning.setKey(note, hz);
    } catch (...) {
    }
}

void orvt_tuning_connect_mts(OrvtTuning* tuning) noexcept {
    if (!tuning) return;
    try {
        tuning->tuning.connectMts();
    } catch (...) {
    }
}

void orvt_tuning_disconnect_mts(OrvtTuning* tuning) noexcept {
    if (tuning) tuning->tuning.disconnectMts();
}

// A fresh handle already reads 1, because the constructor publishes a table.
int orvt_tuning_revision(const OrvtTuning* tuning) noexcept { return tuning ? tuning->tuning.revision() : 0; }

int orvt_tuning_degree_count(const OrvtTuning* tuning) noexcept {
    // Reads the current settings, not a published table, so it belongs on the thread that changes
    // the tuning.
    return tuning ? tuning->tuning.scale().noteCount : 0;
}

float orvt_tuning_fractional_midi_for_degree(const OrvtTuning* tuning, int k) noexcept {
    // With the default tuning and no master, k = 12 is note 81 at 880 Hz and gives 81.
    return tuning ? tuning->tuning.fractionalMidiForDegree(k) : 60.0f;
}

} // extern "C"
