/*
 * Stateless lookups that turn a key press into an editing action, an action into its name, and an
 * Escape press into a yes or no.
 */
#include "kit/model/KeyCatcherRules.h"

namespace MirelumeApp {

std::string_view textEditActionName(TextEditAction action) {
    switch (action) {
        case TextEditAction::paste:
            return "paste";
        case TextEditAction::copy:
            return "copy";
        case TextEditAction::cut:
            return "cut";
        case TextEditAction::selectAll:
            return "selectAll";
        case TextEditAction::undo:
            return "undo";
        case TextEditAction::redo:
            return "redo";
    }
    return "";
}

std::optional<TextEditAction> textEditAction(KeyModifiers modifiers, char32_t key) {
    // With Shift held the character may arrive as U'Z', so folding has to come before both
    // comparisons below. Only ASCII A to Z is folded; other characters keep their code.
    if (key >= U'A' && key <= U'Z') key = key - U'A' + U'a';
    const KeyModifiers command{.command = true};
    const KeyModifiers commandShift{.shift = true, .command = true};
    // Equality covers all four flags, so Command-Option-V matches neither set and yields no action
    // instead of pasting.
    if (modifiers == command) {
        switch (key) {
            case U'v':
                return TextEditAction::paste;
            case U'c':
                return TextEditAction::copy;
            case U'x':
                return TextEditAction::cut;
            case U'a':
                return TextEditAction::selectAll;
            case U'z':
                return TextEditAction::undo;
            default:
                return std::nullopt;
        }
    }
    if (modifiers == commandShift && key == U'z') return TextEditAction::redo;
    return std::nullopt;
}

bool escapeCloses(KeyModifiers modifiers, bool keypad) { return modifiers == KeyModifiers{} && !keypad; }

} // namespace MirelumeApp
