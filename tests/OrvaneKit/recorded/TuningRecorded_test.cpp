// The kit tuning's calls at the flat interface, against the recording fake.
#include "OrvaneKit/OrvaneTuning.h"

#include "FlatRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace OrvaneKit;

TEST(RecordedTuning, PushesOnlyWhenItPushesConsecutiveTables) {
    auto engine = std::make_shared<OrvaneKit::OrvaneEngine>(48000, 512);
    // Clearing after the engine is built leaves only the calls of the tunings.
    flat_recorder::reset();
    {
        // With false as the last argument, none of the four actions below may push a table. The
        // scope ends the tuning, so its destroy is recorded before the checks.
        OrvaneTuning quiet(engine, 14, false);
        quiet.selectEqualTemperament(19);
        quiet.setKey(60, 261.0);
        quiet.loadScala("x\n1\n2/1\n");
        quiet.refresh();
    }
    EXPECT_TRUE(flat_recorder::callsTo("orve_auto_set_freq_table").empty());
    EXPECT_EQ(flat_recorder::callsTo("orvt_tuning_destroy").size(), 1u);

    flat_recorder::reset();
    OrvaneTuning pushing(engine, 14, true);
    const auto pushes = flat_recorder::callsTo("orve_auto_set_freq_table");
    // With true, the constructor already pushes one table by itself.
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes[0].args.back(), "15");
    pushing.setKey(62, 293.66);
    // The key goes to the tuning before the new table is read and pushed.
    const auto& calls = flat_recorder::calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.back().name, "orve_auto_set_freq_table");
    // One push comes from the constructor and one from setKey.
    EXPECT_EQ(flat_recorder::callsTo("orve_auto_set_freq_table").size(), 2u);
    const auto key = std::find_if(calls.begin(), calls.end(),
                                  [](const auto& c) { return c.name == "orvt_tuning_set_key"; });
    ASSERT_NE(key, calls.end());
    EXPECT_EQ(key->args, (std::vector<std::string>{"h", "62", "293.66"}));
    // From the key call onward the temperament is not set again, so changing a key leaves the
    // chosen scale in place.
    EXPECT_TRUE(std::none_of(key, calls.end(),
                             [](const auto& c) { return c.name == "orvt_tuning_set_equal_temperament"; }));
}
