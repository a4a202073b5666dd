#pragma once
// A stereo block the effect tests fill, process in place and read back.
#include <cstddef>
#include <vector>

namespace effects_test {

struct Stereo {
    std::vector<float> l, r;
    explicit Stereo(std::size_t n) : l(n, 0.0f), r(n, 0.0f) {}
};

} // namespace effects_test
