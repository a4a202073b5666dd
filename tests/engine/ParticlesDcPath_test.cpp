// The particles stage's path to ground: an offset under what the stage plays goes, the notes stay,
// and a silent cell stays exactly silent.
#include "ParticlesDcPath.h"
#include "EngineTestRate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(ParticlesDcPath, TakesAnOffsetOutAndKeepsTheLowestNotes) {
    // A 32.7 Hz note (the lowest C the strings play an octave down) riding on an offset of 0.01.
    Orvane::ParticlesDcPath path;
    path.Prepare(kRate);
    const double hz = 32.7;
    std::vector<float> left(48000), right(48000);
    for (std::size_t i = 0; i < left.size(); ++i) {
        const double note = 0.2 * std::sin(2.0 * 3.141592653589793 * hz * static_cast<double>(i) / kRate);
        left[i] = static_cast<float>(note + 0.01);
        right[i] = static_cast<float>(note - 0.01);
    }
    for (std::size_t i = 0; i < left.size(); i += kCell) path.Process(&left[i], &right[i], kCell);
    // The last half second, over whole periods of the note.
    const std::size_t count = static_cast<std::size_t>(std::floor(0.5 * hz) * kRate / hz);
    const std::size_t from = left.size() - count;
    double meanLeft = 0.0, meanRight = 0.0, peak = 0.0;
    for (std::size_t i = from; i < left.size(); ++i) {
        meanLeft += left[i];
        meanRight += right[i];
        peak = std::max(peak, static_cast<double>(std::fabs(left[i])));
    }
    EXPECT_LT(std::fabs(meanLeft / static_cast<double>(count)), 1e-4);
    EXPECT_LT(std::fabs(meanRight / static_cast<double>(count)), 1e-4);
    EXPECT_NEAR(peak, 0.2, 0.2 * 0.03) << "the note keeps its level within 3 %";
}

TEST(ParticlesDcPath, SilenceAtTheEndOfACellStaysSilentAndTheNextSoundStartsFromRest) {
    Orvane::ParticlesDcPath path;
    path.Prepare(kRate);
    std::vector<float> left(kCell, 0.5f), right(kCell, -0.5f);
    for (int cell = 0; cell < 10; ++cell) {
        std::fill(left.begin(), left.end(), 0.5f);
        std::fill(right.begin(), right.end(), -0.5f);
        path.Process(left.data(), right.data(), kCell);
    }
    // A fade that ends half-way through a cell: the rest of the cell is +0 and stays so.
    std::vector<float> silentLeft(kCell, 0.0f), silentRight(kCell, 0.0f);
    for (int i = 0; i < kCell / 2; ++i) {
        silentLeft[static_cast<std::size_t>(i)] = 0.5f * static_cast<float>(kCell / 2 - i) / (kCell / 2);
        silentRight[static_cast<std::size_t>(i)] = -silentLeft[static_cast<std::size_t>(i)];
    }
    path.Process(silentLeft.data(), silentRight.data(), kCell);
    for (int i = kCell / 2; i < kCell; ++i) {
        EXPECT_EQ(silentLeft[static_cast<std::size_t>(i)], 0.0f);
        EXPECT_FALSE(std::signbit(silentLeft[static_cast<std::size_t>(i)]));
        EXPECT_EQ(silentRight[static_cast<std::size_t>(i)], 0.0f);
    }
    // From rest, the first sample of a step passes all but the first step of the path.
    std::fill(left.begin(), left.end(), 0.5f);
    std::fill(right.begin(), right.end(), -0.5f);
    path.Process(left.data(), right.data(), kCell);
    EXPECT_NEAR(left[0], 0.5f * (1.0f - path.coefficient), 1e-7f);
    EXPECT_NEAR(right[0], -0.5f * (1.0f - path.coefficient), 1e-7f);
}

} // namespace
