#pragma once
// Every sound the product ships, loaded the way the product loads it, and the measurements a
// listener would make of it: a short phrase with its tail, and one note alone.
//
// Loading paths:
// - the kit's sounds (curated library documents, built-in sounds, the four factory sounds) go
//   through the kit's whole-patch push into a real engine;
// - the instrument bank's presets through the plug-in object, selected as the application host
//   selects them;
// - the application's starting patch through the state-restore push the application uses.
#include "orvane.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace shipped_sounds {

inline constexpr double kRate = 48000.0;
inline constexpr int kBlock = 256;

// One loaded sound, ready to play: notes as a host's MIDI gives them, audio in blocks.
class Player {
public:
    virtual ~Player() = default;
    virtual void noteOn(int note, int velocity) = 0;
    virtual void noteOff(int note) = 0;
    // n <= kBlock frames into left and right.
    virtual void render(float* left, float* right, int n) = 0;
    // The engine that plays the sound.
    virtual OrvaneEngine* engine() const = 0;
};

struct Sound {
    std::string name;   // the sound's display name
    std::string origin; // "library", "built-in", "factory", "bank" or "start"
    int model = 0;      // resonator model of voice A
    int polyphony = 1;  // polyphony as the voice runs it (1, 2 or 4)
    std::function<std::unique_ptr<Player>()> load;

    std::string label() const { return origin + " \"" + name + "\""; }
};

// All 64 sounds, kit sounds first (curated order, then the factory sounds), then the bank, then
// the starting patch.
const std::vector<Sound>& allSounds();
const Sound* findSound(const std::string& origin, const std::string& name);

// A stereo recording.
struct Take {
    std::vector<float> left, right;
    double seconds() const { return static_cast<double>(left.size()) / kRate; }
};

// Renders `seconds` more into the take (whole blocks, the last one cut).
void renderInto(Player& player, Take& take, double seconds);

// The phrase: notes 48, 55, 60, 64, 67 and 72 at velocity 100, one every 0.25 s, each held 0.5 s,
// then silence up to `totalSeconds`. The last note-off falls at kPhraseEnd.
inline constexpr double kPhraseEnd = 1.75;
Take playPhrase(const Sound& sound, double totalSeconds);
// Note 60 alone at velocity 100, held 0.5 s, rendered for `seconds`.
Take playNote60(const Sound& sound, double seconds);
// The chord 48, 55, 60, 64 at velocity 100, held `heldSeconds` (1 s unless given), then silence up
// to `totalSeconds`.
inline constexpr double kChordEnd = 1.0;
Take playChord(const Sound& sound, double totalSeconds, double heldSeconds = kChordEnd);

// Measurements.
double peak(const Take& take, double from, double to);
bool allFinite(const Take& take);
// Largest |mean| of either channel over whole seconds from `from` to the end.
double worstSecondMean(const Take& take, double from, double* atSecond = nullptr);
// Left-to-right balance in dB (positive: right louder) over [from, to).
double balanceDb(const Take& take, double from, double to);
// Frequency of the strongest partial within +-100 cents of `expectedHz` in the mono sum over
// [from, to), refined on a fine grid; 0 when nothing sounds there.
double partialNear(const Take& take, double from, double to, double expectedHz);
double centsBetween(double hz, double referenceHz);
double dbfs(double amplitude);
// RMS of both channels over [from, to), in dBFS.
double rmsDb(const Take& take, double from, double to);
// The largest rise of the level (RMS over 0.5 s windows, a window every 0.25 s) from one window to
// the window 2 s later, from `from` on, counting only rises that end above `floorDb`; `atSecond`
// gets the start of the earlier window. 0 when nothing rises.
double largestRiseOver2s(const Take& take, double from, double floorDb, double* atSecond = nullptr);

} // namespace shipped_sounds
