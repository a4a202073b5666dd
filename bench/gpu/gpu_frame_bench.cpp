// One frame at 1280 x 760: a compute pass of 16 x 16 groups writes an RGBA16F image, a full-screen
// fragment pass samples it into a BGRA8 target, and the target is read back. The same frame is
// issued through the GPU layer and through raw GL on the same context, so the difference is the
// layer's own cost.

#include <gpu/Gpu.h>

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "BenchFrameSize.h"

namespace {

// Three shaders in one string, each headed by a marker line with the name and stage that
// makeFunction later asks for. The bodies match the GLSL in RawFrame::make apart from the binding
// macros; a change to one set must be made in the other, or the two benchmarks no longer draw the
// same frame. In fs_v, vertex ids 0, 1 and 2 give the corners (-1,-1), (3,-1) and (-1,3), one
// triangle that covers the whole target without a vertex buffer.
const char* kLayerSource = R"(
// @function wave_k compute
layout(local_size_x = 16, local_size_y = 16) in;
layout(std430, KERNEL_BUFFER(0)) readonly buffer Params { float time; };
layout(KERNEL_TEXTURE(0), rgba16f) uniform writeonly image2D field;
void main() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (any(greaterThanEqual(p, imageSize(field)))) return;
    float s = sin(float(p.x + p.y) * 0.05 + time);
    imageStore(field, p, vec4(s, 0.5 * s + 0.5, 0.25, 1.0));
}
// @function fs_v vertex
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
// @function present_f fragment
layout(FRAGMENT_TEXTURE(0)) uniform sampler2D field;
layout(location = 0) out vec4 outColor;
void main() { outColor = texture(field, gl_FragCoord.xy / vec2(textureSize(field, 0))); }
)";

// Resources for the frame issued through the layer, also borrowed by the small-pass and record
// benchmarks. The device is declared first, so it is destroyed last, after the objects made from
// it.
struct LayerFrame {
    std::unique_ptr<gpu::Device> device;
    std::shared_ptr<gpu::ComputePipelineState> wave;
    std::shared_ptr<gpu::RenderPipelineState> present;
    std::shared_ptr<gpu::Texture> field;
    std::shared_ptr<gpu::SamplerState> sampler;
    std::unique_ptr<gpu::OffscreenTarget> target;
    std::vector<std::uint8_t> pixels;

    // Creates the device before anything else, since the other objects come from it. Without a
    // device it returns false and leaves the pointer null, which is what the benchmarks test
    // before they draw.
    bool make() {
        gpu::Error error;
        device = gpu::Device::makeHeadless(&error);
        if (!device) {
            std::fprintf(stderr, "no GPU device: %s\n", error.message.c_str());
            return false;
        }
        auto library = device->makeLibrary(kLayerSource, &error);
        if (!library) return false;
        wave = device->makeComputePipelineState(library->makeFunction("wave_k"), &error);
        gpu::RenderPipelineDescriptor d;
        d.vertexFunction = library->makeFunction("fs_v");
        d.fragmentFunction = library->makeFunction("present_f");
        // The small-pass benchmark draws with this same pipeline, so its targets use this format
        // too.
        d.colorAttachments[0].pixelFormat = gpu::PixelFormat::bgra8Unorm;
        present = device->makeRenderPipelineState(d, &error);
        gpu::TextureDescriptor t;
        t.pixelFormat = gpu::PixelFormat::rgba16Float;
        t.width = kWidth;
        t.height = kHeight;
        // The compute pass writes this texture and the fragment pass samples it, so it needs both
        // usages.
        t.usage = gpu::TextureUsage::shaderRead | gpu::TextureUsage::shaderWrite;
        field = device->makeTexture(t);
        gpu::SamplerDescriptor s;
        s.minFilter = s.magFilter = gpu::SamplerFilter::linear;
        sampler = device->makeSamplerState(s);
        target = std::make_unique<gpu::OffscreenTarget>(*device, kWidth, kHeight);
        pixels.resize(static_cast<std::size_t>(kWidth) * kHeight * 4);
        return wave && present && field && sampler && target->valid();
    }

    // Encodes the compute pass, then the render pass that samples its result, and blocks until the
    // pixels are back in memory, so one call spans the whole frame. RawFrame::frame follows the
    // same steps.
    void frame(float time) {
        auto cb = device->makeCommandBuffer();
        if (auto* compute = cb->makeComputeCommandEncoder()) {
            compute->setComputePipelineState(wave);
            compute->setBytes(&time, sizeof time, 0);
            compute->setTexture(field, 0);
            // Group counts round up so that the edges are covered: 1280 gives 80 groups and 760
            // gives 48. Those 48 groups span 768 rows, and the shader returns early for the 8 rows
            // outside the image. The second triple repeats the local size declared in the shader.
            compute->dispatchThreadgroups({(kWidth + 15) / 16, (kHeight + 15) / 16, 1}, {16, 16, 1});
            compute->endEncoding();
        }
        gpu::RenderPassDescriptor pass;
        pass.colorAttachments[0] = {
            target->texture(), 0, gpu::LoadAction::clear, gpu::StoreAction::store, {0, 0, 0, 1}};
        if (auto* render = cb->makeRenderCommandEncoder(pass)) {
            render->setRenderPipelineState(present);
            render->setFragmentTexture(field, 0);
            render->setFragmentSamplerState(sampler, 0);
            render->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
            render->endEncoding();
        }
        cb->commit();
        // The wait keeps the GPU work inside the measured time, ahead of the copy to memory.
        cb->waitUntilCompleted();
        // The stride is one tightly packed row, 1280 x 4 = 5120 bytes, which matches the size
        // given to pixels in make.
        target->readback(pixels.data(), static_cast<std::size_t>(kWidth) * 4);
    }
};

// The same frame in plain GL, on the context the layer left current.
struct RawFrame {
    // GL object names; 0 means not created yet. They stay 0 until make runs with a context
    // current.
    GLuint wave = 0, present = 0, field = 0, target = 0, framebuffer = 0, params = 0, sampler = 0, vao = 0;
    std::vector<std::uint8_t> pixels;

    static GLuint compile(GLenum stage, const char* body) {
        GLuint shader = glCreateShader(stage);
        // The null length array tells GL to read the body up to its terminating zero.
        glShaderSource(shader, 1, &body, nullptr);
        glCompileShader(shader);
        return shader;
    }
    // Takes over the shaders passed in. Deleting an attached shader only marks it, and GL frees it
    // once the program lets go of it, so callers must not use those names again.
    static GLuint link(std::initializer_list<GLuint> shaders) {
        GLuint program = glCreateProgram();
        for (GLuint s : shaders) glAttachShader(program, s);
        glLinkProgram(program);
        for (GLuint s : shaders) glDeleteShader(s);
        return program;
    }

    // Needs a current GL context, as each line here calls GL. The benchmark runs it once, after
    // the layer's device exists.
    void make() {
        wave = link({compile(GL_COMPUTE_SHADER, R"(#version 430 core
layout(local_size_x = 16, local_size_y = 16) in;
layout(std430, binding = 0) readonly buffer Params { float time; };
layout(binding = 0, rgba16f) uniform writeonly image2D field;
void main() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (any(greaterThanEqual(p, imageSize(field)))) return;
    float s = sin(float(p.x + p.y) * 0.05 + time);
    imageStore(field, p, vec4(s, 0.5 * s + 0.5, 0.25, 1.0));
})")});
        // The sampler's binding 8 must agree with the texture unit and the sampler unit that frame
        // binds.
        present = link({compile(GL_VERTEX_SHADER, R"(#version 430 core
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
})"),
                        compile(GL_FRAGMENT_SHADER, R"(#version 430 core
layout(binding = 8) uniform sampler2D field;
layout(location = 0) out vec4 outColor;
void main() { outColor = texture(field, gl_FragCoord.xy / vec2(textureSize(field, 0))); })")});
        glGenTextures(1, &field);
        glBindTexture(GL_TEXTURE_2D, field);
        // A single mip level is enough because the sampler's minifying filter is GL_LINEAR, which
        // reads no other level.
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA16F, kWidth, kHeight);
        glGenTextures(1, &target);
        glBindTexture(GL_TEXTURE_2D, target);
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, kWidth, kHeight);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glGenBuffers(1, &params);
        glBindBuffer(GL_SHADER_STORAGE_BUFFER, params);
        // Reserves 16 bytes, of which frame rewrites the first 4 with the time.
        glBufferData(GL_SHADER_STORAGE_BUFFER, 16, nullptr, GL_STREAM_DRAW);
        glGenSamplers(1, &sampler);
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // A core profile context refuses to draw without a vertex array object bound, even though
        // the vertex shader here reads no attributes.
        glGenVertexArrays(1, &vao);
        pixels.resize(static_cast<std::size_t>(kWidth) * kHeight * 4);
    }

    void frame(float time) {
        glBindBuffer(GL_SHADER_STORAGE_BUFFER, params);
        glBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, sizeof time, &time);
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, params);
        glBindImageTexture(0, field, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA16F);
        glUseProgram(wave);
        glDispatchCompute((kWidth + 15) / 16, (kHeight + 15) / 16, 1);
        // Image stores are not ordered against later texture reads by themselves. Without this
        // barrier the draw below could sample texels from before the dispatch.
        glMemoryBarrier(GL_ALL_BARRIER_BITS);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, kWidth, kHeight);
        const GLfloat clear[] = {0, 0, 0, 1};
        glClearBufferfv(GL_COLOR, 0, clear);
        glUseProgram(present);
        glActiveTexture(GL_TEXTURE8);
        glBindTexture(GL_TEXTURE_2D, field);
        // A sampler object overrides the filter settings stored in the texture bound to the same
        // unit.
        glBindSampler(8, sampler);
        glBindVertexArray(vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        // The timeout is in nanoseconds, so this waits for at most 10 seconds and returns as soon
        // as the fence signals. The flush flag makes sure the fence itself reaches the GPU.
        glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 10'000'000'000);
        glDeleteSync(fence);
        // Rows are written without padding, matching the size of pixels. At 5120 bytes a row would
        // also fit the default alignment of 4.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
};

// Builds the shared frame on first use and returns the same one afterwards. The statics initialise
// in order, so make runs once on a constructed object and is not retried if it fails. Benchmarks
// call this ahead of their loops, which keeps the setup out of the timing.
LayerFrame& layer() {
    static LayerFrame frame;
    static const bool made = frame.make();
    (void)made;
    return frame;
}

void BM_GpuFrameThroughLayer(benchmark::State& state) {
    auto& frame = layer();
    if (!frame.device) {
        state.SkipWithError("no GPU device");
        return;
    }
    float time = 0;
    for (auto _ : state) {
        // Time advances by 0.016 per frame, so the wave changes from one frame to the next.
        frame.frame(time += 0.016f);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Wall-clock time is used because the thread spends part of each frame waiting for the GPU, which
// CPU time would not count.
BENCHMARK(BM_GpuFrameThroughLayer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GpuFrameThroughRawGl(benchmark::State& state) {
    auto& frame = layer(); // its device leaves the context current on this thread
    if (!frame.device) {
        state.SkipWithError("no GPU device");
        return;
    }
    frame.device->makeBuffer(4); // makes sure the layer's context is current
    static RawFrame raw;
    // The library may call this function several times while it settles on an iteration count; the
    // static makes the GL objects only once. The comma expression turns the void call into a value
    // to initialise from.
    static const bool made = (raw.make(), true);
    (void)made;
    float time = 0;
    for (auto _ : state) {
        raw.frame(time += 0.016f);
        benchmark::DoNotOptimize(raw.pixels.data());
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GpuFrameThroughRawGl)->Unit(benchmark::kMillisecond)->UseRealTime();

// Many small render passes in one command buffer, as the multi-pass skins encode them: 16 passes
// over 4 small targets in turn. Every pass after the first frame binds a framebuffer the device
// kept for its attachment set. The buffer is not waited on: its completion is noticed when the
// next frame's command buffer is made, as the host's frame loop does.
void BM_GpuSmallPassesThroughLayer(benchmark::State& state) {
    auto& frame = layer();
    if (!frame.device) {
        state.SkipWithError("no GPU device");
        return;
    }
    auto& device = *frame.device;
    std::vector<std::shared_ptr<gpu::Texture>> targets;
    for (int i = 0; i < 4; ++i) {
        gpu::TextureDescriptor t;
        t.pixelFormat = gpu::PixelFormat::bgra8Unorm;
        t.width = t.height = 64;
        // The passes draw into these textures, so they need the render target usage, unlike the
        // field texture in LayerFrame.
        t.usage = gpu::TextureUsage::renderTarget | gpu::TextureUsage::shaderRead;
        targets.push_back(device.makeTexture(t));
    }
    // The completion handlers hold a reference to this local, so they must have run before the
    // function returns.
    benchmark::IterationCount completed = 0;
    for (auto _ : state) {
        auto cb = device.makeCommandBuffer();
        for (int pass = 0; pass < 16; ++pass) {
            gpu::RenderPassDescriptor d;
            // Passes 0 to 15 go round targets 0, 1, 2, 3, 0 and so on, so consecutive passes
            // differ in attachment and each target is drawn four times per frame.
            d.colorAttachments[0] = {targets[static_cast<std::size_t>(pass % 4)],
                                     0,
                                     gpu::LoadAction::clear,
                                     gpu::StoreAction::store,
                                     {0, 0, 0, 1}};
            if (auto* render = cb->makeRenderCommandEncoder(d)) {
                render->setRenderPipelineState(frame.present);
                render->setFragmentTexture(frame.field, 0);
                render->setFragmentSamplerState(frame.sampler, 0);
                render->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
                render->endEncoding();
            }
        }
        cb->addCompletedHandler([&completed](gpu::CommandBuffer&) { ++completed; });
        cb->commit();
    }
    // The last frame has no following frame to notice its completion, so an extra empty command
    // buffer is made and waited on before the count is checked.
    device.makeCommandBuffer()->waitUntilCompleted();
    // The inverted rate is seconds per pass: 100 iterations in 0.16 s make 1600 passes, reported
    // as 0.0001 s each.
    state.counters["passes"] = benchmark::Counter(static_cast<double>(state.iterations()) * 16.0,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["framebuffers"] = static_cast<double>(device.framebufferCount());
    if (completed != state.iterations()) state.SkipWithError("a command buffer never completed");
}
BENCHMARK(BM_GpuSmallPassesThroughLayer)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A full-screen pass at 1280 x 760 that reads twelve vec4 of a record per pixel, declared once as a
// std140 uniform block and once as a std430 storage block over the same bytes (the layer binds a
// record both ways). Arg 0: uniform block; 1: storage block.
const char* kRecordReadSource = R"(
// @function rec_v vertex
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
// @function rec_uniform_f fragment
layout(std140, FRAGMENT_BUFFER(0)) uniform RecordU { vec4 rows[12]; };
layout(location = 0) out vec4 outColor;
void main() {
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 12; ++i) sum += rows[i] * (gl_FragCoord.x * 0.001 + float(i));
    outColor = fract(sum);
}
// @function rec_storage_f fragment
layout(std430, FRAGMENT_BUFFER(0)) readonly buffer RecordS { vec4 rows[12]; };
layout(location = 0) out vec4 outColor;
void main() {
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 12; ++i) sum += rows[i] * (gl_FragCoord.x * 0.001 + float(i));
    outColor = fract(sum);
}
)";

// Compiles the library and builds the pipeline before the loop, so only encoding, drawing and
// waiting are timed. There is no readback, unlike in the whole-frame benchmarks.
void BM_GpuRecordPerPixel(benchmark::State& state) {
    auto& frame = layer();
    if (!frame.device) {
        state.SkipWithError("no GPU device");
        return;
    }
    auto& device = *frame.device;
    gpu::Error error;
    auto library = device.makeLibrary(kRecordReadSource, &error);
    if (!library) {
        state.SkipWithError(error.message.c_str());
        return;
    }
    gpu::RenderPipelineDescriptor d;
    d.vertexFunction = library->makeFunction("rec_v");
    // Both fragment functions do the same sum; only the kind of block they read from differs.
    d.fragmentFunction = library->makeFunction(state.range(0) == 0 ? "rec_uniform_f" : "rec_storage_f");
    d.colorAttachments[0].pixelFormat = gpu::PixelFormat::bgra8Unorm;
    auto pipeline = device.makeRenderPipelineState(d, &error);
    if (!pipeline) {
        state.SkipWithError(error.message.c_str());
        return;
    }
    // Twelve rows of four floats, 192 bytes. An array of vec4 has a 16-byte stride under both
    // std140 and std430, so one packed array serves either declaration.
    float record[48];
    for (int i = 0; i < 48; ++i) record[i] = 0.01f * static_cast<float>(i);
    for (auto _ : state) {
        auto cb = device.makeCommandBuffer();
        gpu::RenderPassDescriptor pass;
        pass.colorAttachments[0] = {
            frame.target->texture(), 0, gpu::LoadAction::clear, gpu::StoreAction::store, {0, 0, 0, 1}};
        if (auto* render = cb->makeRenderCommandEncoder(pass)) {
            render->setRenderPipelineState(pipeline);
            // Index 0 corresponds to FRAGMENT_BUFFER(0) in both shader variants, so this call is
            // the same for either argument.
            render->setFragmentBytes(record, sizeof record, 0);
            render->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
            render->endEncoding();
        }
        cb->commit();
        cb->waitUntilCompleted();
    }
}
BENCHMARK(BM_GpuRecordPerPixel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
