// The overlay key rules: the editing shortcut table (exact modifiers, letters in either case) and
// when Escape closes.
#include "kit/model/KeyCatcherRules.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using namespace MirelumeApp;

TEST(TextEditKeys, TheShortcutTable) {
    const KeyModifiers cmd{.command = true};
    const KeyModifiers cmdShift{.shift = true, .command = true};
    const KeyModifiers cmdOption{.option = true, .command = true};
    const KeyModifiers cmdControl{.control = true, .command = true};
    const KeyModifiers control{.control = true};
    const KeyModifiers none{};
    struct Case {
        KeyModifiers modifiers;
        char32_t key;
        // An empty action means the key combination is left unclaimed, which is a result in its
        // own right and is compared like the others.
        std::optional<TextEditAction> action;
    };
    // The modifier set has to match as a whole, not merely contain Command: Command+V pastes, yet
    // Shift+Command+V yields no action.
    const std::vector<Case> cases{
        {cmd, U'v', TextEditAction::paste},
        {cmd, U'c', TextEditAction::copy},
        {cmd, U'x', TextEditAction::cut},
        {cmd, U'a', TextEditAction::selectAll},
        {cmd, U'z', TextEditAction::undo},
        {cmdShift, U'z', TextEditAction::redo},
        // Caps Lock: the letter is compared in lower case.
        {cmd, U'C', TextEditAction::copy},
        {cmdShift, U'Z', TextEditAction::redo},
        // Anything else is not ours.
        {cmdShift, U'v', std::nullopt},
        {cmdOption, U'z', std::nullopt},
        {cmdControl, U'z', std::nullopt},
        {control, U'z', std::nullopt},
        {none, U'z', std::nullopt},
        {cmd, U'b', std::nullopt},
        {cmd, U'y', std::nullopt},
        {cmdShift, U'a', std::nullopt},
    };
    for (const Case& c : cases) {
        // The trace prints the key's code point, for example 122 for z, because a failed
        // comparison inside the loop would not show which row it came from.
        SCOPED_TRACE(static_cast<int>(c.key));
        EXPECT_EQ(textEditAction(c.modifiers, c.key), c.action);
    }
}

TEST(EscapeKey, ClosesOnlyWhenPressedAlone) {
    // With no modifiers held, the second argument decides: false lets Escape close, true holds it
    // back.
    EXPECT_TRUE(escapeCloses({}, false));
    EXPECT_FALSE(escapeCloses({}, true));
    // Each modifier is tried singly with the second argument false, so a refusal here comes from
    // the modifier.
    for (const KeyModifiers& m : {KeyModifiers{.shift = true}, KeyModifiers{.control = true},
                                  KeyModifiers{.option = true}, KeyModifiers{.command = true}})
        EXPECT_FALSE(escapeCloses(m, false));
}

} // namespace
