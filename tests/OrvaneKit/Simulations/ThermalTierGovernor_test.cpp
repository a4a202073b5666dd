/*
 * Plays timed pressure reports through a governor and checks the quality offset after each one.
 * Serious and critical pressure lower the offset at once, to -1 and -2, and a milder report does
 * not raise it again. Only an unbroken nominal stretch does, by one step for each full delay, so
 * the order and times of the reports decide the result.
 */
#include "OrvaneKit/Simulations/ThermalTierGovernor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using OrvaneKit::ThermalTierGovernor;
using Pressure = ThermalTierGovernor::Pressure;

namespace {

struct Report {
    Pressure pressure;
    double now;
    std::int64_t expectedOffset;
};

struct Sequence {
    const char* name;
    std::vector<Report> reports;
};

TEST(ThermalTierGovernor, CallSequences) {
    // Fair at 20 ends the stretch begun at 1, so the count restarts at 25 and the step comes at
    // 55. When the clock jumps from 100 back to 50, the wait still counts from 100 and ends at
    // 130.
    const Sequence sequences[] = {
        {"drops at once, min of drops", {{Pressure::critical, 0, -2}, {Pressure::serious, 0, -2}}},
        {"serious then critical", {{Pressure::serious, 0, -1}, {Pressure::critical, 1, -2}}},
        {"recovers one step per full delay",
         {{Pressure::critical, -1, -2},
          {Pressure::nominal, 0, -2},
          {Pressure::nominal, 10, -2},
          {Pressure::nominal, 30, -1},
          {Pressure::nominal, 45, -1},
          {Pressure::nominal, 60, 0}}},
        {"fair restarts the wait without lowering",
         {{Pressure::serious, 0, -1},
          {Pressure::nominal, 1, -1},
          {Pressure::fair, 20, -1},
          {Pressure::nominal, 25, -1},
          {Pressure::nominal, 50, -1},
          {Pressure::nominal, 55, 0}}},
        {"a clock running backwards never recovers early",
         {{Pressure::critical, 0, -2},
          {Pressure::nominal, 100, -2},
          {Pressure::nominal, 50, -2},
          {Pressure::nominal, 129, -2},
          {Pressure::nominal, 130, -1}}},
        {"nominal at full quality stays put", {{Pressure::nominal, 0, 0}, {Pressure::nominal, 100, 0}}},
    };
    for (const auto& sequence : sequences) {
        ThermalTierGovernor governor(30.0);
        for (const auto& report : sequence.reports) {
            EXPECT_EQ(governor.update(report.pressure, report.now), report.expectedOffset)
                << sequence.name << " at " << report.now;
            // Reading the offset must agree with what update just returned.
            EXPECT_EQ(governor.offset(), report.expectedOffset);
        }
    }
}

TEST(ThermalTierGovernor, NominalAtFullQualityRecordsNoStretch) {
    ThermalTierGovernor governor(30.0);
    governor.update(Pressure::nominal, 5);
    EXPECT_FALSE(governor.nominalSince().has_value());
    // Equality covers the governor's state, so the nominal report left no trace.
    EXPECT_EQ(governor, ThermalTierGovernor(30.0));
    governor.update(Pressure::serious, 6);
    governor.update(Pressure::nominal, 7);
    EXPECT_EQ(governor.nominalSince(), 7.0);
    EXPECT_EQ(governor.recoveryDelay(), 30.0);
}

} // namespace
