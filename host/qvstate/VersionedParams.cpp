#include "qvstate/VersionedParams.h"

#include <vector>

namespace qvstate {

bool writeVersionedParams(iplug::IByteChunk& chunk, const double* values, int n) {
    if (n < 0 || (n > 0 && !values)) return false;
    // Built aside and appended in one step, so a failed growth leaves the caller's chunk whole.
    iplug::IByteChunk block;
    bool ok = block.Put<std::uint32_t>(kParamBlockMagic) >= 0 &&
              block.Put<std::uint32_t>(kParamBlockVersion) >= 0 &&
              block.Put<std::uint32_t>(static_cast<std::uint32_t>(n)) >= 0;
    for (int i = 0; ok && i < n; ++i) ok = block.Put<double>(values[i]) >= 0;
    return ok && chunk.PutBytes(block.GetData(), block.Size()) >= 0;
}

} // namespace qvstate
