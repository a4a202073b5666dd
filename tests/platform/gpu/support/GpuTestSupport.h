#pragma once
// Shared pieces of the GPU layer's tests: the device (a test without one fails, it never skips),
// small pipelines, pixel probes and PNG output for people to look at.

#include <gpu/Gpu.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gpu_test {

// A headless device. Without one the calling test fails with a message saying what is missing.
std::unique_ptr<gpu::Device> makeDevice();

std::shared_ptr<gpu::Texture> makeTarget(gpu::Device& device, gpu::PixelFormat format, int width, int height,
                                         unsigned extraUsage = 0);

// Compiles `source` and links the named pipeline; a failure fails the test with the driver's log.
std::shared_ptr<gpu::ComputePipelineState> computePipeline(gpu::Device& device, const std::string& source,
                                                           const std::string& kernel);
std::shared_ptr<gpu::RenderPipelineState>
renderPipeline(gpu::Device& device, const std::string& source, const std::string& vertex,
               const std::string& fragment, const gpu::RenderPipelineColorAttachment& attachment);

struct Bgra {
    std::uint8_t b, g, r, a;
};
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> bgra;
    Bgra at(int x, int y) const;
};
Picture readBgra(gpu::Texture& texture);

// Writes the picture under build/pictures/<name>.png (the name may hold folders) and returns the
// path.
std::string writePng(const Picture& picture, const std::string& name);
bool readPng(const std::string& path, Picture& picture);

} // namespace gpu_test
