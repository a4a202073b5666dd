#pragma once
// The device the visualizer tests draw with. The software rasteriser is held to two threads, so
// test programs running side by side on a small machine do not starve one another.
#include <cstdlib>
#include <memory>

#include "GpuTestSupport.h"

namespace viz_test {

inline std::unique_ptr<gpu::Device> device() {
    setenv("LP_NUM_THREADS", "2", 0);
    return gpu_test::makeDevice();
}

} // namespace viz_test
