#pragma once
// Flat C interface of a tuning: equal temperaments, Scala scale text, key and reference,
// MTS-ESP master and the fractional MIDI note of each degree.
//
// Every function accepts a null handle: setters then do nothing and getters return 0 (60 for
// the fractional note). Nothing ever throws out of these functions. Calls that change the tuning
// come from one thread at a time.
#ifdef __cplusplus
#define ORVT_NOEXCEPT noexcept
extern "C" {
#else
#define ORVT_NOEXCEPT
#endif

typedef struct OrvtTuning OrvtTuning;

// Results of orvt_tuning_load_scala. Anything but LOADED leaves the tuning as it was.
enum {
    ORVT_SCALA_LOADED = 1,
    ORVT_SCALA_NO_TUNING = 0,        // null handle, or no memory
    ORVT_SCALA_BAD_COUNT = -1,       // the note count is not a whole number from 0 up
    ORVT_SCALA_BAD_PITCH = -2,       // a pitch is neither cents nor a positive ratio, or not finite
    ORVT_SCALA_MISSING_PITCHES = -3, // fewer pitch lines than the note count
};

// 12-tone equal temperament, note 69 at 440 Hz as key and reference, revision 1.
// Null when there is no memory.
OrvtTuning* orvt_tuning_create(void) ORVT_NOEXCEPT;
// Deregisters from MTS-ESP if connected.
void orvt_tuning_destroy(OrvtTuning* tuning) ORVT_NOEXCEPT;

// n equal steps per octave; at most 128 steps are kept, and above that each note still moves
// by one step of n. n <= 0 puts every note at the reference frequency.
void orvt_tuning_set_equal_temperament(OrvtTuning* tuning, int n) ORVT_NOEXCEPT;
// Scala (.scl) text in UTF-8; null counts as "" (one degree, octave period). Key and reference
// are kept. Returns one of the ORVT_SCALA_* results.
int orvt_tuning_load_scala(OrvtTuning* tuning, const char* text) ORVT_NOEXCEPT;
// note becomes key and reference note, hz its frequency (ignored unless finite and positive).
// Advances the revision by 2.
void orvt_tuning_set_key(OrvtTuning* tuning, int note, double hz) ORVT_NOEXCEPT;

// Follows a running MTS-ESP master when its client library is installed.
void orvt_tuning_connect_mts(OrvtTuning* tuning) ORVT_NOEXCEPT;
void orvt_tuning_disconnect_mts(OrvtTuning* tuning) ORVT_NOEXCEPT;

// Counts the tables published so far.
int orvt_tuning_revision(const OrvtTuning* tuning) ORVT_NOEXCEPT;
// Degrees per period of the current scale (0 or less for an equal temperament of n <= 0).
int orvt_tuning_degree_count(const OrvtTuning* tuning) ORVT_NOEXCEPT;
// Fractional MIDI note (69 = 440 Hz) of degree k above the key.
float orvt_tuning_fractional_midi_for_degree(const OrvtTuning* tuning, int k) ORVT_NOEXCEPT;

#ifdef __cplusplus
}
#endif
