#pragma once
// The control vector shared by gestures, the articulator bank and the phonetic data:
// 17 smoothed articulators followed by 5 source controls, addressed by slot index.
#include <array>
#include <cstddef>
#include <string_view>

namespace vocalith {

inline constexpr std::size_t kArticulatorCount = 17;
inline constexpr std::size_t kSourceControlCount = 5;
inline constexpr std::size_t kSlotCount = kArticulatorCount + kSourceControlCount;

// Slot indices. Wrapped in a struct so the short names stay out of the package namespace
// while still converting to an index (`Slot::tbX`).
struct Slot {
    enum : std::size_t {
        jaw = 0,
        tbX,
        tbY,
        ttX,
        ttY,
        ttCurl,
        root,
        lipAp,
        lipProt,
        lipWidth,
        labiodental,
        velum,
        larynx,
        epilarynx,
        ventricular,
        lateral,
        dorsum,
        aspiration,
        glottalClosure,
        lungDrive,
        pitchHz,
        vibratoDepth,
    };
};
static_assert(Slot::dorsum + 1 == kArticulatorCount);
static_assert(Slot::vibratoDepth + 1 == kSlotCount);

// The names under which the built-in data writes each slot, in slot order.
inline constexpr std::array<std::string_view, kSlotCount> kSlotNames = {"jaw",
                                                                        "tbX",
                                                                        "tbY",
                                                                        "ttX",
                                                                        "ttY",
                                                                        "ttCurl",
                                                                        "root",
                                                                        "lipAp",
                                                                        "lipProt",
                                                                        "lipWidth",
                                                                        "labiodental",
                                                                        "velum",
                                                                        "larynx",
                                                                        "epilarynx",
                                                                        "ventricular",
                                                                        "lateral",
                                                                        "dorsum",
                                                                        "aspiration",
                                                                        "glottalClosure",
                                                                        "lungDrive",
                                                                        "pitchHz",
                                                                        "vibratoDepth"};

// Index of the slot with this exact name, or -1 when no slot has it.
int slot_index(std::string_view name) noexcept;

// Clamp range and natural rate (Hz) of one articulator.
struct ArticulatorLimits {
    double minimum;
    double maximum;
    double rate;
};

inline constexpr std::array<ArticulatorLimits, kArticulatorCount> kArticulatorLimits = {{
    {-0.1, 2.6, 10.0},  // jaw
    {1.0, 4.8, 12.0},   // tbX
    {4.8, 9.2, 12.0},   // tbY
    {3.5, 8.0, 13.0},   // ttX
    {5.0, 10.8, 13.0},  // ttY
    {0.0, 1.0, 9.0},    // ttCurl
    {-1.0, 1.0, 9.0},   // root
    {-0.4, 2.4, 11.0},  // lipAp
    {-0.2, 1.5, 11.0},  // lipProt
    {0.0, 1.0, 11.0},   // lipWidth
    {0.0, 1.0, 10.0},   // labiodental
    {-0.25, 1.4, 12.0}, // velum
    {-1.6, 1.6, 8.0},   // larynx
    {0.0, 1.0, 6.0},    // epilarynx
    {0.0, 1.0, 6.0},    // ventricular
    {0.0, 1.0, 10.0},   // lateral
    {0.0, 1.0, 9.0},    // dorsum
}};

// Neutral positions: where every articulator starts and rests.
inline constexpr std::array<double, kArticulatorCount> kArticulatorNeutral = {
    0.6, 2.9, 6.85, 6.45, 7.3, 0.0, 0.0, 0.7, 0.2, 0.5, 0.0, -0.15, 0.0, 0.0, 0.0, 0.0, 0.0};

// What evaluating the gesture score yields for one slot, and what the bank consumes:
// the weighted mean target, the summed weight (0 = untouched) and the largest rate factor.
struct SlotOutput {
    double value = 0.0;
    double weight = 0.0;
    double rate = 1.0;
};

using SlotOutputs = std::array<SlotOutput, kSlotCount>;

} // namespace vocalith
