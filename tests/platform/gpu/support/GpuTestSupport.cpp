/*
 * Sets up the driver's environment, creates devices, targets and pipelines, and moves pixels
 * between textures, memory and PNG files. The environment object is built during static
 * initialisation, ahead of the tests' calls. The creation helpers record a test failure and return
 * an empty pointer when something cannot be made, so a caller that must stop has to check the
 * result. Pictures are packed, four bytes per pixel with blue first and row 0 first, and the
 * readback, the probe and both PNG functions rely on that layout.
 */
#include "GpuTestSupport.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace gpu_test {
namespace {

// Mesa warns when there is no runtime folder, and two rasteriser threads keep the tests
// polite on a shared 2-core machine. Both are set before the first device, unless given.
struct DriverEnvironment {
    DriverEnvironment() {
        setenv("LP_NUM_THREADS", "2", 0);
        if (!std::getenv("XDG_RUNTIME_DIR")) {
            // mkdtemp replaces the X characters in place, so this has to be a writable array and
            // not a string literal. If no folder can be made, the variable stays unset.
            static char folder[] = "/tmp/gpu_tests_XXXXXX";
            if (mkdtemp(folder)) setenv("XDG_RUNTIME_DIR", folder, 0);
        }
    }
};
const DriverEnvironment environment;

} // namespace

std::unique_ptr<gpu::Device> makeDevice() {
    gpu::Error error;
    auto device = gpu::Device::makeHeadless(&error);
    // ADD_FAILURE does not leave the function, so the null device still reaches the caller, which
    // must test it before use.
    if (!device)
        ADD_FAILURE() << "No GPU device: " << error.message
                      << ". These tests need EGL with Mesa's software rasteriser "
                         "(apt-get install libegl-mesa0 libgl1-mesa-dri).";
    return device;
}

std::shared_ptr<gpu::Texture> makeTarget(gpu::Device& device, gpu::PixelFormat format, int width, int height,
                                         unsigned extraUsage) {
    gpu::TextureDescriptor d;
    d.pixelFormat = format;
    d.width = width;
    d.height = height;
    // extraUsage only adds bits, such as shaderWrite for a compute target; rendering and shader
    // reads are allowed in any case.
    d.usage = gpu::TextureUsage::renderTarget | gpu::TextureUsage::shaderRead | extraUsage;
    auto texture = device.makeTexture(d);
    EXPECT_TRUE(texture) << "texture " << width << " x " << height;
    return texture;
}

std::shared_ptr<gpu::ComputePipelineState> computePipeline(gpu::Device& device, const std::string& source,
                                                           const std::string& kernel) {
    gpu::Error error;
    auto library = device.makeLibrary(source, &error);
    EXPECT_TRUE(library) << error.message;
    // EXPECT_TRUE only records the failure, so this return is what keeps the null library from
    // being dereferenced below.
    if (!library) return nullptr;
    auto pipeline = device.makeComputePipelineState(library->makeFunction(kernel), &error);
    EXPECT_TRUE(pipeline) << error.message;
    return pipeline;
}

std::shared_ptr<gpu::RenderPipelineState>
renderPipeline(gpu::Device& device, const std::string& source, const std::string& vertex,
               const std::string& fragment, const gpu::RenderPipelineColorAttachment& attachment) {
    gpu::Error error;
    auto library = device.makeLibrary(source, &error);
    EXPECT_TRUE(library) << error.message;
    if (!library) return nullptr;
    gpu::RenderPipelineDescriptor d;
    d.vertexFunction = library->makeFunction(vertex);
    d.fragmentFunction = library->makeFunction(fragment);
    d.colorAttachments[0] = attachment;
    auto pipeline = device.makeRenderPipelineState(d, &error);
    EXPECT_TRUE(pipeline) << error.message;
    return pipeline;
}

// x and y must lie inside the picture. In a picture 32 wide, pixel (1, 2) starts at byte (2 * 32 +
// 1) * 4 = 260.
Bgra Picture::at(int x, int y) const {
    const auto i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return {bgra[i], bgra[i + 1], bgra[i + 2], bgra[i + 3]};
}

// Rows are read without padding, width * 4 bytes each, so the texture must hold four bytes per
// pixel, in BGRA order for the Bgra fields to mean what they say.
Picture readBgra(gpu::Texture& texture) {
    Picture p;
    p.width = texture.width();
    p.height = texture.height();
    p.bgra.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4);
    EXPECT_TRUE(
        texture.getBytes(p.bgra.data(), static_cast<std::size_t>(p.width) * 4, {0, 0, p.width, p.height}));
    return p;
}

std::string writePng(const Picture& picture, const std::string& name) {
    const std::filesystem::path file = std::filesystem::path(MIRELUME_PICTURES_DIR) / (name + ".png");
    std::filesystem::create_directories(file.parent_path());
    const std::string path = file.string();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_BGRA;
    // Frames are opaque: the alpha the driver left is not part of the picture.
    std::vector<std::uint8_t> opaque = picture.bgra;
    for (std::size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
    EXPECT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, opaque.data(), picture.width * 4, nullptr))
        << image.message;
    return path;
}

// The header is read first because the size is needed for the buffer. The format must be set
// before PNG_IMAGE_SIZE, which depends on it. When the header cannot be read the picture is
// untouched; a failure in the second step leaves it already resized.
bool readPng(const std::string& path, Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_BGRA;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.bgra.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, picture.bgra.data(), 0, nullptr) != 0;
}

} // namespace gpu_test
