#pragma once
// The frame the GPU benchmarks draw: about the size of the editor's window.

inline constexpr int kWidth = 1280;
inline constexpr int kHeight = 760;
