#pragma once
// The generators of the built-in beat sounds. Each appends its gestures to `out`, timed on its
// own axis, labelled with its pattern symbol, and leaves what is already in `out` alone.
// They run on the audio thread: they allocate only when `out` has to grow.
#include "phonetics/beatbox/BeatParams.h"

#include <vector>

namespace vocalith::beatbox {

void kick(const BeatParams& params, std::vector<Gesture>& out, double female, double child);
void hat(const BeatParams& params, std::vector<Gesture>& out, double female, double child);
void open_hat(const BeatParams& params, std::vector<Gesture>& out, double female, double child);
void snare(const BeatParams& params, std::vector<Gesture>& out, double female, double child);
void rimshot(const BeatParams& params, std::vector<Gesture>& out, double female, double child);
void inward_snare(const BeatParams& params, std::vector<Gesture>& out, double female, double child);
void tongue_click(const BeatParams& params, std::vector<Gesture>& out, double female, double child);
void lip_pop(const BeatParams& params, std::vector<Gesture>& out, double female, double child);
void crash(const BeatParams& params, std::vector<Gesture>& out, double female, double child);
void hum(const BeatParams& params, std::vector<Gesture>& out, double female, double child);

} // namespace vocalith::beatbox
