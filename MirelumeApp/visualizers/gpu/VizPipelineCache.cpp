/*
 * Looks up pipelines by name and builds them on first use. Both lookups follow one path: return a
 * stored entry, or else fetch the shader functions, ask the device for the pipeline, and store it
 * only once it exists. Entries are shared pointers, so renderers and the cache hold them together.
 */
#include "visualizers/gpu/VizPipelineCache.h"

#include <gpu/DefaultLibrary.h>

#include "visualizers/VizError.h"

namespace MirelumeApp {

std::shared_ptr<gpu::Library> VizMetalLibrary::make(gpu::Device& device) {
    return device.makeLibrary(gpu::defaultLibrarySource());
}

// The device is kept by reference and must outlive the cache.
VizPipelineCache::VizPipelineCache(gpu::Device& device, std::shared_ptr<gpu::Library> library)
    : device_(device), library_(std::move(library)) {}

std::shared_ptr<gpu::Function> VizPipelineCache::function(const std::string& name) const {
    // A null library is reported as a missing function, at the first lookup instead of at
    // construction.
    auto fn = library_ ? library_->makeFunction(name) : nullptr;
    if (!fn) {
        throw VizError::missingFunction(name);
    }
    return fn;
}

std::shared_ptr<gpu::ComputePipelineState> VizPipelineCache::computePipeline(const std::string& name) {
    if (auto found = compute_.find(name); found != compute_.end()) {
        return found->second;
    }
    auto fn = function(name);
    gpu::Error error;
    auto pipeline = device_.makeComputePipelineState(fn, &error);
    if (!pipeline) {
        throw VizPipelineError(error.message);
    }
    compute_.emplace(name, pipeline);
    return pipeline;
}

std::shared_ptr<gpu::RenderPipelineState>
VizPipelineCache::renderPipeline(const std::string& key, const std::string& vertex,
                                 const std::string& fragment,
                                 const std::function<void(gpu::RenderPipelineDescriptor&)>& configure) {
    // The key alone decides a hit: vertex, fragment and configure are then ignored, so variants
    // such as another pixel format need their own key.
    if (auto found = render_.find(key); found != render_.end()) {
        return found->second;
    }
    gpu::RenderPipelineDescriptor descriptor;
    descriptor.vertexFunction = function(vertex);
    descriptor.fragmentFunction = function(fragment);
    descriptor.label = key;
    if (configure) {
        configure(descriptor);
    }
    gpu::Error error;
    auto pipeline = device_.makeRenderPipelineState(descriptor, &error);
    if (!pipeline) {
        throw VizPipelineError(error.message);
    }
    render_.emplace(key, pipeline);
    return pipeline;
}

} // namespace MirelumeApp
