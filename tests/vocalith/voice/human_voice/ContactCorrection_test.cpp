// The tongue is pushed back out of the palate once it reaches past the margin, and only its
// motion into the palate is cancelled.
#include "voice/human_voice/ContactCorrection.h"

#include <gtest/gtest.h>

#include <limits>

namespace vocalith {
namespace {

struct Contact : ::testing::Test {
    ArticulatorBank bank;
    ContactResults contact;
    void SetUp() override {
        contact.blade_distance = 1.0;
        contact.dorsum_distance = 1.0;
    }
};

TEST_F(Contact, BladeDeepInThePalateIsPushedBackAlongTheNormal) {
    const double s = 0.9;
    const Point n{0.6, -0.8};
    contact.blade_distance = -0.3 * s;
    contact.blade_normal = n;
    bank.position[Slot::ttX] = 6.0; // in front of the forward map's knee: f = 1/0.86
    bank.position[Slot::ttY] = 7.0;
    const auto before = bank.position;
    ASSERT_TRUE(correct_contact(contact, s, kContactMargin, bank));
    EXPECT_NEAR(bank.position[Slot::ttX] - 6.0, 0.2 * n.x / 0.86, 1e-12);
    EXPECT_NEAR(bank.position[Slot::ttY] - 7.0, 0.2 * n.y, 1e-12);
    for (std::size_t i = 0; i < kArticulatorCount; ++i) {
        if (i == Slot::ttX || i == Slot::ttY) continue;
        EXPECT_EQ(bank.position[i], before[i]) << i;
    }
}

TEST_F(Contact, BehindTheKneeTheCorrectionIsNotExpanded) {
    contact.dorsum_distance = -0.3;
    contact.dorsum_normal = {1.0, 0.0};
    bank.position[Slot::tbX] = 0.4;
    ASSERT_TRUE(correct_contact(contact, 1.0, kContactMargin, bank));
    EXPECT_NEAR(bank.position[Slot::tbX], 0.6, 1e-12);
}

TEST_F(Contact, WithinTheMarginNothingMoves) {
    contact.blade_distance = -0.05;
    contact.dorsum_distance = -0.1; // exactly at the threshold
    const auto pos = bank.position;
    const auto vel = bank.velocity;
    EXPECT_FALSE(correct_contact(contact, 1.0, kContactMargin, bank));
    EXPECT_EQ(bank.position, pos);
    EXPECT_EQ(bank.velocity, vel);
}

TEST_F(Contact, OnlyVelocityIntoThePalateIsCancelled) {
    contact.dorsum_distance = -0.2;
    contact.dorsum_normal = {0.0, -1.0}; // the palate pushes down
    bank.velocity[Slot::tbX] = 0.7;      // sliding along the palate
    bank.velocity[Slot::tbY] = 2.0;      // rising into it
    ASSERT_TRUE(correct_contact(contact, 1.0, kContactMargin, bank));
    EXPECT_NEAR(bank.velocity[Slot::tbY], 0.0, 1e-12);
    EXPECT_EQ(bank.velocity[Slot::tbX], 0.7);

    bank.velocity[Slot::tbY] = -1.5; // already leaving
    ASSERT_TRUE(correct_contact(contact, 1.0, kContactMargin, bank));
    EXPECT_EQ(bank.velocity[Slot::tbY], -1.5);
}

TEST_F(Contact, NaNDistanceChangesNothing) {
    contact.blade_distance = std::numeric_limits<double>::quiet_NaN();
    const auto pos = bank.position;
    EXPECT_FALSE(correct_contact(contact, 1.0, kContactMargin, bank));
    EXPECT_EQ(bank.position, pos);
}

} // namespace
} // namespace vocalith
