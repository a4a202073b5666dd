/*
 * Checks a lookup that expands short control labels, and a ring of floats with a fixed capacity.
 * The ring tests push values, compare head, storage and pushCount directly, and read the order
 * back through oldestFirst. A push advances head before writing, so head is the index of the
 * newest value and the first push lands in slot 1.
 */
#include "kit/model/OvType.h"
#include "model/QvRing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using MirelumeApp::QvRing;
using MirelumeApp::OvType::controlName;

TEST(OvType, ExpandsOnlyExactAbbreviationsWhateverTheirCase) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"len", "LENGTH"},
        {"Len", "LENGTH"},
        {"poly", "VOICES"},
        {"bright", "BRIGHTNESS"},
        {"Hard", "HARDNESS"},
        {"fdbk", "FEEDBACK"},
        {"DAMP", "DAMPING"},
        {"Mix", "Mix"},
        {"", ""},
        // Longer words and prefixes stay as they are, in their own case.
        {"BRIGHTNESS", "BRIGHTNESS"},
        {"Length", "Length"},
        {"le", "le"},
    };
    for (const auto& [label, expected] : cases) EXPECT_EQ(controlName(label), expected) << label;
}

// Reads the full capacity, so slots not yet pushed to show up as leading zeros.
std::vector<float> oldestToNewest(const QvRing& ring) {
    std::vector<float> out;
    for (std::size_t i = 0; i < ring.capacity(); ++i) out.push_back(ring.oldestFirst(i));
    return out;
}

TEST(QvRing, FirstPushLandsAfterTheStartAndReadsNewestLast) {
    QvRing ring(4);
    ring.push(7.0f);
    EXPECT_EQ(ring.head, 1u);
    EXPECT_EQ(ring.storage[1], 7.0f);
    EXPECT_EQ(ring.pushCount, 1u);
    EXPECT_EQ(oldestToNewest(ring), (std::vector<float>{0, 0, 0, 7}));
}

// Four pushes fill slots 1, 2, 3 and 0; the fifth overwrites slot 1, which held the oldest value.
TEST(QvRing, CapacityPushesWrapToIndexZeroInPushOrder) {
    QvRing ring(4);
    for (float v : {1.0f, 2.0f, 3.0f, 4.0f}) ring.push(v);
    EXPECT_EQ(ring.head, 0u);
    EXPECT_EQ(ring.storage[0], 4.0f);
    EXPECT_EQ(oldestToNewest(ring), (std::vector<float>{1, 2, 3, 4}));
    ring.push(5.0f);
    EXPECT_EQ(oldestToNewest(ring), (std::vector<float>{2, 3, 4, 5}));
}

TEST(QvRing, FillKeepsHeadAndPushCount) {
    QvRing ring(4);
    // Six pushes leave head at 2 (6 mod 4), so a fill that reset it would be noticed.
    for (int i = 0; i < 6; ++i) ring.push(static_cast<float>(i + 1));
    const auto head = ring.head;
    ring.fill(0.0f);
    EXPECT_EQ(ring.head, head);
    EXPECT_EQ(ring.pushCount, 6u);
    EXPECT_EQ(ring.storage, (std::vector<float>{0, 0, 0, 0}));
}

// With no slot to write to, a push isn't counted either.
TEST(QvRing, EmptyRingIgnoresPushAndFill) {
    QvRing ring(0);
    ring.push(1.0f);
    ring.fill(2.0f);
    EXPECT_EQ(ring.head, 0u);
    EXPECT_EQ(ring.pushCount, 0u);
    EXPECT_TRUE(ring.storage.empty());
}

} // namespace
