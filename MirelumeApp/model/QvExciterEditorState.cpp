/*
 * Each transition copies the state, changes the copy and returns it, so the caller must store the
 * result. Starting from the defaults, the transitions never show the cover and the modulation
 * editor together, because opening either hides the other.
 */
#include "model/QvExciterEditorState.h"

namespace MirelumeApp {

QvExciterEditorState QvExciterEditorState::opened() const {
    QvExciterEditorState next = *this;
    if (!showingEditor) ++next.openToken;
    next.showingEditor = true;
    next.showingMod = false;
    return next;
}

QvExciterEditorState QvExciterEditorState::closed() const {
    QvExciterEditorState next = *this;
    if (showingEditor) ++next.reseedToken;
    next.showingEditor = false;
    return next;
}

QvExciterEditorState QvExciterEditorState::modEditorOpened() const {
    // Going through `closed` keeps the reseed rule in one place: with the cover showing and
    // `reseedToken` 4, the result has 5.
    QvExciterEditorState next = closed();
    next.showingMod = true;
    return next;
}

QvExciterEditorState QvExciterEditorState::modEditorClosed() const {
    QvExciterEditorState next = *this;
    next.showingMod = false;
    return next;
}

QvExciterEditorState QvExciterEditorState::aboutOrMaximised() const { return closed(); }

} // namespace MirelumeApp
