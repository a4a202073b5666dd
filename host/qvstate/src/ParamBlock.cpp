/*
 * Writes the counted block of doubles and reads it back into parameter slots plus an overflow
 * list. After a read, the caller hands both pieces to splitStoredParams, which joins them again
 * and looks for a session block at their end. The two steps are separate because the block's count
 * covers parameters and session words alike, so only decoding the trailing words shows where the
 * parameters stop.
 */
#include "qvstate/ParamBlock.h"

#include "qvstate/EditorStateTail.h"

#include <algorithm>
#include <climits>

namespace qvstate {

bool writeVersionedParams(iplug::IByteChunk& chunk, const double* values, int n) {
    if (n < 0 || (values == nullptr && n > 0)) return false;
    // Widened before multiplying, because 8 * n can overflow an int. With 71 values the block
    // takes 12 + 568 = 580 bytes.
    const std::int64_t bytes = kParamBlockHeaderBytes + 8 * static_cast<std::int64_t>(n);
    if (bytes > INT_MAX - static_cast<std::int64_t>(chunk.Size())) return false;
    const int before = chunk.Size();
    bool ok = chunk.Put(kParamBlockMagic) >= 0 && chunk.Put(kParamBlockVersion) >= 0 &&
              chunk.Put(static_cast<std::uint32_t>(n)) >= 0;
    for (int i = 0; ok && i < n; ++i) ok = chunk.Put(values[i]) >= 0;
    if (!ok) chunk.Resize(before); // shrinking never fails
    return ok;
}

} // namespace qvstate

namespace qvstate {

namespace {

bool readU32(const iplug::IByteChunk& chunk, std::int64_t position, std::uint32_t& out) {
    if (position < 0 || position + 4 > chunk.Size()) return false;
    return chunk.Get(&out, static_cast<int>(position)) >= 0;
}

} // namespace

int readVersionedParams(const iplug::IByteChunk& chunk, int start, int expected,
                        std::span<const double> defaults, std::span<double> values,
                        std::vector<double>& extra, int& count) {
    extra.clear();
    std::uint32_t magic = 0;
    if (start < 0 || !readU32(chunk, start, magic) || magic != kParamBlockMagic) return start;
    const std::int64_t size = chunk.Size();
    std::uint32_t version = 0;
    std::uint32_t storedWord = 0;
    if (!readU32(chunk, std::int64_t{start} + 4, version) || version != kParamBlockVersion ||
        !readU32(chunk, std::int64_t{start} + 8, storedWord))
        return -1;
    // The count is a signed 32-bit number in the file; a set top bit is a negative count.
    const std::int64_t stored = static_cast<std::int32_t>(storedWord);
    const std::int64_t first = std::int64_t{start} + kParamBlockHeaderBytes;
    // Dividing the remaining bytes avoids multiplying an unchecked count: 100 bytes after the
    // header hold at most 12 values. The header reads above succeeded, so size - first is not
    // negative here.
    if (stored < 0 || stored > (size - first) / 8) return -1;
    const std::int64_t end = first + 8 * stored;
    std::uint32_t next = 0;
    // Only the magic of what follows is tested here; whether that tail is complete is for
    // readEditorStateTail to find out.
    if (end != size && !(readU32(chunk, end, next) && next == kEditorStateTailMagic)) return -1;
    // A caller that gives too few slots is treated like a damaged block rather than overrun.
    if (expected < 0 || values.size() < static_cast<std::size_t>(expected) ||
        defaults.size() < static_cast<std::size_t>(expected))
        return -1;

    // With 75 stored and 71 expected, 71 go to `values` and 4 to `extra`; with 60 stored, `extra`
    // stays empty and the last 11 slots take defaults.
    const std::int64_t inValues = std::min<std::int64_t>(stored, expected);
    extra.reserve(static_cast<std::size_t>(stored - inValues));
    for (std::int64_t i = 0; i < stored; ++i) {
        double v = 0.0;
        chunk.Get(&v, static_cast<int>(first + 8 * i));
        if (i < inValues)
            values[static_cast<std::size_t>(i)] = v;
        else
            extra.push_back(v);
    }
    for (std::int64_t i = inValues; i < expected; ++i)
        values[static_cast<std::size_t>(i)] = defaults[static_cast<std::size_t>(i)];
    count = static_cast<int>(stored);
    return static_cast<int>(end);
}

int splitStoredParams(std::span<const double> firstValues, int expected, int storedCount,
                      std::span<const double> extra, SessionBlock& block, bool& hasBlock) {
    hasBlock = false;
    if (storedCount <= 0) return 0;
    // All stored values in order: the first ones from the parameter slots, the rest from `extra`.
    const std::size_t fromFirst =
        std::min({firstValues.size(), static_cast<std::size_t>(std::max(expected, 0)),
                  static_cast<std::size_t>(storedCount)});
    // An older, shorter list can leave session words inside the parameter slots: 56 parameters and
    // a 7-word block make 63 stored values, all within 71 slots, and the result is 56. Capping
    // `fromFirst` at storedCount keeps the defaults filled in behind them from being taken for
    // words, which would hide the trailer.
    std::vector<std::uint64_t> words;
    words.reserve(std::min<std::size_t>(static_cast<std::size_t>(storedCount), fromFirst + extra.size()));
    for (std::size_t i = 0; i < fromFirst; ++i) words.push_back(valueAsWord(firstValues[i]));
    for (std::size_t i = 0; i < extra.size() && words.size() < static_cast<std::size_t>(storedCount); ++i)
        words.push_back(valueAsWord(extra[i]));
    if (words.size() != static_cast<std::size_t>(storedCount))
        return storedCount; // the caller's lists do not hold what it says was stored
    int used = 0;
    if (!decodeSessionBlock(words, block, used)) return storedCount;
    hasBlock = true;
    return storedCount - used;
}

} // namespace qvstate
