/*
 * Builds the table of four animal voices, each with its parameters, scripted calls, texts and the
 * function that creates its model. One function per animal fills a definition with the small
 * `param`, `at` and `call` helpers; `build_registry` resolves each one so that names in calls
 * become parameter indices, and `CREATURES` keeps the result in a static that `find_creature`
 * searches. The order of a definition's parameters is a contract with its model, whose `control`
 * receives the values by position.
 */
#include "creatures/CreatureVoice.h"

#include "creatures/Alligator.h"
#include "creatures/Elephant.h"
#include "creatures/Seal.h"
#include "creatures/Songbird.h"

#include <vector>

namespace vocalith::creatures {

namespace {

// Plain leaves `geometric` absent, Geometric sets it, and PitchLike sets it and also lets a call's
// pitch factor scale the value. The last two suit only ranges above zero, since a geometric move
// needs positive values.
enum class Kind { Plain, Geometric, PitchLike };

ParamDef param(const char* key, const char* caption, double min, double max, double def, const char* unit,
               double smoothing, Kind kind = Kind::Plain, Hints hints = {}) {
    ParamDef p;
    p.smoothing = smoothing;
    p.hints = hints;
    p.key = key;
    p.caption = caption;
    p.min = min;
    p.max = max;
    p.default_value = def;
    if (unit) p.unit = unit;
    p.follows_pitch = kind == Kind::PitchLike;
    if (kind != Kind::Plain) p.geometric = true;
    return p;
}

// Each target ramps between its own keys, so a value is held by writing it again. In the flute
// phrase the gate is 1 at 0.02 s and again at 0.2 s; without the second key its linear fall to 0
// at 0.23 s would begin at 0.02 s.
CallKey at(double time, std::vector<std::pair<std::string, double>> assignments, Ramp ramp = Ramp::Linear) {
    return {std::move(assignments), time, ramp};
}

CallDef call(const char* key, const char* name, const char* description, std::optional<double> pitch,
             std::vector<CallKey> keys) {
    CallDef c;
    c.pitch = pitch;
    c.keys = std::move(keys);
    c.key = key;
    c.name = name;
    c.description = description;
    return c;
}

constexpr Ramp kGeo = Ramp::Geometric;
constexpr Ramp kStep = Ramp::Step;

CreatureDef songbird() {
    CreatureDef d;
    // The default release of 60 ms is longer than the 15.6 ms for which the trill's gate stays
    // shut between notes, so this voice needs shorter times.
    d.envelope = std::pair{0.004, 0.012};
    // `interval` is Plain because its range of -12 to 12 crosses zero. Only `pitch` follows the
    // pitch factor: at a factor of 2 the flute's first key gives 4000 instead of 2000, while its
    // interval stays 7.
    d.params = {
        param("pitch", "Pitch, left voice", 400, 9000, 2600, "Hz", 0.008, Kind::PitchLike),
        param("interval", "Right voice interval", -12, 12, 7, "st", 0.02, Kind::Plain, {1, 1}),
        param("voices", "Left ↔ both ↔ right", 0, 1, 0.5, nullptr, 0.02),
        param("drive", "Drive (pure → raspy)", 0, 1, 0.35, nullptr, 0.02),
        param("tension", "Labial tension", 0, 1, 0.4, nullptr, 0.02),
        param("pressure", "Air-sac pressure", 0.1, 2, 0.9, "kPa", 0.01, Kind::Plain, {1, 2}),
        param("purity", "Throat tracks note", 0, 1, 0.8, nullptr, 0.03),
        param("oec", "Throat cavity size", 0.05, 2, 0.4, "cm³", 0.02, Kind::Geometric, {1, 2}),
        param("gape", "Beak gape", 0, 1, 0.55, nullptr, 0.02),
    };

    CallDef flute =
        call("flute", "Flute phrase", "Wood-thrush style: three notes, then a two-voice shimmer", 2600,
             {
                 at(0, {{"pitch", 2000}, {"voices", 0.15}, {"drive", 0.25}, {"interval", 7}, {"gate", 1}}),
                 at(0.02, {{"gate", 1}}),
                 at(0.2, {{"gate", 1}, {"pitch", 2100}}, kGeo),
                 at(0.23, {{"gate", 0}}),
                 at(0.3, {{"gate", 1}, {"pitch", 2600}}, kStep),
                 at(0.5, {{"pitch", 2500}}, kGeo),
                 at(0.53, {{"gate", 0}}),
                 at(0.6, {{"gate", 1}, {"pitch", 3300}, {"voices", 0.5}, {"interval", 4}}, kStep),
                 at(1.1, {{"pitch", 3500}, {"interval", 5}}, kGeo),
                 at(1.2, {{"gate", 0}}),
             });

    std::vector<CallKey> trill{at(0, {{"voices", 0.15}, {"drive", 0.3}})};
    // Eighteen notes, 1/16 s = 62.5 ms apart. Each opens in 5 ms, sweeps from 2475 to 3525 Hz by
    // 38.75 ms and is shut at 46.875 ms, 75 % of the period. The last starts at 1.0625 s and puts
    // the call's final key at 1.109375 s.
    for (int i = 0; i <= 17; ++i) {
        const double s = i / 16.0;
        // Step holds the old pitch until this key and then jumps back to 2475 while the gate is at
        // 0, so there is no downward glide between notes.
        trill.push_back(at(s, {{"gate", 0}, {"pitch", 2475}}, kStep));
        trill.push_back(at(s + 0.005, {{"gate", 1}}));
        trill.push_back(at(s + 0.03875, {{"gate", 1}, {"pitch", 3525}}, kGeo));
        trill.push_back(at(s + 0.046875, {{"gate", 0}}));
    }

    std::vector<CallKey> chirps{at(0, {{"voices", 0.15}, {"drive", 0.4}})};
    for (int i = 0; i <= 8; ++i) {
        // Starts move closer by 16 ms each time: 0, 0.132, 0.248 … 0.588, 0.608 s. A chirp lasts
        // 70 ms, so from the fifth on the next begins before it ends and the keys are out of time
        // order until `resolve_call` sorts them. The loop can't simply run longer: i = 10 would
        // fall back to 0.6 s.
        const double s = i * (0.14 - 0.008 * i);
        chirps.push_back(at(s, {{"gate", 0}, {"pitch", 7000 - 300.0 * i}}, kStep));
        chirps.push_back(at(s + 0.01, {{"gate", 1}}));
        chirps.push_back(at(s + 0.06, {{"gate", 1}, {"pitch", 2400 - 80.0 * i}}, kGeo));
        chirps.push_back(at(s + 0.07, {{"gate", 0}}));
    }

    std::vector<CallKey> buzz{at(0, {{"voices", 0.5},
                                     {"drive", 0.95},
                                     {"tension", 0.15},
                                     {"interval", 0.5},
                                     {"pitch", 1200},
                                     {"purity", 0.1},
                                     {"gate", 0}})};
    // Eight pulses 70 ms apart, about 14 a second. After each peak the gate drops to 0.35 over 40
    // ms and climbs back over 30 ms, so it does not close between pulses; the key at 0.6 s shuts
    // it, 50 ms after the last dip at 0.55 s.
    for (int i = 0; i <= 7; ++i) {
        buzz.push_back(at(0.07 * i + 0.02, {{"gate", 1}}));
        buzz.push_back(at(0.07 * i + 0.06, {{"gate", 0.35}}));
    }
    buzz.push_back(at(0.6, {{"gate", 0}}));

    d.calls = {
        std::move(flute),
        call("trill", "Canary trill", "16 notes a second, each a quick upsweep", 3000, std::move(trill)),
        call("chirps", "Chirp cascade", "Falling chirps, faster and faster", 4500, std::move(chirps)),
        call("buzz", "Finch buzz", "Zebra-finch style: raspy, pulsed by mini-breaths", 1200, std::move(buzz)),
    };
    d.key = "songbird";
    d.name = "Songbird";
    d.species = "Hylocichla mustelina & kin";
    d.description = "Two independent labial pairs in the syrinx, one per bronchus, each with its own pitch; "
                    "a throat cavity "
                    "tracks the note.";
    d.usage = "Shimmering two-note leads, arpeggio trills, glitchy chirps";
    // Stores only the function's address, so building the registry creates no model.
    d.create = create_songbird;
    d.hints = {4, 1};
    return d;
}

CreatureDef seal() {
    CreatureDef d;
    d.envelope = std::pair{0.006, 0.03};
    // `pulseRate` moves geometrically but is not PitchLike, so a call's pitch factor changes the
    // pitch and leaves the pulse rate as written.
    d.params = {
        param("pitch", "Pitch", 40, 6000, 900, "Hz", 0.01, Kind::PitchLike),
        param("pulseRate", "Pulse rate", 2, 60, 18, "Hz", 0.02, Kind::Geometric),
        param("pulse", "Pulsing depth", 0, 1, 0.6, nullptr, 0.02),
        param("duty", "Pulse duty", 0.15, 1, 0.55, nullptr, 0.02),
        param("bright", "Brightness", 0, 1, 0.6, nullptr, 0.02),
        param("rough", "Roughness", 0, 0.8, 0.05, nullptr, 0.05),
        param("pressure", "Breath pressure", 2, 25, 10, "cmH₂O", 0.01),
        param("mouth", "Mouth opening", 0, 1, 0.35, nullptr, 0.03),
    };
    // The trill glides in equal ratios: halfway, at 1.8 s, the pitch is sqrt(3600 * 95), about 585
    // Hz, and the pulse rate sqrt(42 * 6), about 15.9 Hz, where linear ramps would give 1847.5 and
    // 24.
    d.calls = {
        call("trill", "Descending trill", "Several seconds falling from bright to subsonic, pulses slowing",
             3600,
             {
                 at(0, {{"gate", 1}, {"pitch", 3600}, {"pulseRate", 42}, {"pulse", 0.9}, {"duty", 0.5}}),
                 at(3.6, {{"gate", 1}, {"pitch", 95}, {"pulseRate", 6}}, kGeo),
                 at(3.9, {{"gate", 0}}),
             }),
        call("zap", "Laser chirp", "A 150 ms downward zap", 6000,
             {
                 at(0, {{"gate", 1}, {"pitch", 6000}, {"pulse", 0}}),
                 at(0.15, {{"pitch", 1100}}, kGeo),
                 at(0.17, {{"gate", 0}}),
             }),
        call("whistle", "U whistle", "Dips and returns", 1700,
             {
                 at(0, {{"gate", 1}, {"pitch", 1700}, {"pulse", 0.1}}),
                 at(0.45, {{"pitch", 620}}, kGeo),
                 at(0.95, {{"pitch", 1500}}, kGeo),
                 at(1.0, {{"gate", 0}}),
             }),
        call("chug", "Chug", "Low, pulsed grunt", 90,
             {
                 at(0, {{"gate", 1},
                        {"pitch", 90},
                        {"pulseRate", 11},
                        {"pulse", 1},
                        {"duty", 0.35},
                        {"rough", 0.3}}),
                 at(0.9, {{"gate", 1}}),
                 at(0.95, {{"gate", 0}, {"rough", 0.05}}),
             }),
    };
    d.key = "seal";
    d.name = "Weddell seal";
    d.species = "Leptonychotes weddellii";
    d.description =
        "Laryngeal calls with an extreme range: trills glide down for seconds while their pulses slow.";
    d.usage = "Downlifters, laser zaps, acid-style sweeping leads";
    d.create = create_seal;
    d.hints = {2, 3};
    return d;
}

CreatureDef alligator() {
    CreatureDef d;
    d.params = {
        param("pitch", "Pitch", 12, 120, 28, "Hz", 0.05, Kind::PitchLike),
        param("chaos", "Bifurcation (period doubling → chaos)", 0, 1, 0.75, nullptr, 0.05),
        param("pressure", "Breath pressure", 3, 40, 18, "cmH₂O", 0.03),
        param("mouth", "Mouth opening", 0, 1, 0.02, nullptr, 0.05),
        param("nostrils", "Nasal passage", 0, 1, 0.8, nullptr, 0.05),
        param("hiss", "Hiss (open glottis)", 0, 1, 0, nullptr, 0.04),
    };
    // The bellow holds its gate at 1 from 0.15 to 1.6 s while chaos climbs linearly from 0.55 to
    // 0.95 and the pitch sinks from 30 to 24 Hz, so halfway, at 0.8 s, they are 0.75 and 27. The
    // hiss has no reference pitch, as its keys do not touch `pitch`.
    d.calls = {
        call("bellow", "Bellow", "Two seconds of chaotic roar, rising into full chaos", 28,
             {
                 at(0, {{"gate", 0}, {"chaos", 0.55}, {"pitch", 30}, {"hiss", 0}, {"mouth", 0.02}}),
                 at(0.15, {{"gate", 1}}),
                 at(1.6, {{"gate", 1}, {"chaos", 0.95}, {"pitch", 24}}),
                 at(2.0, {{"gate", 0}}),
             }),
        call("growl", "Growl", "Short, rough warning", 45,
             {
                 at(0, {{"gate", 1}, {"chaos", 0.7}, {"pitch", 45}, {"mouth", 0.15}}),
                 at(0.5, {{"pitch", 38}}),
                 at(0.6, {{"gate", 0}}),
             }),
        call("hiss", "Hiss", "Open mouth, open glottis: pure turbulence", std::nullopt,
             {
                 at(0, {{"gate", 0}, {"hiss", 1}, {"mouth", 0.9}}),
                 at(0.1, {{"gate", 1}}),
                 at(1.2, {{"gate", 1}}),
                 at(1.3, {{"gate", 0}, {"hiss", 0}, {"mouth", 0.02}}),
             }),
        call("dance", "Water dance", "Steady subsonic throb that shakes the water", 18,
             {
                 at(0, {{"gate", 1}, {"chaos", 0}, {"pitch", 18}, {"mouth", 0}}),
                 at(1.6, {{"gate", 1}}),
                 at(1.7, {{"gate", 0}, {"chaos", 0.75}}),
             }),
    };
    d.key = "alligator";
    d.name = "American alligator";
    d.species = "Alligator mississippiensis";
    d.description =
        "A chaotic, very low laryngeal roar through a long, closed-mouthed tract; the whole body radiates.";
    d.usage = "Distorted sub drones, noise bass, impacts";
    d.create = create_alligator;
    d.hints = {2, 4};
    return d;
}

CreatureDef elephant() {
    CreatureDef d;
    // `Elephant::control` reads these six by position, from mode at 0 to chaos at 5. Reordering
    // them or inserting one here means changing the model as well.
    d.params = {
        param("mode", "Rumble ↔ trumpet", 0, 1, 0, nullptr, 0.03),
        param("pitch", "Rumble pitch", 8, 45, 14, "Hz", 0.05, Kind::PitchLike),
        param("lipPitch", "Trumpet valve pitch", 150, 900, 470, "Hz", 0.02, Kind::Geometric),
        param("pressure", "Breath pressure", 3, 45, 16, "cmH₂O", 0.02),
        param("trunk", "Mouth ↔ trunk", 0, 1, 1, nullptr, 0.04),
        param("chaos", "Chaos", 0, 1, 0.2, nullptr, 0.05),
    };
    // Trumpet and squeak end by bringing mode and pressure to 0 and 16, the defaults of those
    // parameters, so going back to the host's values is no jump if the host left them there.
    d.calls = {
        call("rumble", "Rumble", "Three seconds of infrasonic rumble through the trunk", 14,
             {
                 at(0, {{"mode", 0}, {"gate", 0}, {"pitch", 15}, {"trunk", 1}}),
                 at(0.3, {{"gate", 1}}),
                 at(2.7, {{"gate", 1}, {"pitch", 12}}),
                 at(3.1, {{"gate", 0}}),
             }),
        call("trumpet", "Trumpet", "A brassy blast that bends up and breaks into chaos", 470,
             {
                 at(0, {{"mode", 1}, {"gate", 0}, {"lipPitch", 380}, {"pressure", 26}, {"chaos", 0.1}}),
                 at(0.05, {{"gate", 1}}),
                 at(0.5, {{"lipPitch", 520}}, kGeo),
                 at(1.1, {{"lipPitch", 470}, {"chaos", 0.6}, {"pressure", 34}}, kGeo),
                 at(1.25, {{"gate", 0}, {"mode", 0}, {"pressure", 16}}),
             }),
        call("squeak", "Squeak", "Tensed, high valve buzz", 850,
             {
                 at(0, {{"mode", 1}, {"gate", 0}, {"lipPitch", 820}, {"pressure", 20}}),
                 at(0.04, {{"gate", 1}}),
                 at(0.45, {{"lipPitch", 880}}),
                 at(0.5, {{"gate", 0}, {"mode", 0}, {"pressure", 16}}),
             }),
    };
    d.key = "elephant";
    d.name = "African elephant";
    d.species = "Loxodonta africana";
    d.description = "Infrasonic rumbles from huge vocal folds, routed through a two-metre trunk or the "
                    "mouth; trumpets from a "
                    "buzzing valve at the trunk entrance.";
    d.usage = "Sub-bass rumbles, distorted brass leads";
    d.create = create_elephant;
    d.hints = {1, 2};
    return d;
}

std::vector<CreatureDef> build_registry() {
    std::vector<CreatureDef> all;
    // The order of this list fixes each animal's index in the registry. Definitions are resolved
    // before they are stored, because the stored ones are read-only.
    for (CreatureDef (*make)() : {songbird, seal, alligator, elephant}) all.push_back(resolved(make()));
    return all;
}

} // namespace

std::span<const CreatureDef> CREATURES() {
    static const std::vector<CreatureDef> registry = build_registry();
    return registry;
}

// Compares the whole key, case included. The pointer stays valid for the rest of the program
// because the registry is a constant static that is not resized.
const CreatureDef* find_creature(std::string_view key) {
    for (const CreatureDef& d : CREATURES())
        if (d.key == key) return &d;
    return nullptr;
}

} // namespace vocalith::creatures
