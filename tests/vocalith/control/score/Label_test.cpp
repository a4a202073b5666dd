/*
 * Checks that a label holds at most 24 bytes of UTF-8 text and that longer text is cut before the
 * first character that would not fit whole.
 */
#include "control/score/Label.h"

#include <gtest/gtest.h>

#include <string>

namespace vocalith {
namespace {

TEST(Label, KeepsTextUpToCapacityAndCutsOnlyWholeCharacters) {
    const std::string a24(24, 'a');
    const std::string e2 = "\xC3\xA9";         // é, 2 bytes
    const std::string hangul = "\xEB\x9D\xBC"; // 라, 3 bytes
    // Capacity counts bytes, not characters: nine three-byte characters make 27 bytes, and the
    // first eight fill the 24 exactly. A cut inside a character would leave invalid UTF-8.
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"", ""},
        {"breath", "breath"},
        {a24, a24},
        {a24 + "b", a24},
        {std::string(23, 'a') + e2, std::string(23, 'a')}, // 25 bytes: é does not fit
        {std::string(22, 'a') + e2 + "x", std::string(22, 'a') + e2},
        {std::string(22, 'a') + hangul, std::string(22, 'a')},
        {hangul + hangul + hangul + hangul + hangul + hangul + hangul + hangul + hangul,
         hangul + hangul + hangul + hangul + hangul + hangul + hangul + hangul},
    };
    for (const Case& c : cases) {
        const Label l(c.in);
        EXPECT_EQ(std::string(l.view()), c.out) << c.in;
        EXPECT_LE(l.length, Label::kCapacity);
    }
    EXPECT_EQ(Label("pitch"), Label("pitch"));
    EXPECT_FALSE(Label("pitch") == Label("vibrato"));
    EXPECT_EQ(Label().view(), "");
}

} // namespace
} // namespace vocalith
