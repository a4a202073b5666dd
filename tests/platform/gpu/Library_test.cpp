// Libraries of named functions: names known from the markers, missing names, compile errors,
// function constants.

#include "GpuTestSupport.h"

#include <gpu/DefaultLibrary.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace gpu_test;

namespace {

// Builds libraries from shader text, looks functions up by name and turns them into pipelines,
// checking both the results and the error messages. A marker line opens each named section, and
// the text before the first marker is shared by the sections. The path is text to library, library
// to function, function to pipeline, and a failure at any step returns an empty handle. One test
// follows the path through to a dispatch and reads the kernel's output to see which constant was
// compiled in.
const char* kTwoKernels = R"(
layout(std430, KERNEL_BUFFER(0)) buffer Out { float values[]; };
// @function first compute
layout(local_size_x = THREAD_EXECUTION_WIDTH) in;
void main() { values[gl_GlobalInvocationID.x] = 1.0; }
// @function second compute
layout(local_size_x = 1) in;
void main() {
#ifdef SCALE
    values[0] = SCALE;
#else
    values[0] = -1.0;
#endif
}
)";

} // namespace

TEST(GpuLibrary, ListsExactlyTheMarkedSectionsAndFindsMissingNamesWithoutCompiling) {
    auto device = makeDevice();
    ASSERT_TRUE(device);
    gpu::Error error;
    auto library = device->makeLibrary(kTwoKernels, &error);
    ASSERT_TRUE(library) << error.message;
    // The names are expected in the order of their markers in the text.
    EXPECT_EQ(library->functionNames(), (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(library->makeFunction("third"));
    // Passing constants must not hide a missing name, and the message has to say which name was
    // asked for.
    EXPECT_FALSE(library->makeFunction("third", {{"SCALE", "2.0"}}, &error));
    EXPECT_NE(error.message.find("third"), std::string::npos);
    auto first = library->makeFunction("first");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->functionType(), gpu::FunctionType::kernel);
    auto pipeline = device->makeComputePipelineState(first, &error);
    ASSERT_TRUE(pipeline) << error.message;
    // The kernel declares THREAD_EXECUTION_WIDTH as its local size, so the value put into the
    // shader must equal the one the pipeline reports.
    EXPECT_EQ(pipeline->threadgroupSize().width, pipeline->threadExecutionWidth());
}

TEST(GpuLibrary, SyntaxErrorFailsWithTheDriverLogAtTheSourceLine) {
    auto device = makeDevice();
    ASSERT_TRUE(device);
    gpu::Error error;
    // The broken statement is on the sixth line of this text: three lines belong to the first
    // section, then come a marker, a layout and the faulty main.
    const char* broken =
        "// @function good compute\nlayout(local_size_x = 1) in;\nvoid main() {}\n"
        "// @function bad compute\nlayout(local_size_x = 1) in;\nvoid main() { float x = ; }\n";
    // One bad section fails the whole library, even though the other section is valid.
    EXPECT_FALSE(device->makeLibrary(broken, &error));
    EXPECT_NE(error.message.find("'bad'"), std::string::npos) << error.message;
    // Mesa's log names the line as "0:6(..)": the line of the text, not of the assembled shader.
    EXPECT_NE(error.message.find(":6("), std::string::npos) << error.message;
}

TEST(GpuLibrary, MalformedMarkersAndPipelineMismatchesAreErrors) {
    auto device = makeDevice();
    ASSERT_TRUE(device);
    gpu::Error error;
    // This marker names a function but no stage.
    EXPECT_FALSE(device->makeLibrary("// @function lonely\nvoid main() {}\n", &error));
    EXPECT_FALSE(error.message.empty());
    // Both markers have a stage, so the repeated name is what has to be refused.
    EXPECT_FALSE(device->makeLibrary("// @function twice compute\n// @function twice compute\n", &error));
    auto library = device->makeLibrary(kTwoKernels, &error);
    ASSERT_TRUE(library);
    gpu::RenderPipelineDescriptor d;
    // Both functions exist and compile, but they are kernels, so a render pipeline has to refuse
    // them by stage.
    d.vertexFunction = library->makeFunction("first");
    d.fragmentFunction = library->makeFunction("second");
    EXPECT_FALSE(device->makeRenderPipelineState(d, &error));
    EXPECT_FALSE(device->makeComputePipelineState(nullptr, &error));
}

TEST(GpuLibrary, FunctionConstantsBecomeDefinesAheadOfThePrelude) {
    auto device = makeDevice();
    ASSERT_TRUE(device);
    gpu::Error error;
    auto library = device->makeLibrary(kTwoKernels, &error);
    ASSERT_TRUE(library);
    auto out = device->makeBuffer(sizeof(float) * 64);
    // Without a constant the #ifdef falls through to -1.0, and with SCALE defined the kernel
    // writes 2.5. Both runs use the same buffer, so a second kernel that wrote nothing would leave
    // -1.0 behind and fail.
    for (const auto& [constants, expected] :
         std::vector<std::pair<gpu::FunctionConstants, float>>{{{}, -1.0f}, {{{"SCALE", "2.5"}}, 2.5f}}) {
        auto function = library->makeFunction("second", constants, &error);
        ASSERT_TRUE(function) << error.message;
        auto pipeline = device->makeComputePipelineState(function, &error);
        ASSERT_TRUE(pipeline) << error.message;
        auto cb = device->makeCommandBuffer();
        auto* encoder = cb->makeComputeCommandEncoder();
        encoder->setComputePipelineState(pipeline);
        encoder->setBuffer(out, 0, 0);
        EXPECT_TRUE(encoder->dispatchThreadgroups({1, 1, 1}, {1, 1, 1}));
        encoder->endEncoding();
        // The contents are read only after this wait, because the kernel may still be running
        // before it.
        cb->waitUntilCompleted();
        EXPECT_EQ(static_cast<const float*>(out->contents())[0], expected);
    }
}

TEST(GpuLibrary, TheEmbeddedDefaultLibraryOpensWithItsPreludeAndEveryFunctionCompiles) {
    auto device = makeDevice();
    ASSERT_TRUE(device);
    gpu::Error error;
    auto library = device->makeLibrary(gpu::defaultLibrarySource(), &error);
    ASSERT_TRUE(library) << error.message;
    // The prelude is joined first: a skin file joined before it would put its opening comments
    // and the prelude's helpers inside the previous file's last function.
    const std::string_view text = gpu::defaultLibrarySource();
    EXPECT_EQ(text.find("// The default shader library"), 0u);
    // The leading newline makes the search match only a marker that starts a line.
    const auto firstMarker = text.find("\n// @function ");
    ASSERT_NE(firstMarker, std::string_view::npos);
    // Text ahead of the first marker is shared by the sections, so a helper found there is
    // available to them all.
    EXPECT_NE(text.substr(0, firstMarker).find("float clamp01(float x)"), std::string_view::npos);
    // An empty list would let the loop below pass without compiling anything.
    ASSERT_FALSE(library->functionNames().empty());
    for (const auto& name : library->functionNames()) EXPECT_TRUE(library->makeFunction(name)) << name;
}
