#pragma once
// Which keys an editor overlay takes for itself: Escape closes it, and the standard editing
// shortcuts go to the text field that has focus. The modifiers are the four the rules look at
// (Shift, Control, Option, Command); the toolkit layer says which of its flags each one is.
#include <optional>
#include <string_view>

namespace MirelumeApp {

struct KeyModifiers {
    bool shift = false;
    bool control = false;
    bool option = false;
    bool command = false;
    bool operator==(const KeyModifiers&) const = default;
};

enum class TextEditAction { paste, copy, cut, selectAll, undo, redo };

std::string_view textEditActionName(TextEditAction action);

// The editing action of a key (its character without modifiers; upper case counts as lower case)
// pressed with exactly these modifiers: Command-V, -C, -X, -A, -Z and Command-Shift-Z. Anything
// else is not an editing shortcut.
std::optional<TextEditAction> textEditAction(KeyModifiers modifiers, char32_t key);

// Whether Escape closes the overlay: only when pressed alone, with no modifier and not from the
// numeric pad.
bool escapeCloses(KeyModifiers modifiers, bool keypad);

} // namespace MirelumeApp
