#pragma once
// The word board's passages and their attributions, built into the program: 370 short texts
// (proverbs, lines by authors long out of copyright and lines written for this program) in upper
// case with single spaces, and for each the name of its source. The voice block sings the same
// passages by index.
#include <array>
#include <cstdint>
#include <string_view>

namespace MirelumeApp::SplitFlapCorpus {

inline constexpr std::int64_t count = 370;

extern const std::array<std::string_view, count> passages;
extern const std::array<std::string_view, count> attributions;

// The smallest character count among the passages, spaces included.
std::int64_t shortestPassage();

// Any index, taken modulo the corpus (negative ones too).
std::string_view passage(std::int64_t index);
std::string_view attribution(std::int64_t index);

} // namespace MirelumeApp::SplitFlapCorpus
