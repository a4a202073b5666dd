#include "qvstate/ParamBlock.h"

#include <climits>

namespace qvstate {

bool writeVersionedParams(iplug::IByteChunk& chunk, const double* values, int n) {
    if (n < 0 || (values == nullptr && n > 0)) return false;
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
