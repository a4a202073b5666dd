#pragma once
// The host's pipelines over its shader library: compute pipelines by kernel name, render
// pipelines by a key the renderer chooses, so a second renderer of the same skin reuses them.
// Both tables only grow; a failure caches nothing, so a later call retries.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <gpu/Gpu.h>

namespace MirelumeApp {

// The program's default shader library, embedded in the binary; none if it does not compile.
struct VizMetalLibrary {
    static std::shared_ptr<gpu::Library> make(gpu::Device& device);
};

// A pipeline the device refused, with the driver's message.
class VizPipelineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class VizPipelineCache {
public:
    VizPipelineCache(gpu::Device& device, std::shared_ptr<gpu::Library> library);

    // Throws VizError (missing function) or VizPipelineError.
    std::shared_ptr<gpu::ComputePipelineState> computePipeline(const std::string& name);
    std::shared_ptr<gpu::RenderPipelineState>
    renderPipeline(const std::string& key, const std::string& vertex, const std::string& fragment,
                   const std::function<void(gpu::RenderPipelineDescriptor&)>& configure);

    gpu::Device& device() { return device_; }
    const std::shared_ptr<gpu::Library>& library() const { return library_; }
    std::size_t computeCount() const { return compute_.size(); }
    std::size_t renderCount() const { return render_.size(); }

private:
    std::shared_ptr<gpu::Function> function(const std::string& name) const;

    gpu::Device& device_;
    std::shared_ptr<gpu::Library> library_;
    std::map<std::string, std::shared_ptr<gpu::ComputePipelineState>, std::less<>> compute_;
    std::map<std::string, std::shared_ptr<gpu::RenderPipelineState>, std::less<>> render_;
};

} // namespace MirelumeApp
