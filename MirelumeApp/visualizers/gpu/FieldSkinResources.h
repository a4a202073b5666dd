#pragma once
// What the field skins (coral bloom, cymatic basin, liquid mercury) make alike: the two
// half-float fields their kernels step in turn, the linear sampler their present pass reads the
// field with, and the shared buffer the planner's records go into, zeroed before the first frame.
#include <cstddef>
#include <memory>

#include <gpu/Gpu.h>

#include "visualizers/CoralBloomPlanner.h"

namespace MirelumeApp {

std::shared_ptr<gpu::Texture> makeFieldTexture(gpu::Device& device, CoralGrid grid);
std::shared_ptr<gpu::SamplerState> makeLinearSampler(gpu::Device& device);
// Empty when the buffer cannot be made or has no contents to write.
std::shared_ptr<gpu::Buffer> makeZeroedSharedBuffer(gpu::Device& device, std::size_t bytes);

} // namespace MirelumeApp
