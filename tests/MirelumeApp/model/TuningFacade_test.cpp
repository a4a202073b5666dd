// The tuning through a real facade and engine: after a bank scale is chosen the auto-player plays
// only pitches of the composed table (fractional ones for 19 tones to the octave) and echoes them
// on its MIDI output; after STANDARD its echoes are whole notes again.
#include "FacadeFixture.h"

#include <orvane.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

using namespace MirelumeTest;

class TuningFacade : public FacadeTest {
protected:
    // Auto-player note-ons echoed while rendering `blocks` blocks.
    std::vector<float> echoedNotes(int blocks) {
        std::vector<float> notes;
        std::array<CMidiOutEvent, 64> events{};
        for (int b = 0; b < blocks; ++b) {
            real.render(1);
            const int n = orve_drain_midi_out(real.h(), events.data(), static_cast<int>(events.size()));
            for (int i = 0; i < n; ++i) {
                const auto& e = events[static_cast<std::size_t>(i)];
                if (e.source == 1 && e.kind == 0) notes.push_back(e.note);
            }
        }
        return notes;
    }
};

TEST_F(TuningFacade, TheAutoPlayerPlaysTheComposedTable) {
    auto& f = open();
    auto& tuning = f.tuningModel();
    std::int64_t edo19 = 0;
    for (std::size_t i = 0; i < tuning.bankEntries.get().size(); ++i)
        if (tuning.bankEntries.get()[i].name == "19-EDO") edo19 = static_cast<std::int64_t>(i);
    ASSERT_GT(edo19, 0);
    std::vector<float> table;
    tuning.setPushObserver([&](MirelumeApp::TuningModel::Push kind, std::span<const float> values) {
        if (kind == MirelumeApp::TuningModel::Push::autoTable) table.assign(values.begin(), values.end());
    });
    tuning.selectBankScale(edo19);
    ASSERT_FALSE(table.empty());
    f.autoDriver().start();

    // About six seconds of playing.
    const std::vector<float> tuned = echoedNotes(600);
    ASSERT_GE(tuned.size(), 4u);
    int fractional = 0;
    for (float note : tuned) {
        bool inTable = false;
        for (float t : table) inTable = inTable || std::fabs(note - t) < 1e-3f;
        EXPECT_TRUE(inTable) << note;
        fractional += std::fabs(note - std::round(note)) > 1e-3f ? 1 : 0;
    }
    EXPECT_GT(fractional, 0);

    tuning.selectBankScale(0);
    const std::vector<float> plain = echoedNotes(600);
    ASSERT_GE(plain.size(), 4u);
    for (float note : plain) EXPECT_EQ(note, std::round(note));
}

} // namespace
