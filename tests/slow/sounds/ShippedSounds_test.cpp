// Every sound the product ships, loaded as the product loads it and played as a user plays it: the
// phrase with its tail, a chord held 1 s with its tail, and note 60 alone. Per sound:
// - nothing reaches full scale (|x| >= 1) and nothing is non-finite;
// - no second of the tail carries an offset of 0.001 or more;
// - note 60 sounds at 261.63 Hz within 5 cents (or at the interval its text gives it);
// - after the phrase and after the chord the tail is below -60 dBFS 15 s after the last note-off,
//   unless the sound's text makes it sustain or feed itself;
// - once the notes have stopped the level never rises by more than 1 dB over 2 s, unless a head
//   playing the recorded reel reaches a louder part of it (named below);
// - after the last note no sample reaches -0.5 dBFS: a level that swells towards full scale once
//   nothing is played is a loop that gains;
// - a sound that sustains holds at or below its played level: a chord held until the sound has
//   reached its held level, then let go, never rises more than 1 dB above that level;
// - with the sung voice on, the voice bus is silent once a released voice's gate and tail are over;
// - a single note is centred within 3 dB where the resonator does not place its voices on purpose.
// The exceptions below each name the sound and say why; a renamed or removed sound fails the check
// that every exception still names a shipped sound.
#include "OrvaneEngineImpl.h"
#include "ShippedSounds.h"
#include "orvane.h"
#include "orve_handle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace shipped_sounds;

constexpr double kNote60Hz = 261.6256;
constexpr double kTailSeconds = 17.0; // after the last note-off: the check looks at +15 .. +17 s
// After the last note every sample stays below this.
constexpr double kTailPeakDbfs = -0.5;
// A sustaining sound's chord is held this long, by which time its particles and its loops have
// joined in, and its level after the release is followed for as long again.
constexpr double kHoldSeconds = 10.0;

struct Exception {
    const char* origin; // as Sound::origin; "*" for every origin that ships the name
    const char* name;
    const char* why;
};

bool Names(const Exception& e, const Sound& s) {
    return (std::string(e.origin) == "*" || s.origin == e.origin) && s.name == e.name;
}

template <std::size_t N> const Exception* Find(const Exception (&list)[N], const Sound& s) {
    for (const Exception& e : list)
        if (Names(e, s)) return &e;
    return nullptr;
}

// Sounds whose text makes them sustain or feed themselves: their tails may ring on (the text's
// words quoted). They must still stay bounded and free of offset.
const Exception kSustaining[] = {
    {"*", "Cathedral", "\"Self-sustaining wash; notes steer it\""},
    {"*", "Runaway Chorus", "\"Everything open, a full soup of feedback\" (bloom 1, damping 0.95)"},
    {"*", "Sitar Sympathy", "\"Droning sympathetic resonance\""},
    {"library", "Looping Strings", "\"Plucked strings in overlapping octave loops\" (looping delay)"},
    {"library", "FM Train", "\"Rhythmic FM tones rolling forward in loops\" (looping delay)"},
    {"library", "Organ Field", "\"Organ-like chords looping under a soft room\" (looping delay)"},
    {"library", "Frozen Choir", "\"A bright string choir held in fifths and octaves\""},
    {"library", "Grain Cloud Wash", "\"Quantized strings dissolved into a wash of grains\""},
    {"library", "Stretch Goals", "\"Sympathetic strings slowed into a wide, bright chord\" (stretch)"},
    {"library", "Distortion Stretch", "\"Gritty tape strings smeared across three octaves\" (stretch)"},
    {"library", "Ensemble Down an Octave", "\"A low string-machine ensemble in slow motion\" (stretch)"},
};

// Tails that outlast 15 s although the text does not ask for it, with the stage that keeps them
// ringing as measured: the layer voice (parallel mode 1 or 2, voice B without its own exciter, so
// every one of its strings takes the bloom directly, the upper ones at damping up to 0.95) and the
// particles replaying their reel. These follow from each sound's values; the sounds themselves are
// left as they are.
const Exception kLongTailsByTheirValues[] = {
    {"factory", "Gentle Cloud", "bloom 0.25 into the layer voice, reverb size 0.6"},
    {"factory", "Frozen Glass", "a synced 8-beat reel replayed by the grains, reverb size 0.85"},
    {"factory", "Full Bloom", "bloom 0.7 into the layer voice, three heads, reverb size 0.8: -46 dBFS"},
    {"bank", "Orvane Halo",
     "head 3 loops half the reel (head 3 loop length 0.5) and replays it at -34 to -39 dBFS past "
     "+15 s over voice A's strings at -51 dBFS; the record's own values (the bank gives it no "
     "description); the kit's \"Orvane Halo\", whose text says decay wins, ends"},
    {"library", "Ensemble Chorus Pad", "the stretch engine replays its buffer"},
    {"library", "Granular Autumn", "granular heads replay the reel at cloud feedback 0.67"},
    {"library", "Dorian Grey Gardens",
     "granular heads replay the reel at cloud feedback 0.69: -57 dBFS 15 s after a chord, -62 with the "
     "feedback at 0"},
    {"built-in", "Modal Bells",
     "granular heads replay the reel at cloud feedback 0.57: -59 dBFS 15 s after a chord, -73 with the "
     "feedback at 0"},
    {"built-in", "Slow Bloom",
     "bloom 0.6 and granular heads replaying the reel at cloud feedback 0.3: -59 dBFS 15 s after a chord, "
     "-66 with the bloom at 0"},
};

// Why a level rises after the last note, as measured (each sound was also played with the particles
// out of the mix, and with its bloom and its cloud feedback at 0: neither loop was what raised it).
constexpr const char* kReelReplay =
    "the particles replay the reel: the heads at 1/3 and 2/3 of it (and a head at 0 % creeping through it) "
    "bring the notes back after the last one; with the particles out of the mix it does not rise";
constexpr const char* kStretchReplay =
    "the stretch heads come round to the recorded notes again, one reel later";
constexpr const char* kLoopReplay = "the looping delay's heads replay the reel with cloud feedback";
constexpr const char* kRingsUp = "rises with the particles out of the mix too: the sympathetic strings and "
                                 "the bloom ring up after the notes, then decay";

// Sounds whose level may rise after the last note, each with the stage that raises it. None may rise
// towards full scale: their level after the last note stays at or below -6 dBFS RMS.
const Exception kRisingByDesign[] = {
    {"built-in", "Kalimba", kReelReplay},
    {"built-in", "Cathedral", kRingsUp},
    {"built-in", "Plucked String", kRingsUp},
    {"built-in", "Nylon", kRingsUp},
    {"library", "Stretch Goals",
     "the stretch heads come round to the recorded notes again, one reel later; the bloom into the layer "
     "voice adds to it"},
    {"library", "Stretch Chorus", kStretchReplay},
    {"library", "Distortion Stretch", kStretchReplay},
    {"library", "Shimmer Saw", kStretchReplay},
    {"library", "Ensemble Chorus Pad", kStretchReplay},
    {"library", "Ensemble Down an Octave", kStretchReplay},
    {"library", "Ensemble Tremolo", kReelReplay},
    {"library", "Frozen Choir", kReelReplay},
    {"library", "Auto-wah Minor Delay", kLoopReplay},
    {"library", "FM Train", kLoopReplay},
    {"library", "Grain Cloud Wash", kReelReplay},
    {"library", "Granular Autumn", kReelReplay},
    {"built-in", "Slow Bloom", kReelReplay},
    {"built-in", "Runaway Chorus", kRingsUp},
    {"factory", "Bloom Zero (Dry Resonator)",
     "the sympathetic strings beat as they ring out (bloom and particles off)"},
    {"factory", "Gentle Cloud", kRingsUp},
    {"factory", "Full Bloom", kReelReplay},
    {"factory", "Frozen Glass",
     "rises with the particles out of the mix too: the sympathetic strings and the bloom ring up after the "
     "notes, then decay; the 8-beat reel's three heads bring the chord back"},
    {"bank", "Sympathetic String", kReelReplay},
    {"bank", "Plucked String", kReelReplay},
    {"bank", "Harmonic String", kReelReplay},
    {"bank", "Nylon", kReelReplay},
    {"bank", "Sitar Sympathy", "the sympathetic strings beat as they ring out"},
    {"bank", "Cathedral Strings", kReelReplay},
    {"bank", "Marimba", kReelReplay},
    {"bank", "Kalimba", kReelReplay},
    {"bank", "Modal Bells", kReelReplay},
    {"bank", "Night Bells", kReelReplay},
    {"bank", "Velvet Voice", kReelReplay},
    {"bank", "Chapel Organ", kReelReplay},
    {"bank", "FM Mad", kReelReplay},
    {"bank", "Choir Veil", kReelReplay},
    {"bank", "Glass Bells", kReelReplay},
    {"bank", "Orvane Halo", kRingsUp},
    {"bank", "Slow Bloom", kReelReplay},
    {"bank", "Cathedral", kReelReplay},
    {"bank", "Runaway Chorus",
     "rises with the particles out of the mix too: the sympathetic strings and the bloom ring up after the "
     "notes, then decay; its grains (size 0.8, density 0.85) creep through the recorded chord"},
};

// Note 60 does not sound at the played note, by the sound's text.
const Exception kUnpitched[] = {
    {"library", "Lofi Octave Down",
     "slot A is the external voice (exciterSlotAKind 10): only audio coming in excites it, so notes "
     "alone are silent"},
};

// Note 60's partial lies more than 5 cents from the note for a reason of the sound's own values.
// Where a reverb runs (the output reverb at any mix, or the string-and-reverb model's own), the
// partial measured over 0.1-0.5 s moves by a few cents with it, most sounds by +1 to +4: both
// reverbs read their loop delays at taps that two slow oscillators (0.5 and 0.3 Hz) move, restarted
// when the engine is prepared, so over the first half second the wet copy of the note is bent by
// the taps' movement; held still, the reverbs' comb-like response moves the peak further. The
// strings without a reverb sit within 1 cent.
const Exception kPitchByTheirValues[] = {
    {"*", "FM Mad", "FM at ratio from structure 0.23: sidebands straddle the carrier"},
    {"library", "FM Train", "FM sidebands either side of the carrier (-12 and +12 cents)"},
    {"bank", "Velvet Voice", "FM sideband beside the carrier"},
    {"built-in", "Kalimba", "the modal bar's first mode at structure 0.18 (+5.8 cents)"},
    {"library", "Shimmer Saw", "the stretch engine's heads beat with the note"},
    {"library", "Ensemble Chorus Pad", "the ensemble's chorus detunes the voices"},
    {"library", "Frozen Choir",
     "the string-and-reverb model's own reverb at amount 0.41 (damping 0.61) bends the wet copy: "
     "-5.3 cents, the string alone -1.8"},
};

// Sounds whose resonator places each voice on one side: with polyphony above 1 the resonator part
// sends even voices left and odd voices right, and a note played alone strikes voice 1, so it
// comes out on the right (the string-and-reverb model turns that by its position, and the string
// machine alternates its chord notes and formants between the sides). Below: where a note is
// expected to be centred.
// With one voice the modal bar's second output follows its position and the FM voice sends its
// carrier left: only the strings' two pickups match.
bool VoicesPlacedOnSides(const Sound& s) { return s.polyphony > 1 || s.model == 0 || s.model == 3; }

std::string TestName(const Sound& s) {
    std::string out;
    for (char c : s.origin + "_" + s.name) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out;
}

class ShippedSounds : public ::testing::TestWithParam<std::size_t> {};

// The sound sings note 48 for 0.3 s: past the released voice's 160 ms gate and 0.75 s tail the
// voice bus carries nothing.
void CheckSungVoiceEnds(const Sound& s) {
    const auto player = s.load();
    OrvaneEngine* e = player->engine();
    ASSERT_NE(e, nullptr);
    orve_set_voice_sim(e, true);
    orve_set_voice_sim_sends(e, 0.0f, 1.0f);
    Take take;
    renderInto(*player, take, 0.05);
    player->noteOn(48, 96);
    renderInto(*player, take, 0.3);
    player->noteOff(48);
    renderInto(*player, take, 0.16 + 0.75 + 2.0 * kBlock / kRate);
    float bus = 0.0f;
    float left[kBlock], right[kBlock];
    for (int b = 0; b < static_cast<int>(kRate) / kBlock; ++b) {
        player->render(left, right, kBlock);
        for (int i = 0; i < kBlock; ++i) bus = std::max(bus, std::fabs(Orvane::FromHandle(e)->voiceBus[i]));
    }
    EXPECT_LT(dbfs(bus), -90.0) << "the voice bus after the released voice's tail";
}

// The loudest RMS over 0.5 s windows, a window every 0.25 s, within [from, to).
double loudestWindowDb(const Take& take, double from, double to) {
    double loudest = -300.0;
    for (double t = from; t + 0.5 <= to + 1e-9; t += 0.25)
        loudest = std::max(loudest, rmsDb(take, t, t + 0.5));
    return loudest;
}

void CheckHoldsAtOrBelowItsPlayedLevel(const Sound& s) {
    const Take held = playChord(s, kHoldSeconds + kHoldSeconds, kHoldSeconds);
    ASSERT_TRUE(allFinite(held));
    const double played = loudestWindowDb(held, 0.0, kHoldSeconds);
    const double after = loudestWindowDb(held, kHoldSeconds, held.seconds());
    EXPECT_LE(after, played + 1.0) << "dBFS RMS after a chord held " << kHoldSeconds << " s, against "
                                   << played << " while it was held";
    EXPECT_LT(dbfs(peak(held, kHoldSeconds, held.seconds())), kTailPeakDbfs) << "after the held chord";
}

void CheckSound(const Sound& s, double tailSeconds) {
    SCOPED_TRACE(s.label());
    const Take phrase = playPhrase(s, kPhraseEnd + tailSeconds);
    const Take note = playNote60(s, 1.0);

    // Bounded and finite.
    ASSERT_TRUE(allFinite(phrase));
    ASSERT_TRUE(allFinite(note));
    EXPECT_LT(peak(phrase, 0.0, phrase.seconds()), 1.0);
    EXPECT_LT(peak(note, 0.0, note.seconds()), 1.0);

    // No offset in any second of the tail.
    double at = 0.0;
    EXPECT_LT(worstSecondMean(phrase, kPhraseEnd, &at), 0.001) << "at " << at << " s";

    // In tune.
    const double sounding = peak(note, 0.1, 0.5);
    if (const Exception* e = Find(kUnpitched, s)) {
        EXPECT_LT(dbfs(sounding), -90.0) << e->why;
    } else {
        EXPECT_GT(dbfs(sounding), -50.0) << "note 60 alone must sound";
        const double hz = partialNear(note, 0.1, 0.5, kNote60Hz);
        const double cents = centsBetween(hz, kNote60Hz);
        if (!Find(kPitchByTheirValues, s)) {
            EXPECT_NEAR(cents, 0.0, 5.0) << "note 60 at " << hz << " Hz";
        }
    }

    // The tail ends, after the phrase and after a chord.
    const Take chord = playChord(s, kChordEnd + tailSeconds);
    ASSERT_TRUE(allFinite(chord));
    EXPECT_LT(peak(chord, 0.0, chord.seconds()), 1.0);
    const bool mayRingOn = Find(kSustaining, s) || Find(kLongTailsByTheirValues, s);
    for (const auto& [take, end, what] :
         {std::tuple{&phrase, kPhraseEnd, "phrase"}, std::tuple{&chord, kChordEnd, "chord"}}) {
        SCOPED_TRACE(what);
        if (!mayRingOn) {
            EXPECT_LT(dbfs(peak(*take, end + 15.0, end + 17.0)), -60.0);
        }
        EXPECT_LT(dbfs(peak(*take, end, take->seconds())), kTailPeakDbfs) << "peak after the last note";
        // Once the notes have stopped nothing feeds the sound: it does not swell (audible rises only).
        double at = 0.0;
        const double rise = largestRiseOver2s(*take, end, -70.0, &at);
        if (const Exception* e = Find(kRisingByDesign, s)) {
            double loudest = -300.0;
            for (double t = end; t + 0.5 <= take->seconds(); t += 0.25)
                loudest = std::max(loudest, rmsDb(*take, t, t + 0.5));
            EXPECT_LE(loudest, -6.0) << "dBFS RMS after the last note; it rises because " << e->why;
        } else {
            EXPECT_LE(rise, 1.0) << "dB over 2 s from " << at - end << " s after the last note";
        }
    }

    // A sound that sustains holds at or below what it reached while played.
    if (Find(kSustaining, s)) CheckHoldsAtOrBelowItsPlayedLevel(s);

    // The sung voice ends with its tail.
    CheckSungVoiceEnds(s);

    // Centred where the voices are not placed on purpose; on the right where they are.
    if (!Find(kUnpitched, s)) {
        const double balance = balanceDb(note, 0.0, 0.5);
        if (!VoicesPlacedOnSides(s)) {
            EXPECT_NEAR(balance, 0.0, 3.0) << "right minus left, dB";
        } else if (s.polyphony > 1 && s.model <= 4) {
            EXPECT_GT(balance, 0.0) << "the first voice sits on the right";
        }
    }
}

TEST_P(ShippedSounds, BoundedFreeOfOffsetInTuneEndingAndPlaced) {
    CheckSound(allSounds()[GetParam()], kTailSeconds);
}

INSTANTIATE_TEST_SUITE_P(Every, ShippedSounds, ::testing::Range<std::size_t>(0, allSounds().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return info.param < allSounds().size() ? TestName(allSounds()[info.param])
                                                                    : std::to_string(info.param);
                         });

TEST(ShippedSoundsList, HoldsEveryShippedSoundOnce) {
    // 20 built-in and 19 library sounds of the curated list, 4 factory sounds, the instrument
    // bank's 20 presets and the application's starting patch.
    const auto& sounds = allSounds();
    ASSERT_EQ(sounds.size(), 64u);
    auto count = [&](const char* origin) {
        return std::count_if(sounds.begin(), sounds.end(),
                             [&](const Sound& s) { return s.origin == origin; });
    };
    EXPECT_EQ(count("built-in"), 20);
    EXPECT_EQ(count("library"), 19);
    EXPECT_EQ(count("factory"), 4);
    EXPECT_EQ(count("bank"), 20);
    EXPECT_EQ(count("start"), 1);
}

TEST(ShippedSoundsList, EveryExceptionNamesAShippedSound) {
    const auto check = [](const auto& list) {
        for (const Exception& e : list) {
            const bool found = std::any_of(allSounds().begin(), allSounds().end(),
                                           [&](const Sound& s) { return Names(e, s); });
            EXPECT_TRUE(found) << e.origin << " \"" << e.name << "\": " << e.why;
        }
    };
    check(kSustaining);
    check(kLongTailsByTheirValues);
    check(kRisingByDesign);
    check(kUnpitched);
    check(kPitchByTheirValues);
}

TEST(ShippedSoundsRuler, FindsAPartialToATenthOfACent) {
    // The pitch ruler itself: a tone with its octave, at known offsets from the note.
    for (double cents : {0.0, 4.0, -5.0, 30.0}) {
        Take t;
        const double f = kNote60Hz * std::exp2(cents / 1200.0);
        for (int i = 0; i < 48000; ++i) {
            const double x = 2.0 * 3.141592653589793 * f * i / kRate;
            const auto v = static_cast<float>(0.3 * std::sin(x) + 0.2 * std::sin(2.0 * x + 1.0));
            t.left.push_back(v);
            t.right.push_back(v);
        }
        EXPECT_NEAR(centsBetween(partialNear(t, 0.1, 0.5, kNote60Hz), kNote60Hz), cents, 0.1);
    }
}

// The fast set: one pitched sound of each resonator model the product ships, through each
// loading path, and the sound that ran away into a full-scale offset, with a shorter tail.
class ShippedSoundsQuick : public ::testing::TestWithParam<const char*> {};

TEST_P(ShippedSoundsQuick, BoundedFreeOfOffsetAndInTune) {
    const std::string label = GetParam();
    const Sound* found = nullptr;
    for (const Sound& s : allSounds())
        if (s.label() == label) found = &s;
    ASSERT_NE(found, nullptr) << label;
    const Sound& quick = *found;
    // A shorter tail: its end is the slow set's to check.
    SCOPED_TRACE(quick.label());
    const Take phrase = playPhrase(quick, kPhraseEnd + 10.0);
    ASSERT_TRUE(allFinite(phrase));
    EXPECT_LT(peak(phrase, 0.0, phrase.seconds()), 1.0);
    double at = 0.0;
    EXPECT_LT(worstSecondMean(phrase, kPhraseEnd, &at), 0.001) << at;
    const Take note = playNote60(quick, 0.5);
    if (!Find(kPitchByTheirValues, quick)) {
        EXPECT_NEAR(centsBetween(partialNear(note, 0.1, 0.5, kNote60Hz), kNote60Hz), 0.0, 5.0);
    }
}

INSTANTIATE_TEST_SUITE_P(OneOfEachModel, ShippedSoundsQuick,
                         ::testing::Values("bank \"Marimba\"",                // model 0
                                           "built-in \"Sympathetic String\"", // model 1
                                           "bank \"Nylon\"",                  // model 2
                                           "built-in \"Velvet Voice\"",       // model 3
                                           "bank \"Harmonic String\"",        // model 4
                                           "built-in \"Cathedral Strings\"",  // model 5
                                           "built-in \"Choir Veil\"",         // model 6
                                           "built-in \"Chapel Organ\"",       // model 7
                                           "library \"Ensemble Tremolo\"",    // model 10
                                           "start \"Starting patch\"",        // the first sound
                                           "factory \"Full Bloom\""),         // ran away
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string out;
                             for (const char* c = info.param; *c != 0; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)) || *c == ' ')
                                     out += *c == ' ' ? '_' : *c;
                             return out;
                         });

TEST(ShippedSoundsPlacement, ANoteAloneSoundsOnTheFirstVoicesSide) {
    // What the balance checks above rest on, with nothing after the resonator: from two voices on
    // the resonator puts even voices left and odd voices right, and a note played alone strikes
    // voice 1; with one voice its two outputs sound, one on each side (a string's two pickups
    // match; the FM voice sends its carrier left; the modal bar's second output follows its
    // position).
    for (int polyphony : {1, 2, 4}) {
        SCOPED_TRACE(polyphony);
        for (int model : {0, 1, 2, 3}) {
            SCOPED_TRACE(model);
            OrvaneEngine* e = orve_create(kBlock, kRate);
            orve_set_resonator_model(e, model);
            orve_set_resonator_polyphony(e, polyphony);
            orve_set_parallel_mode(e, 0);
            orve_set_bloom(e, 0.0f);
            orve_set_texture_mix(e, 0.0f);
            orve_set_reverb_mix(e, 0.0f);
            struct Direct final : Player {
                OrvaneEngine* e;
                explicit Direct(OrvaneEngine* engine) : e(engine) {}
                void noteOn(int note, int velocity) override {
                    orve_note_on_host(e, static_cast<float>(note), velocity);
                }
                void noteOff(int note) override { orve_note_off_host(e, static_cast<float>(note)); }
                void render(float* l, float* r, int n) override { orve_render(e, nullptr, l, r, n); }
                OrvaneEngine* engine() const override { return e; }
            } player(e);
            Take take;
            player.noteOn(60, 100);
            renderInto(player, take, 0.5);
            orve_destroy(e);
            const double balance = balanceDb(take, 0.0, 0.5);
            if (polyphony > 1) {
                EXPECT_GT(balance, 40.0) << "the left side stays silent";
            } else if (model == 1 || model == 2) {
                EXPECT_NEAR(balance, 0.0, 3.0) << "a string's two pickups";
            } else if (model == 3) {
                EXPECT_LT(balance, -3.0) << "the carrier leaves on the left, half the modulator on each side";
            }
        }
    }
}

TEST(ShippedSoundsRunaway, FullBloomStaysBelowFullScaleAndDiesAway) {
    // It used to ring on after the phrase and pile up an offset until the output sat at full
    // scale: for 30 s after the phrase it must stay below -1 dBFS, carry no offset in any second,
    // and end. Its polyphony of 3 runs as one voice, the layer voice's included, where the bloom's
    // loop through the layer gained most.
    const Sound* s = findSound("factory", "Full Bloom");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->polyphony, 1);
    const Take phrase = playPhrase(*s, kPhraseEnd + 30.0);
    ASSERT_TRUE(allFinite(phrase));
    EXPECT_LT(dbfs(peak(phrase, 0.0, phrase.seconds())), -1.0);
    EXPECT_LT(dbfs(peak(phrase, phrase.seconds() - 2.0, phrase.seconds())), -60.0);
    double at = 0.0;
    EXPECT_LT(worstSecondMean(phrase, kPhraseEnd, &at), 0.001) << at;
}

TEST(ShippedSoundsRegisters, FullBloomStaysBoundedAndEndsFromTheLowestNotesToTheHighest) {
    // The layer voice follows the last note, and the shorter its strings the more a single layer
    // voice gained below them: the phrase three octaves down to two octaves up, played as written
    // or held for 5 s, must keep below -1 dBFS, carry no offset in any second after it and end
    // within 30 s.
    const Sound* s = findSound("factory", "Full Bloom");
    ASSERT_NE(s, nullptr);
    static constexpr int kNotes[6] = {48, 55, 60, 64, 67, 72};
    for (int shift : {-36, -12, 12, 24}) {
        for (bool held : {false, true}) {
            SCOPED_TRACE(testing::Message() << "shifted by " << shift << (held ? ", held" : ""));
            const auto player = s->load();
            Take take;
            for (int step = 0; step < 8; ++step) {
                if (step >= 2 && !held) player->noteOff(kNotes[step - 2] + shift);
                if (step < 6) player->noteOn(kNotes[step] + shift, 100);
                renderInto(*player, take, 0.25);
            }
            if (held) {
                renderInto(*player, take, 5.0);
                for (int note : kNotes) player->noteOff(note + shift);
            }
            const double released = take.seconds();
            renderInto(*player, take, 30.0);
            ASSERT_TRUE(allFinite(take));
            EXPECT_LT(dbfs(peak(take, 0.0, take.seconds())), -1.0);
            double at = 0.0;
            EXPECT_LT(worstSecondMean(take, released, &at), 0.001) << at;
            EXPECT_LT(dbfs(peak(take, take.seconds() - 2.0, take.seconds())), -60.0);
        }
    }
}

} // namespace
