// Any bytes as a stored plug-in state, through the codec the plug-in's state reader uses: the
// parameter block (with its older shapes), the session words at its end and the editor-state tail.
// Every result is a refusal or a position inside the input, a refusal changes nothing, and what was
// read writes back to a chunk that reads the same.
#include "qvstate/StateChunk.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kParams = 71;
constexpr double kSentinel = -12345.0;

void check(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    iplug::IByteChunk chunk;
    if (size > 0) check(chunk.PutBytes(data, static_cast<int>(size)) == static_cast<int>(size));

    std::array<double, kParams> defaults{};
    for (int i = 0; i < kParams; ++i) defaults[static_cast<std::size_t>(i)] = 0.5 * i;
    std::array<double, kParams> values;
    values.fill(kSentinel);
    std::vector<double> extra{1.0};
    int count = -1;
    const int pos = qvstate::readVersionedParams(chunk, 0, kParams, defaults, values, extra, count);
    check(extra.empty() || pos > 0);
    if (pos <= 0) {
        check(pos == 0 || pos == -1);
        for (double v : values) check(v == kSentinel);
        return 0;
    }
    check(pos <= chunk.Size());
    check(count >= 0 && pos == 12 + 8 * count);
    check(extra.size() == static_cast<std::size_t>(count > kParams ? count - kParams : 0));

    qvstate::SessionBlock block;
    bool hasBlock = false;
    const int paramCount = qvstate::splitStoredParams(values, kParams, count, extra, block, hasBlock);
    check(paramCount >= 0 && paramCount <= count);
    check(hasBlock || paramCount == count);

    std::vector<std::uint8_t> tail{42};
    const int end = qvstate::readEditorStateTail(chunk, pos, tail);
    check(end == pos || (end > pos && end <= chunk.Size()));
    check(end != pos || (tail.size() == 1 && tail[0] == 42));
    check(tail.size() <= qvstate::kMaxEditorStateBytes);

    // The whole read agrees with its pieces, and migrated slots hold defaults or finite locks.
    // A block with bytes after it or with session words is a whole state and needs its tail.
    const qvstate::StoredState whole = qvstate::readStoredState(chunk, 0, defaults);
    if (end == pos && (pos != chunk.Size() || hasBlock)) {
        check(whole.position == -1 && !whole.hasParamBlock && !whole.presetChunk);
        return 0;
    }
    check(whole.position == pos && whole.hasParamBlock && whole.tailEnd == end);
    check(whole.hasSessionBlock == hasBlock && whole.storedParamCount == paramCount);
    check(whole.presetChunk == (end == pos));
    check(!whole.tailRead || whole.editorState == tail);
    check(whole.values.size() == static_cast<std::size_t>(kParams));
    for (int i = std::max(paramCount, 0); i < kParams; ++i) {
        const double v = whole.values[static_cast<std::size_t>(i)];
        if (i == 56)
            check(v == 1.0);
        else if (i == 58 || i == 59)
            check(v == defaults[static_cast<std::size_t>(i)] || v == defaults[58] || (v >= 0.0 && v <= 1.0));
        else
            check(v == defaults[static_cast<std::size_t>(i)]);
    }

    // Write what was read and read it again: the same values bit for bit, the same tail.
    std::vector<double> stored(values.begin(), values.begin() + std::min(count, kParams));
    stored.insert(stored.end(), extra.begin(), extra.end());
    iplug::IByteChunk rewritten;
    check(qvstate::writeVersionedParams(rewritten, stored.data(), count));
    if (end != pos)
        check(qvstate::writeEditorStateTail(rewritten, tail.data(), static_cast<int>(tail.size())));
    std::array<double, kParams> valuesAgain{};
    std::vector<double> extraAgain;
    int countAgain = 0;
    const int posAgain =
        qvstate::readVersionedParams(rewritten, 0, kParams, defaults, valuesAgain, extraAgain, countAgain);
    check(posAgain == pos && countAgain == count);
    for (int i = 0; i < kParams; ++i)
        check(std::bit_cast<std::uint64_t>(values[static_cast<std::size_t>(i)]) ==
              std::bit_cast<std::uint64_t>(valuesAgain[static_cast<std::size_t>(i)]));
    check(extraAgain.size() == extra.size());
    for (std::size_t i = 0; i < extra.size(); ++i)
        check(std::bit_cast<std::uint64_t>(extra[i]) == std::bit_cast<std::uint64_t>(extraAgain[i]));
    std::vector<std::uint8_t> tailAgain;
    const int endAgain = qvstate::readEditorStateTail(rewritten, posAgain, tailAgain);
    if (end != pos) check(endAgain == rewritten.Size() && tailAgain == tail);
    return 0;
}
