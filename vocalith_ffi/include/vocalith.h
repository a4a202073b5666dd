#pragma once
// Flat C interface of the sung-voice synthesiser. One handle is one complete,
// independent singing voice. Create and destroy off the audio thread; every other
// call is real-time safe. Every function accepts a null handle and then does nothing
// (getters return 0, -1 for vocalith_words_word_of).
//
// Sample rates: a voice is made for output rates from VOCALITH_MIN_SAMPLE_RATE to
// VOCALITH_MAX_SAMPLE_RATE inclusive (8 kHz to 768 kHz); for any other rate, including 0,
// negative, infinite and NaN, creation returns null.
//
// Setters: a value that is not finite is ignored. vocalith_set_pressure takes the lung pressure
// at full drive in cmH2O and holds it to 0 .. VOCALITH_MAX_PRESSURE_CMH2O; the breathiness of
// vocalith_set_tone (its first value) is held to 0 .. 1. A voice given any finite value sings
// normally again once it is given usual values.
#include <stdint.h>

#define VOCALITH_MIN_SAMPLE_RATE 8000.0
#define VOCALITH_MAX_SAMPLE_RATE 768000.0
#define VOCALITH_MAX_PRESSURE_CMH2O 50.0

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VocalithVoiceImpl* VocalithVoice;

// What the editor's vocal-tract view reads of one voice. Every field is 32 bits wide.
typedef struct VocalithTelemetry {
    uint32_t section_count; // valid entries of areas/levels: min(pharynx + oral sections, 64)
    uint32_t pharynx_count; // how many of those are pharynx sections
    float pharynx_length_cm;
    float oral_length_cm;
    float glottal_frequency_hz;
    float voicing;
    float output_level;   // RMS since the previous telemetry call
    float areas[64];      // cm^2, glottis first; 0 beyond section_count
    float levels[64];     // per-section pressure RMS; 0 beyond section_count
    float flow_scope[96]; // glottal flow, cm^3/s
    float area_scope[96]; // glottal area, cm^2
} VocalithTelemetry;

// Builds the tables every voice shares (pronunciation dictionary, phoneme inventory, vowel
// targets), once per process; later calls return at once. Voice creation builds them too when
// nothing did before, so calling this early only moves that cost to a moment of the caller's
// choosing. A thread that creates a voice while they are being built waits for them. Never
// throws.
void vocalith_warm_up(void);

VocalithVoice vocalith_create_with_words(const char* words, double sample_rate, double female, double child);
VocalithVoice vocalith_create(double sample_rate, double female, double child);
void vocalith_destroy(VocalithVoice voice);
void vocalith_render(VocalithVoice voice, float* out, int n);
void vocalith_set_f0(VocalithVoice voice, double hz);
void vocalith_set_gate(VocalithVoice voice, double gate);
void vocalith_set_glide(VocalithVoice voice, double glide);
void vocalith_set_pressure(VocalithVoice voice, double pressure);
void vocalith_set_tone(VocalithVoice voice, double a, double b, double c);
void vocalith_set_vibrato_rate(VocalithVoice voice, double hz);
void vocalith_set_vowel(VocalithVoice voice, int vowel);
// The simulation a voice runs. A new voice runs the reference one, whose samples stay the same
// bit for bit; a fast voice (fast != 0) measures its tract less often while it glides and moves
// its tube shapes every second sample, which costs about a fifth less and stays within small
// tolerances of the reference (pitch, formants, level, the difference far below the signal), but
// not bit for bit. Real-time safe; the change takes hold within a few milliseconds.
void vocalith_set_fast(VocalithVoice voice, int fast);
void vocalith_syllable_on(VocalithVoice voice, int index);
void vocalith_syllable_on_legato(VocalithVoice voice, int index);
void vocalith_syllable_off(VocalithVoice voice, int index);
void vocalith_syllable_resume(VocalithVoice voice, unsigned row);
float vocalith_lead_ms(VocalithVoice voice, int index);
float vocalith_lead_legato_ms(VocalithVoice voice, int index);
float vocalith_syllable_lead_ms(int index);
uint32_t vocalith_syllable_info(VocalithVoice voice, int index);
double vocalith_default_f0(VocalithVoice voice);
uint32_t vocalith_words_syllables(VocalithVoice voice);
int vocalith_words_word_of(VocalithVoice voice, int i);
void vocalith_telemetry(VocalithVoice voice, VocalithTelemetry* out);

#ifdef __cplusplus
}
#endif
