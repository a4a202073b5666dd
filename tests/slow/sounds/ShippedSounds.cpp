/*
 * Turns a shipped sound into a recording and puts numbers on it. The list is built once, and the
 * load function of a sound creates a fresh player, so one take starts without the state the last
 * one left behind. The play functions send notes to that player and let renderInto append audio to
 * a Take, which the measurements then read by time in seconds through frameAt. The random source
 * is shared by the whole program: a player's constructor reseeds it before creating its engine or
 * plug-in object, so finish one take before loading the next sound.
 */
#include "ShippedSounds.h"

#include "FactoryPreset.h"
#include "Mirelume.h"
#include "ParamInfo.h"
#include "QvModStateRestoreShim.h"
#include "foundation/MainQueue.h"
#include "orvane.h"

#include <OrvaneKit/EasyPreset.h>
#include <OrvaneKit/OrvaneEngine.h>
#include <OrvaneKit/OrvaneFactoryPresets.h>
#include <OrvaneKit/OrvanePatch.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace shipped_sounds {

namespace {

// The random source some resonators and the particles draw from: the same start for every sound,
// so every run hears the same thing.
constexpr std::uint32_t kSeed = 20261217;

// The plug-in object reads and writes preferences: a folder of the program's own, made once.
void UseOwnConfigFolder() {
    // The static initialiser limits this to one folder per program run. mkdtemp writes the chosen
    // name into the array it is given, hence a local array and not a literal, and setenv copies
    // the value, so the array may go out of scope. If no folder can be made, the environment stays
    // as it was.
    static const bool done = [] {
        char pattern[] = "/tmp/mirelume-sounds-XXXXXX";
        if (const char* dir = mkdtemp(pattern)) setenv("XDG_CONFIG_HOME", dir, 1);
        return true;
    }();
    (void)done;
}

// Some of the engine's tables are built on first use and draw from the shared random source while
// they are; one engine made and dropped before the first seed makes every sound hear the same
// random numbers whether it plays first in its program or later.
void Seed() {
    static const bool warmed = [] {
        orve_destroy(orve_create(kBlock, kRate));
        return true;
    }();
    (void)warmed;
    // Has to follow the warm-up, which draws from the same source and would otherwise shift the
    // numbers the first sound hears.
    orve_debug_seed_dsp_rng_for_test(kSeed);
}

// Maps a requested polyphony to what the voice runs: 4 and above give 4, exactly 2 gives 2, and
// the rest give 1, so a request for 3 plays as a single voice.
int voicePolyphony(std::int64_t requested) { return requested >= 4 ? 4 : requested == 2 ? 2 : 1; }

// A sound pushed into a real engine through the kit.
class KitPlayer final : public Player {
public:
    explicit KitPlayer(const OrvaneKit::OrvanePresetParams& params) {
        Seed();
        engine_ = std::make_unique<OrvaneKit::OrvaneEngine>(kRate, kBlock);
        OrvaneKit::OrvanePatch::apply(params, *engine_, true, true);
    }
    // The application's starting patch: its document through the application's state push.
    explicit KitPlayer(const std::vector<std::uint8_t>& document) {
        // Seeding comes before the engine exists, so whatever its construction draws is repeatable
        // too.
        Seed();
        engine_ = std::make_unique<OrvaneKit::OrvaneEngine>(kRate, kBlock);
        pushed = MirelumeApp::QvModStateRestoreShim::pushPatch(
            engine_->renderHandle(), kRate, kBlock, document.data(),
            static_cast<std::int64_t>(document.size()), nullptr, nullptr, nullptr);
    }
    void noteOn(int note, int velocity) override {
        orve_note_on_host(engine_->renderHandle(), static_cast<float>(note), velocity);
    }
    void noteOff(int note) override { orve_note_off_host(engine_->renderHandle(), static_cast<float>(note)); }
    void render(float* left, float* right, int n) override {
        orve_render(engine_->renderHandle(), nullptr, left, right, n);
    }
    // The handle is borrowed: the player owns the engine, and the pointer dies with it.
    OrvaneEngine* engine() const override { return engine_->renderHandle(); }
    // Outcome of the document push. It keeps its initial true for a sound applied from parameters,
    // where there is no such result.
    bool pushed = true;

private:
    std::unique_ptr<OrvaneKit::OrvaneEngine> engine_;
};

// An instrument bank preset, selected in the plug-in object as the application host selects it,
// played through the object's MIDI input and block processing.
class BankPlayer final : public Player {
public:
    explicit BankPlayer(int index) {
        // The environment variable must be in place before the plug-in object is made, since that
        // object reads preferences.
        UseOwnConfigFolder();
        Seed();
        iplug::InstanceInfo info;
        info.edition = iplug::EEdition::kApplication;
        plug_.reset(static_cast<Mirelume*>(iplug::MakePlug(info)));
        plug_->SetHost("standalone", 0x10401);
        plug_->OnParamReset(iplug::EParamSource::kReset);
        plug_->OnActivate(true);
        // Block size and rate are set before OnReset, and the preset is selected only after it, so
        // the selection lands on an object already prepared for playing.
        plug_->SetBlockSize(kBlock);
        plug_->SetSampleRate(kRate);
        plug_->OnReset();
        plug_->selectPreset(index);
        // Runs the work still pending on the hand-driven queue, so none of it is left over when
        // the first note arrives.
        clock_.runPending();
    }
    void noteOn(int note, int velocity) override {
        plug_->ProcessMidiMsg(iplug::IMidiMsg::NoteOn(0, note, velocity));
    }
    void noteOff(int note) override { plug_->ProcessMidiMsg(iplug::IMidiMsg::NoteOff(0, note)); }
    void render(float* left, float* right, int n) override {
        // The inputs are buffers filled with zeros, so the sound is played without audio coming
        // in. All four buffers hold kBlock frames, which is why n must not exceed that. The object
        // works in double, and the result is narrowed to float for the Take.
        double* ins[2] = {inL_.data(), inR_.data()};
        double* outs[2] = {outL_.data(), outR_.data()};
        plug_->AppProcess(ins, outs, n);
        for (int i = 0; i < n; ++i) {
            left[i] = static_cast<float>(outL_[static_cast<std::size_t>(i)]);
            right[i] = static_cast<float>(outR_[static_cast<std::size_t>(i)]);
        }
    }
    OrvaneEngine* engine() const override { return plug_->engine(); }

private:
    // Declared before the plug-in object so that it is constructed first and destroyed last, and
    // outlives whatever the object does in its destructor.
    foundation::ManualDriver clock_;
    std::unique_ptr<Mirelume> plug_;
    std::vector<double> inL_ = std::vector<double>(kBlock, 0.0), inR_ = std::vector<double>(kBlock, 0.0);
    std::vector<double> outL_ = std::vector<double>(kBlock, 0.0), outR_ = std::vector<double>(kBlock, 0.0);
};

Sound kitSound(std::string name, std::string origin, const OrvaneKit::OrvanePresetParams& params) {
    Sound s;
    s.name = std::move(name);
    s.origin = std::move(origin);
    s.model = static_cast<int>(params.resonatorModel);
    s.polyphony = voicePolyphony(params.resonatorPolyphony);
    // Captures the parameters by value: the function is called long after the preset list it was
    // built from has gone.
    s.load = [params] { return std::make_unique<KitPlayer>(params); };
    return s;
}

std::vector<Sound> buildSounds() {
    std::vector<Sound> sounds;
    // The curated list: the built-in sounds written out in the kit, then the library documents
    // (OrvaneKit/library), each named by its place in the list.
    const std::vector<OrvaneKit::EasyPreset> curated = OrvaneKit::EasyPreset::curated();
    // The curated list does not say where an entry came from, so its origin is worked out by name:
    // a name found in a library group makes it "library", and the others are "built-in".
    std::vector<std::string> libraryNames;
    for (const auto& group : OrvaneKit::EasyPreset::libraryGroups())
        for (const auto& preset : group.presets) libraryNames.push_back(preset.name);
    for (const auto& preset : curated) {
        const bool library =
            std::find(libraryNames.begin(), libraryNames.end(), preset.name) != libraryNames.end();
        sounds.push_back(kitSound(preset.name, library ? "library" : "built-in", preset.params));
    }
    for (const auto& preset : OrvaneKit::OrvaneFactoryPresets::all())
        sounds.push_back(kitSound(preset.name, "factory", preset.params));

    qvbrain::setActiveFactoryBank(false);
    for (int i = 0; i < qvbrain::factoryPresetCount(); ++i) {
        const qvbrain::FactoryPreset& preset = qvbrain::factoryPreset(i);
        Sound s;
        s.name = preset.name;
        s.origin = "bank";
        s.model = static_cast<int>(preset.params[qvbrain::param::resonatorModel]);
        // Rounded before the mapping, so a stored 1.999 counts as two voices instead of being cut
        // to one.
        s.polyphony = voicePolyphony(std::lround(preset.params[qvbrain::param::resonatorPolyphony]));
        // Only the index is kept, and BankPlayer selects by it later, so it must still mean the
        // same preset at that time.
        s.load = [i] { return std::make_unique<BankPlayer>(i); };
        sounds.push_back(std::move(s));
    }

    const auto start = MirelumeApp::QvModStateRestoreShim::desktopInitPatch();
    Sound s;
    s.name = "Starting patch";
    s.origin = "start";
    // Decoding only fills in the descriptive fields; the player gets the raw bytes. If the patch
    // is absent or does not decode, model 0 and polyphony 1 stand, and the entry is still listed,
    // so the list length does not depend on it.
    if (start) {
        const auto params = OrvaneKit::OrvanePresetParams::decode(
            std::string_view(reinterpret_cast<const char*>(start->data()), start->size()));
        if (params) {
            s.model = static_cast<int>((*params).resonatorModel);
            s.polyphony = voicePolyphony((*params).resonatorPolyphony);
        }
    }
    const std::vector<std::uint8_t> document = start ? *start : std::vector<std::uint8_t>{};
    s.load = [document] { return std::make_unique<KitPlayer>(document); };
    sounds.push_back(std::move(s));
    return sounds;
}

} // namespace

const std::vector<Sound>& allSounds() {
    // Built on the first call and never changed afterwards, so references and the pointers from
    // findSound stay valid while the program runs normally.
    static const std::vector<Sound> sounds = buildSounds();
    return sounds;
}

const Sound* findSound(const std::string& origin, const std::string& name) {
    for (const Sound& s : allSounds())
        if (s.origin == origin && s.name == name) return &s;
    // Both origin and name must match, because different origins can ship the same name.
    return nullptr;
}

void renderInto(Player& player, Take& take, double seconds) {
    float left[kBlock], right[kBlock];
    // A length of 0.25 s is 12000 frames: 46 full blocks and a last one of 224. Zero or negative
    // seconds render nothing, which the play functions rely on when the requested total is already
    // reached.
    for (long frames = std::lround(seconds * kRate); frames > 0; frames -= kBlock) {
        const int n = static_cast<int>(std::min<long>(frames, kBlock));
        player.render(left, right, n);
        take.left.insert(take.left.end(), left, left + n);
        take.right.insert(take.right.end(), right, right + n);
    }
}

Take playPhrase(const Sound& sound, double totalSeconds) {
    static constexpr int kNotes[6] = {48, 55, 60, 64, 67, 72};
    const auto player = sound.load();
    Take take;
    // Events on the block grid nearest their times: every 0.25 s a note starts, and the one that
    // started 0.5 s before ends.
    for (int step = 0; step < 8; ++step) {
        // Steps 6 and 7 only release notes. The last release, note 72, comes at step 7, that is at
        // 7 x 0.25 = 1.75 s, which must agree with kPhraseEnd.
        if (step >= 2) player->noteOff(kNotes[step - 2]);
        if (step < 6) player->noteOn(kNotes[step], 100);
        renderInto(*player, take, 0.25);
    }
    // The steps above fill 2 s, so a smaller total still returns 2 s.
    renderInto(*player, take, totalSeconds - take.seconds());
    return take;
}

Take playNote60(const Sound& sound, double seconds) {
    const auto player = sound.load();
    Take take;
    player->noteOn(60, 100);
    renderInto(*player, take, 0.5);
    player->noteOff(60);
    // With seconds at 0.5 the release is sent but nothing after it is recorded.
    renderInto(*player, take, seconds - 0.5);
    return take;
}

Take playChord(const Sound& sound, double totalSeconds, double heldSeconds) {
    static constexpr int kNotes[4] = {48, 55, 60, 64};
    const auto player = sound.load();
    Take take;
    for (int note : kNotes) player->noteOn(note, 100);
    renderInto(*player, take, heldSeconds);
    for (int note : kNotes) player->noteOff(note);
    renderInto(*player, take, totalSeconds - take.seconds());
    return take;
}

namespace {
std::size_t frameAt(const Take& take, double seconds) {
    // Clamped at both ends, so a time before the start or past the end cannot index outside the
    // take; 0.5 s gives frame 24000. The callers that subtract two results need from <= to, as the
    // difference is unsigned.
    return std::min(take.left.size(), static_cast<std::size_t>(std::max(0.0, std::round(seconds * kRate))));
}
} // namespace

double peak(const Take& take, double from, double to) {
    double p = 0.0;
    // A NaN sample loses each comparison and leaves p unchanged, so this cannot stand in for
    // allFinite. An empty range gives 0.
    for (std::size_t i = frameAt(take, from); i < frameAt(take, to); ++i)
        p = std::max(
            {p, static_cast<double>(std::fabs(take.left[i])), static_cast<double>(std::fabs(take.right[i]))});
    return p;
}

bool allFinite(const Take& take) {
    for (std::size_t i = 0; i < take.left.size(); ++i)
        if (!std::isfinite(take.left[i]) || !std::isfinite(take.right[i])) return false;
    return true;
}

double worstSecondMean(const Take& take, double from, double* atSecond) {
    double worst = 0.0;
    // Only whole seconds count, and a shorter remainder is left out. From 1.75 s in a take of
    // 18.75 s there are 17 windows; the 1e-9 keeps rounding from dropping the last.
    for (double t = from; t + 1.0 <= take.seconds() + 1e-9; t += 1.0) {
        double sl = 0.0, sr = 0.0;
        const std::size_t a = frameAt(take, t), b = frameAt(take, t + 1.0);
        for (std::size_t i = a; i < b; ++i) {
            sl += take.left[i];
            sr += take.right[i];
        }
        const double n = static_cast<double>(std::max<std::size_t>(b - a, 1));
        // The channels are averaged apart, so offsets of +0.002 and -0.002 read as 0.002 instead
        // of cancelling.
        const double m = std::max(std::fabs(sl / n), std::fabs(sr / n));
        if (m > worst) {
            worst = m;
            if (atSecond) *atSecond = t;
        }
    }
    return worst;
}

double balanceDb(const Take& take, double from, double to) {
    // The tiny starting energies keep the ratio finite: two silent channels give 0 dB. A right
    // channel at twice the left's amplitude has four times the energy, about +6 dB.
    double el = 1e-30, er = 1e-30;
    for (std::size_t i = frameAt(take, from); i < frameAt(take, to); ++i) {
        el += static_cast<double>(take.left[i]) * take.left[i];
        er += static_cast<double>(take.right[i]) * take.right[i];
    }
    return 10.0 * std::log10(er / el);
}

double partialNear(const Take& take, double from, double to, double expectedHz) {
    const std::size_t a = frameAt(take, from), b = frameAt(take, to);
    const std::size_t n = b - a;
    if (n < 16) return 0.0;
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        // A Hann window fades both ends to zero, so that neighbouring partials leak less into the
        // scanned range and pull the peak less.
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                              static_cast<double>(n - 1));
        x[i] = w * (static_cast<double>(take.left[a + i]) + take.right[a + i]);
    }
    const auto magnitude = [&](double hz) {
        const double step = 2.0 * std::numbers::pi * hz / kRate;
        // Goertzel at an arbitrary frequency.
        const double c = 2.0 * std::cos(step);
        double s1 = 0.0, s2 = 0.0;
        for (double v : x) {
            const double s0 = v + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        // Power from the last two filter states; rounding can take it just below zero, which the
        // max catches before the root.
        return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2));
    };
    // Coarse scan in 2-cent steps over +-100 cents, then a fine one around the best.
    double best = 0.0, bestHz = 0.0;
    // 1200 cents make an octave, so the scan spans a semitone either way. A louder partial just
    // outside can leave the best value at the edge of the range.
    for (double cents = -100.0; cents <= 100.0; cents += 2.0) {
        const double hz = expectedHz * std::exp2(cents / 1200.0);
        const double m = magnitude(hz);
        if (m > best) {
            best = m;
            bestHz = hz;
        }
    }
    // Silence ends here. Passed on to centsBetween, the 0 becomes minus infinity, which no
    // tolerance accepts as in tune.
    if (best <= 0.0) return 0.0;
    // Held apart from bestHz, which changes during the fine scan and would otherwise move the
    // grid. Two cents either way reach the neighbouring coarse steps.
    const double centre = bestHz;
    for (double cents = -2.0; cents <= 2.0; cents += 0.1) {
        const double hz = centre * std::exp2(cents / 1200.0);
        const double m = magnitude(hz);
        if (m > best) {
            best = m;
            bestHz = hz;
        }
    }
    return bestHz;
}

double centsBetween(double hz, double referenceHz) { return 1200.0 * std::log2(hz / referenceHz); }

// The floor turns silence into -240 dB instead of minus infinity; an amplitude of 0.5 gives about
// -6 dB.
double dbfs(double amplitude) { return 20.0 * std::log10(std::max(amplitude, 1e-12)); }

double rmsDb(const Take& take, double from, double to) {
    double sum = 0.0;
    const std::size_t a = frameAt(take, from), b = frameAt(take, to);
    for (std::size_t i = a; i < b; ++i)
        sum += static_cast<double>(take.left[i]) * take.left[i] +
               static_cast<double>(take.right[i]) * take.right[i];
    // Both channels share one mean, so a sound on one side only reads 3 dB lower than the same
    // signal on both. The 1e-24 below is a power, which puts the floor at the same -240 dB as in
    // dbfs.
    const double n = 2.0 * static_cast<double>(std::max<std::size_t>(b - a, 1));
    return 10.0 * std::log10(std::max(sum / n, 1e-24));
}

double largestRiseOver2s(const Take& take, double from, double floorDb, double* atSecond) {
    double worst = 0.0;
    for (double t = from; t + 2.5 <= take.seconds() + 1e-9; t += 0.25) {
        const double later = rmsDb(take, t + 2.0, t + 2.5);
        // Tests the later window, so a climb from -90 to -75 dB is ignored with a floor of -70,
        // while one from -90 to -60 counts as 30 dB.
        if (later < floorDb) continue;
        const double rise = later - rmsDb(take, t, t + 0.5);
        // Starting from 0 means falls are never reported, and atSecond keeps the caller's value
        // when nothing rises.
        if (rise > worst) {
            worst = rise;
            if (atSecond) *atSecond = t;
        }
    }
    return worst;
}

} // namespace shipped_sounds
