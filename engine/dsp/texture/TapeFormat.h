#pragma once
// The four storage formats of the texture engine's tape and the four playback engines, by the
// integer codes the editor kit shares with the engine.
#include <array>
#include <cstdint>

#include "texture/AudioBuffer.h"
#include "texture/MuLaw.h"

namespace Orvane {

// Tape modes: stereo16, muLawStereo, mono16, muLawMono.
inline constexpr int32_t kTapeStereo16 = 0;
inline constexpr int32_t kTapeMuLawStereo = 1;
inline constexpr int32_t kTapeMono16 = 2;
inline constexpr int32_t kTapeMuLawMono = 3;

// Engine modes: granular clouds, looping delay, WSOLA stretch, phase vocoder.
inline constexpr int32_t kEngineGranular = 0;
inline constexpr int32_t kEngineLoopingDelay = 1;
inline constexpr int32_t kEngineStretch = 2;
inline constexpr int32_t kEngineSpectral = 3;

inline constexpr int32_t kModeCount = 4;

struct TapeFormat {
    int32_t channels;
    int32_t bytesPerSample;
    texture::Resolution resolution;
    uint8_t silenceByte;
};

inline constexpr std::array<TapeFormat, kModeCount> kTapeFormats = {{
    {2, 2, texture::Resolution::Linear16, 0},
    {2, 1, texture::Resolution::MuLaw8, texture::kMuLawSilence},
    {1, 2, texture::Resolution::Linear16, 0},
    {1, 1, texture::Resolution::MuLaw8, texture::kMuLawSilence},
}};

constexpr bool IsValidMode(int32_t mode) noexcept { return mode >= 0 && mode < kModeCount; }

// A mode number outside 0..3 counts as stereo16, so no lookup ever leaves the table.
constexpr const TapeFormat& FormatOf(int32_t tapeMode) noexcept {
    return kTapeFormats[static_cast<std::size_t>(IsValidMode(tapeMode) ? tapeMode : 0)];
}

// Samples per channel the tape memory holds in a mode, less the interpolation tail.
constexpr int32_t RawTapeCapacity(int32_t tapeBytes, int32_t tapeMode) noexcept {
    const TapeFormat& f = FormatOf(tapeMode);
    return tapeBytes / f.channels / f.bytesPerSample - texture::kInterpolationTail;
}

} // namespace Orvane
