#pragma once
// The rate and the block the tests of the engine's stages run them at.

inline constexpr double kRate = 48000.0;
inline constexpr int kCell = 64;
