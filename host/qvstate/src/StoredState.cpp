#include "qvstate/StoredState.h"

#include "qvstate/EditorStateTail.h"
#include "qvstate/ParamBlock.h"

#include <algorithm>
#include <cmath>

namespace qvstate {

namespace {

// What a refused read reports: as a block that is there but unusable.
StoredState refused() {
    StoredState state;
    state.position = -1;
    state.tailEnd = -1;
    return state;
}

} // namespace

StoredState readStoredState(const iplug::IByteChunk& chunk, int start, std::span<const double> defaults,
                            const StoredStateLayout& layout) {
    StoredState state;
    const int n = layout.paramCount;
    if (n < 0 || defaults.size() < static_cast<std::size_t>(n)) return state;
    const auto index = [](int i) { return static_cast<std::size_t>(i); };
    const auto valid = [n](int i) { return i >= 0 && i < n; };

    state.values.assign(defaults.begin(), defaults.begin() + n);
    std::vector<double> extra;
    int count = 0;
    state.position = readVersionedParams(chunk, start, n, defaults, state.values, extra, count);
    state.tailEnd = state.position;
    state.hasParamBlock = state.position > start;
    if (!state.hasParamBlock) return state;

    const int p = splitStoredParams(state.values, n, count, extra, state.session, state.hasSessionBlock);
    state.storedParamCount = p;
    // Values the writer did not have, and session words that landed in parameter slots.
    for (int i = std::max(p, 0); i < n; ++i) state.values[index(i)] = defaults[index(i)];
    if (p <= layout.voiceWidthIndex && valid(layout.voiceWidthIndex))
        state.values[index(layout.voiceWidthIndex)] = layout.voiceWidthRowDefault;
    if (p <= layout.turingLockIndex && state.hasSessionBlock && state.session.autoPresent &&
        valid(layout.turingLockIndex) && valid(layout.turingGateLockIndex)) {
        const float lock = state.session.autoLock;
        const double value = std::isfinite(lock) ? static_cast<double>(std::clamp(lock, 0.0f, 1.0f))
                                                 : defaults[index(layout.turingLockIndex)];
        state.values[index(layout.turingLockIndex)] = value;
        state.values[index(layout.turingGateLockIndex)] = value;
    }

    state.tailEnd = readEditorStateTail(chunk, state.position, state.editorState);
    state.tailRead = state.tailEnd != state.position;
    // Only a parameter block with nothing after it stands alone (a preset). A tail's magic after
    // the block, or session words in it, say that a saved whole state was written, and the writer
    // always ends that with its tail: when the tail cannot be read the chunk was cut short or
    // damaged, and taking its block alone would keep the previous load's editor state.
    const bool tailAnnounced = state.position != chunk.Size();
    if (!state.tailRead && (tailAnnounced || state.hasSessionBlock)) return refused();
    state.presetChunk = !state.tailRead;
    return state;
}

} // namespace qvstate
