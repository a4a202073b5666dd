#pragma once
// Where a played note drops its ink in the ink skins, and the radial gusts that stir the basin
// while sound goes on. A new phrase starts a new row and every note lands at the height of the row
// and a horizontal place given by its pitch; repeating a pitch scatters the blots on a widening
// golden-angle spiral with less dye and a harder push, and moving to another pitch relaxes that.
#include "OrvaneKit/Simulations/Point2.h"

#include <cstdint>
#include <vector>

namespace OrvaneKit {

struct InkNoteScatter {
    struct NoteBlot {
        Point2 position; // canvas units in [0, 1]
        float dyeScale = 1.0f;
        Point2 stirVel; // cells/s

        bool operator==(const NoteBlot&) const = default;
    };

    struct Gust {
        Point2 position;
        Point2 velocity;

        bool operator==(const Gust&) const = default;
    };

    // Settings.
    double phraseGap = 0.6;              // seconds of silence that start a new phrase
    float moveThresholdSemitones = 1.0f; // pitch change that counts as a move
    float dyeBackoff = 0.7f;             // dye taken off per unit of repetition
    float scatterRadiusMax = 0.15f;      // scatter radius at full repetition
    float repStep = 0.2f;                // repetition added per repeated note
    float stirGain = 60.0f;              // stir speed at full repetition, cells/s
    float energySmoothing = 0.15f;       // per call
    float silenceFloor = 0.02f;          // smoothed energy below which there are no gusts
    std::int64_t gustCount = 2;          // gusts per call
    float gustSpeed = 120.0f;            // cells/s at energy 1

    // The velocity does not change where the blot lands.
    NoteBlot note(float midiNote, float velocity, double time);
    // Gusts on seven rings around the centre, pushing outwards in proportion to the smoothed
    // energy. A non-finite energy counts as silence, so one damaged frame cannot stop the gusts
    // for good. The time does not change the result.
    std::vector<Gust> gusts(float energy, double time);

    std::uint32_t eventCounter() const { return eventCounter_; }
    float repEnv() const { return repEnv_; }
    float blotY() const { return blotY_; }
    float smoothedEnergy() const { return smoothedEnergy_; }
    std::uint32_t gustCounter() const { return gustCounter_; }

    bool operator==(const InkNoteScatter&) const = default;

private:
    std::uint32_t eventCounter_ = 0;
    float lastMidiNote_ = -1000.0f;
    double lastNoteAt_ = -1000.0;
    float repEnv_ = 0.0f;
    float blotY_ = 0.42f;
    float smoothedEnergy_ = 0.0f;
    std::uint32_t gustCounter_ = 0;
};

} // namespace OrvaneKit
