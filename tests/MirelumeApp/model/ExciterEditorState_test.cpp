// The exciter editor's state transitions: opening and closing bump their tokens only on a real
// change; the modulation editor, About and maximising close the cover with a reseed.
#include "model/QvExciterEditorState.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using MirelumeApp::QvExciterEditorState;

// Treats the exciter editor's state as a value: a transition leaves its input alone and returns a
// new state, so calls can be chained. The helper here builds one from the modulation flag, the
// editor flag, the reseed counter and the open counter, in that order. The tests apply one step or
// a chain of them and compare the result with a complete expected state.
QvExciterEditorState state(bool mod, bool editor, int reseed, int open) {
    return {mod, editor, reseed, open};
}

TEST(ExciterEditorState, StartsClosed) { EXPECT_EQ(QvExciterEditorState{}, state(false, false, 0, 0)); }

TEST(ExciterEditorState, Transitions) {
    using Step = std::function<QvExciterEditorState(const QvExciterEditorState&)>;
    // Lambdas give the different methods one Step type, so a table row can carry its transition.
    const Step open = [](const auto& s) { return s.opened(); };
    const Step close = [](const auto& s) { return s.closed(); };
    const Step mod = [](const auto& s) { return s.modEditorOpened(); };
    const Step modClosed = [](const auto& s) { return s.modEditorClosed(); };
    const Step about = [](const auto& s) { return s.aboutOrMaximised(); };
    const Step restore = [](const auto& s) { return s.heroRestored(); };
    struct Case {
        const char* name;
        QvExciterEditorState from;
        Step step;
        QvExciterEditorState to;
    };
    // The counters start at different values, 3 and 5, so a bump of the wrong one shows. Opening
    // moves 5 to 6, and hiding a shown editor moves 3 to 4, whichever step hides it. Opening also
    // clears the modulation flag, while About over a hidden editor leaves that flag set.
    const std::vector<Case> cases{
        {"open while hidden", state(true, false, 3, 5), open, state(false, true, 3, 6)},
        {"open while showing", state(false, true, 3, 5), open, state(false, true, 3, 5)},
        {"close while showing", state(false, true, 3, 5), close, state(false, false, 4, 5)},
        {"close while hidden", state(true, false, 3, 5), close, state(true, false, 3, 5)},
        {"modulation while showing", state(false, true, 3, 5), mod, state(true, false, 4, 5)},
        {"modulation while hidden", state(false, false, 3, 5), mod, state(true, false, 3, 5)},
        {"modulation closed", state(true, false, 3, 5), modClosed, state(false, false, 3, 5)},
        {"about while showing", state(false, true, 3, 5), about, state(false, false, 4, 5)},
        {"about while hidden", state(true, false, 3, 5), about, state(true, false, 3, 5)},
        {"hero restored", state(false, true, 3, 5), restore, state(false, true, 3, 5)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.step(c.from), c.to) << c.name;
}

TEST(ExciterEditorState, ARoundTripBumpsEachTokenOnce) {
    QvExciterEditorState s;
    // The second and fourth calls find nothing to change, so four calls leave each counter at 1.
    s = s.opened().opened().closed().closed();
    EXPECT_EQ(s, state(false, false, 1, 1));
}

} // namespace
