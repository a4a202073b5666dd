#pragma once
// What the tests of the planners that present a simulated field share: a texture maker that always
// succeeds, and a reader of the values packed into a plan's uniform bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "visualizers/FieldPresentScheme.h"

namespace viz_test {

inline const MirelumeApp::FieldPresent::TextureMaker kMake = [](int) { return true; };

template <class T> T read(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    T v{};
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

} // namespace viz_test
