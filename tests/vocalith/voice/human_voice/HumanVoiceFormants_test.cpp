// The assembled voice has to sound like the vowel it is shaped for: the formants of a
// sustained "i" on the adult male body, measured by linear prediction.
#include "support/LpcFormants.h"

#include "anatomy/human/BodyPreset.h"
#include "control/articulators/ControlVector.h"
#include "voice/human_voice/HumanVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vocalith {
namespace {

TEST(HumanVoiceFormants, SustainedMaleIHasItsThreeFormants) {
    const double fs = 48000.0;
    HumanVoice voice(kBodyPresets[static_cast<std::size_t>(BodyKind::AdultMale)], 2, fs);
    const struct {
        std::size_t slot;
        double value;
    } i_targets[] = {{Slot::tbX, 3.683},   {Slot::tbY, 7.739},    {Slot::jaw, 0.413},  {Slot::lipAp, 1.046},
                     {Slot::lipProt, 0.0}, {Slot::lipWidth, 1.0}, {Slot::root, 0.514}, {Slot::larynx, 0.798},
                     {Slot::ttX, 6.545},   {Slot::ttY, 7.288},    {Slot::ttCurl, 0.0}};
    for (const auto& t : i_targets) voice.bank().set_rest_target(t.slot, t.value);
    SourceUpdate pitch;
    pitch.f0 = 110.0;
    voice.set_source(pitch);
    voice.set_gate(1.0);

    std::vector<float> out(static_cast<std::size_t>(fs));
    voice.render(out.data(), out.size());
    for (float v : out) ASSERT_TRUE(std::isfinite(v));

    // The articulators and the lung pressure have settled well before the second half.
    const std::vector<float> tail(out.begin() + static_cast<std::ptrdiff_t>(out.size() / 2), out.end());
    const std::vector<double> f = lpc_support::formants(tail, fs);
    const double expected[] = {337.0, 2225.0, 2901.0};
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(f[i], expected[i], 0.1 * expected[i]) << "F" << (i + 1);
}

} // namespace
} // namespace vocalith
