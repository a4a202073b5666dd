#pragma once
// The part of reading a stored plug-in state that depends only on its bytes: find the parameter
// block, split the session block off its end, bring a chunk written with fewer parameters up to
// the current list, and read the editor-state tail. The plug-in object then applies the result.
#include "iplug/IByteChunk.h"
#include "qvstate/SessionBlock.h"

#include <cstdint>
#include <span>
#include <vector>

namespace qvstate {

// Where the current parameter list differs from the lists of older writers.
struct StoredStateLayout {
    int paramCount = 71;
    // voiceWidth came after writers with 56 parameters; for them it takes the default of its
    // registry row rather than the plug-in's own starting value.
    int voiceWidthIndex = 56;
    double voiceWidthRowDefault = 1.0;
    // The two Turing locks came after writers with 58 parameters; for them both take the session
    // block's auto lock, which is where those writers kept it.
    int turingLockIndex = 58;
    int turingGateLockIndex = 59;
};

struct StoredState {
    // -1 refused: `readVersionedParams` found a damaged block, or the block announced a whole
    // state (bytes after it, or session words in it) whose tail cannot be read. Otherwise the
    // start when there is no parameter block (the caller then tries the plain parameter list),
    // else the position after the block.
    int position = -1;
    bool hasParamBlock = false;
    // Stored values that are parameters (the rest were the session block).
    int storedParamCount = 0;
    bool hasSessionBlock = false;
    SessionBlock session;
    // The tail: `tailEnd` is the position after it, or `position` when there is no valid tail.
    int tailEnd = -1;
    bool tailRead = false;
    std::vector<std::uint8_t> editorState;
    // A parameter block alone, without session words: a preset, recalled with the preset rules.
    bool presetChunk = false;
    // `layout.paramCount` values after migration, meaningful with `hasParamBlock`. Stored values are
    // passed on as they are (non-finite ones included); the plug-in constrains them.
    std::vector<double> values;
};

// `defaults` holds the current default of every parameter (at least `layout.paramCount`).
StoredState readStoredState(const iplug::IByteChunk& chunk, int start, std::span<const double> defaults,
                            const StoredStateLayout& layout = {});

} // namespace qvstate
