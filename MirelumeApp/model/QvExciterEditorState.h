#pragma once
// What the studio layout keeps about its exciter editor cover and the modulation editor overlay,
// with the transitions as pure functions. The two tokens tie the two copies of the exciter panel
// together: opening bumps `openToken`, so the cover's panel re-reads the patch; closing bumps
// `reseedToken`, so the layout's own panel re-reads it and shows what was edited in the cover. An
// open while showing or a close while hidden bumps nothing.
#include <cstdint>

namespace MirelumeApp {

struct QvExciterEditorState {
    bool showingMod = false;
    bool showingEditor = false;
    std::int64_t reseedToken = 0;
    std::int64_t openToken = 0;

    bool operator==(const QvExciterEditorState&) const = default;

    // The exciter panel's edit action.
    [[nodiscard]] QvExciterEditorState opened() const;
    // Escape or the panel's done control.
    [[nodiscard]] QvExciterEditorState closed() const;
    // The modulation editor's chrome button or a modulation edit request: the cover closes first,
    // with the same reseed as a normal close.
    [[nodiscard]] QvExciterEditorState modEditorOpened() const;
    [[nodiscard]] QvExciterEditorState modEditorClosed() const;
    // The About panel or the hero view maximised: the cover closes; restoring the hero changes
    // nothing.
    [[nodiscard]] QvExciterEditorState aboutOrMaximised() const;
    [[nodiscard]] QvExciterEditorState heroRestored() const { return *this; }
};

} // namespace MirelumeApp
