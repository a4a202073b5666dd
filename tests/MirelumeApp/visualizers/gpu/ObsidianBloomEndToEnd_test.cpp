// The obsidian bloom skin on llvmpipe, built directly at a chosen tier (the factory keeps it from a
// software rasteriser): the demo phrase against its reference picture, the scissor's cleared
// margin, a note's nodule flaring and fading where its direction faces the camera, replays drawing
// the same pixels, tiers and thermal pressure choosing pipelines and texture sizes, and the
// failures construction reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "GpuTestSupport.h"
#include "VizGpuDevice.h"
#include "VizDemoPhrase.h"
#include "VizReferencePicture.h"
#include "VizLibraryText.h"
#include "visualizers/VizError.h"
#include "visualizers/gpu/ObsidianBloomRenderer.h"
#include "visualizers/gpu/VizRendererFactory.h"

using namespace MirelumeApp;
using OrvaneKit::VisualizerSkinID;
using OrvaneKit::VizQuality;
using Pressure = OrvaneKit::ThermalTierGovernor::Pressure;

namespace {

constexpr int kObsidianWidth = 320, kObsidianHeight = 190;

using viz_test::device;

std::unique_ptr<ObsidianBloomRenderer>
madeObsidian(gpu::Device& dev, VizPipelineCache& cache, MbulbTier tier,
             std::shared_ptr<ObsidianThermalSource> thermal = nullptr) {
    auto renderer = std::make_unique<ObsidianBloomRenderer>(
        dev, cache, gpu::PixelFormat::bgra8Unorm, ObsidianSystem::at(tier, false, std::move(thermal)));
    renderer->drawableSizeWillChange({kObsidianWidth, kObsidianHeight}, VizQuality::high);
    renderer->reset(OrvaneKit::VizResetReason::selected);
    return renderer;
}

VizFrameInput obsidianFrameAt(double time, float dt, VizQuality quality = VizQuality::high,
                              VizSize size = {kObsidianWidth, kObsidianHeight}) {
    VizFrameInput f;
    f.time = time;
    f.dt = dt;
    f.drawableSize = f.viewSize = size;
    f.quality = quality;
    return f;
}

gpu_test::Picture drawObsidianFrame(gpu::Device& dev, VizRenderer& renderer, const VizFrameInput& frame) {
    auto target =
        gpu_test::makeTarget(dev, gpu::PixelFormat::bgra8Unorm, static_cast<int>(frame.drawableSize.width),
                             static_cast<int>(frame.drawableSize.height));
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0] = {target, 0, gpu::LoadAction::clear, gpu::StoreAction::store, {0, 0, 1, 1}};
    auto cb = dev.makeCommandBuffer();
    renderer.encode(*cb, pass, frame);
    cb->commit();
    cb->waitUntilCompleted();
    return gpu_test::readBgra(*target);
}

float obsidianHalfToFloat(std::uint16_t h) {
    const int exponent = (h >> 10) & 0x1f, mantissa = h & 0x3ff;
    if (exponent == 0) return std::ldexp(static_cast<float>(mantissa), -24);
    if (exponent == 31) return INFINITY;
    return std::ldexp(static_cast<float>(mantissa + 1024), exponent - 25) * ((h & 0x8000) ? -1.0f : 1.0f);
}

std::vector<std::uint16_t> texels(gpu::Texture& texture) {
    std::vector<std::uint16_t> out(static_cast<std::size_t>(texture.width()) * texture.height() * 4);
    EXPECT_TRUE(texture.getBytes(out.data(), static_cast<std::size_t>(texture.width()) * 8,
                                 {0, 0, texture.width(), texture.height()}));
    return out;
}

// Mean of r + g + b over a square of pixels (clipped to the picture).
double brightness(const gpu_test::Picture& p, int cx, int cy, int radius) {
    double sum = 0;
    int n = 0;
    for (int y = std::max(cy - radius, 0); y <= std::min(cy + radius, p.height - 1); ++y)
        for (int x = std::max(cx - radius, 0); x <= std::min(cx + radius, p.width - 1); ++x) {
            const auto px = p.at(x, y);
            sum += px.r + px.g + px.b;
            ++n;
        }
    return n ? sum / n : 0;
}

} // namespace

TEST(ObsidianBloomEndToEnd, TheDemoPhraseMatchesItsReferenceWithTheBulbInTheMiddle) {
    auto dev = device();
    ASSERT_TRUE(dev);
    viz_test::DemoPhraseOptions run{VisualizerSkinID::obsidianBloom, 90, kObsidianWidth, kObsidianHeight, 7};
    run.build = [](gpu::Device& d, VizPipelineCache& cache) -> std::unique_ptr<VizRenderer> {
        return std::make_unique<ObsidianBloomRenderer>(d, cache, gpu::PixelFormat::bgra8Unorm,
                                                       ObsidianSystem::at(MbulbTier::low));
    };
    const auto small = viz_test::playDemoPhrase(*dev, run);
    ASSERT_FALSE(small.unavailable.has_value()) << *small.unavailable;
    // The bulb sits in the middle: brighter there than in every corner.
    const double centre = brightness(small.picture, kObsidianWidth / 2, kObsidianHeight / 2, 12);
    for (const auto& [x, y] : {std::pair{8, 8},
                               {kObsidianWidth - 9, 8},
                               {8, kObsidianHeight - 9},
                               {kObsidianWidth - 9, kObsidianHeight - 9}})
        EXPECT_GT(centre, brightness(small.picture, x, y, 6) + 30.0) << x << "," << y;

    viz_test::expectMatchesReferencePicture(small.picture, "obsidianBloom_low_320x190");
}

// The large pictures for people to look at, at the lowest and the highest tier (seconds of ray
// marching on a software rasteriser: under the slow label).
TEST(SlowPictures, ObsidianBloomDemoPhraseIsDrawnLargeAtTheLowAndHighTiers) {
    auto dev = device();
    ASSERT_TRUE(dev);
    for (MbulbTier tier : {MbulbTier::low, MbulbTier::high}) {
        viz_test::DemoPhraseOptions run{VisualizerSkinID::obsidianBloom, 30, 1280, 760, 7};
        run.build = [tier](gpu::Device& d, VizPipelineCache& cache) -> std::unique_ptr<VizRenderer> {
            return std::make_unique<ObsidianBloomRenderer>(d, cache, gpu::PixelFormat::bgra8Unorm,
                                                           ObsidianSystem::at(tier));
        };
        const auto large = viz_test::playDemoPhrase(*dev, run);
        ASSERT_FALSE(large.unavailable.has_value());
        const std::string name = tier == MbulbTier::low ? "low" : "high";
        gpu_test::writePng(large.picture, "viz_obsidianBloom_" + name + "_1280x760");
        EXPECT_GT(brightness(large.picture, 640, 380, 40), brightness(large.picture, 40, 40, 20) + 30.0)
            << name;
    }
}

// With the camera outside the bounding sphere the field pass touches only the scissored square:
// every texel outside it is exactly zero. Two renderers fed the same frames draw the same pixels.
TEST(ObsidianBloomEndToEnd, TheScissoredMarginStaysZeroAndReplaysDrawTheSamePixels) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    auto a = madeObsidian(*dev, cache, MbulbTier::low), b = madeObsidian(*dev, cache, MbulbTier::low);
    gpu_test::Picture pa, pb;
    for (int k = 0; k < 6; ++k) {
        VizFrameInput f = obsidianFrameAt(k / 60.0, 1.0f / 60.0f);
        f.voices = {{0, 1, 60.0f, 0.9f, true}};
        if (k == 2) f.noteOnsets = {{0, 60.0f, 0.8f, 1}};
        pa = drawObsidianFrame(*dev, *a, f);
        pb = drawObsidianFrame(*dev, *b, f);
    }
    EXPECT_TRUE(pa.bgra == pb.bgra) << "a replay drew other pixels";

    const auto bulb = a->bulbColor();
    ASSERT_TRUE(bulb);
    EXPECT_EQ(bulb->width(), 112); // 320 x 0.35
    EXPECT_EQ(bulb->height(), 66); // 190 x 0.35 in single precision is just below 66.5
    const auto scissor =
        ObsidianBloomPlanner::roiScissor(a->planner().camDist(), bulb->width(), bulb->height());
    ASSERT_TRUE(scissor.has_value());
    const auto values = texels(*bulb);
    std::size_t outsideNonZero = 0, insideLit = 0;
    for (int y = 0; y < bulb->height(); ++y)
        for (int x = 0; x < bulb->width(); ++x) {
            const bool inside = x >= scissor->x && x < scissor->x + scissor->width && y >= scissor->y &&
                                y < scissor->y + scissor->height;
            const std::size_t i = (static_cast<std::size_t>(y) * bulb->width() + x) * 4;
            const bool zero =
                values[i] == 0 && values[i + 1] == 0 && values[i + 2] == 0 && values[i + 3] == 0;
            if (!inside) outsideNonZero += zero ? 0 : 1;
            if (inside && obsidianHalfToFloat(values[i]) + obsidianHalfToFloat(values[i + 1]) > 0.05f)
                ++insideLit;
        }
    EXPECT_EQ(outsideNonZero, 0u);
    EXPECT_GT(insideLit, 200u);
}

// The history carries the bulb from frame to frame: a renderer told it came back to the foreground
// starts its history afresh and draws that frame unlike its twin, which accumulated; the frame
// before, both drew alike.
TEST(ObsidianBloomEndToEnd, ReprojectedHistoryCarriesTheBulbUntilAResetDropsIt) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    auto kept = madeObsidian(*dev, cache, MbulbTier::low),
         dropped = madeObsidian(*dev, cache, MbulbTier::low);
    gpu_test::Picture a, b;
    for (int k = 0; k < 8; ++k) {
        const VizFrameInput f = obsidianFrameAt(k / 60.0, 1.0f / 60.0f);
        if (k == 7) {
            EXPECT_TRUE(a.bgra == b.bgra);
            dropped->reset(OrvaneKit::VizResetReason::foregrounded);
        }
        a = drawObsidianFrame(*dev, *kept, f);
        b = drawObsidianFrame(*dev, *dropped, f);
    }
    std::size_t unlike = 0;
    for (int y = kObsidianHeight / 4; y < 3 * kObsidianHeight / 4; ++y)
        for (int x = kObsidianWidth / 3; x < 2 * kObsidianWidth / 3; ++x) {
            const auto pa = a.at(x, y), pb = b.at(x, y);
            unlike += (std::abs(pa.r - pb.r) + std::abs(pa.g - pb.g) + std::abs(pa.b - pb.b)) > 6 ? 1 : 0;
        }
    EXPECT_GT(unlike, 500u);
}

// A note raises a nodule where its direction points: seen from the camera, the pixels around it
// brighten within 0.2 s and are back to the plain picture once the slot goes idle at 4 s. The note (MIDI 66)
// sits in the middle of the lane, so the glow itself does not shift; its moment is chosen so that the nodule
// faces the camera.
TEST(ObsidianBloomEndToEnd, ANoteFlaresWhereItsNodulePointsAndFadesByFourSeconds) {
    auto dev = device();
    ASSERT_TRUE(dev);
    constexpr float dt = 1.0f / 30.0f;
    // Find the first frame whose note faces the camera, on the planner alone.
    int noteFrame = -1;
    for (int k = 1; k < 60 && noteFrame < 0; ++k) {
        ObsidianBloomPlanner probe(MbulbTier::low, Pressure::nominal);
        for (int j = 0; j <= k; ++j) {
            VizFrameInput f = obsidianFrameAt(j * dt, dt);
            if (j == k) f.noteOnsets = {{0, 66.0f, 1.0f, 1}};
            probe.advance(f);
        }
        const auto dir = probe.nodules()[0].dir;
        const auto angles = probe.cameraAngles();
        const ObsidianMat3 r = ObsidianBloomPlanner::rotation(angles[0], angles[1], angles[2]);
        // The camera looks from R (0, 0, 1): its direction is R's third column.
        const float facing = dir[0] * r[0][2] + dir[1] * r[1][2] + dir[2] * r[2][2];
        if (facing > 0.8f) noteFrame = k;
    }
    ASSERT_GE(noteFrame, 0);

    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    auto noted = madeObsidian(*dev, cache, MbulbTier::low), plain = madeObsidian(*dev, cache, MbulbTier::low);
    double flare = 0, late = 0;
    int spot[2] = {0, 0};
    double time = 0;
    for (int k = 0;; ++k) {
        // Thirtieths of a second up to the flare, then tenths until past four seconds.
        const float step = k <= noteFrame + 6 ? dt : 0.1f;
        time += k == 0 ? 0.0 : step;
        VizFrameInput f = obsidianFrameAt(time, step);
        VizFrameInput g = f;
        if (k == noteFrame) f.noteOnsets = {{0, 66.0f, 1.0f, 1}};
        const auto pn = drawObsidianFrame(*dev, *noted, f), pp = drawObsidianFrame(*dev, *plain, g);
        if (k == noteFrame) {
            // Where the nodule's tip projects (the bulb's surface lies within about 1.2 of the centre).
            const auto dir = noted->planner().nodules()[0].dir;
            const auto angles = noted->planner().cameraAngles();
            const ObsidianMat3 r = ObsidianBloomPlanner::rotation(angles[0], angles[1], angles[2]);
            float view[3];
            for (int i = 0; i < 3; ++i)
                view[i] = 1.1f * (r[0][i] * dir[0] + r[1][i] * dir[1] + r[2][i] * dir[2]);
            view[2] -= noted->planner().camDist();
            const float aspect = static_cast<float>(kObsidianWidth) / kObsidianHeight;
            const float px = view[0] * 1.8f / -view[2], py = view[1] * 1.8f / -view[2];
            spot[0] = static_cast<int>((px / aspect * 0.5f + 0.5f) * kObsidianWidth);
            spot[1] = static_cast<int>((-py * 0.5f + 0.5f) * kObsidianHeight);
        }
        if (k == noteFrame + 5) gpu_test::writePng(pn, "viz_obsidianBloom_note_320x190");
        const double seconds = noted->planner().simTime() - noted->planner().nodules()[0].t0;
        if (k > noteFrame && seconds <= 0.2)
            flare =
                std::max(flare, brightness(pn, spot[0], spot[1], 4) - brightness(pp, spot[0], spot[1], 4));
        // The slot goes idle at 4 s; a few frames later the history has let go of it too.
        if (k > noteFrame && seconds >= 4.5) {
            late = std::abs(brightness(pn, spot[0], spot[1], 4) - brightness(pp, spot[0], spot[1], 4));
            break;
        }
    }
    EXPECT_GT(flare, 120.0) << "at " << spot[0] << "," << spot[1];
    EXPECT_LT(late, 3.0);
}

// Tier changes by the frame's quality pick the field pipeline by its switches (low and mid share
// one) and size the textures by the render scale; thermal pressure through the renderer's source
// lowers the tier at the next frame.
TEST(ObsidianBloomEndToEnd, QualityAndThermalPressureChooseTheTierItsPipelineAndItsTextures) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    auto thermal = std::make_shared<SettableThermalSource>();
    auto renderer = madeObsidian(*dev, cache, MbulbTier::high, thermal);
    EXPECT_EQ(renderer->fieldPipelineCount(), 1u);
    const VizSize size{1000, 600};
    renderer->drawableSizeWillChange(size, VizQuality::high);
    const struct {
        VizQuality quality;
        MbulbTier tier;
        int width, height;
        std::size_t pipelines;
    } steps[] = {{VizQuality::high, MbulbTier::high, 450, 270, 1},
                 {VizQuality::medium, MbulbTier::mid, 400, 240, 2},
                 {VizQuality::low, MbulbTier::low, 350, 210, 2},
                 {VizQuality::ultra, MbulbTier::high, 450, 270, 2}};
    double t = 0;
    for (const auto& s : steps) {
        drawObsidianFrame(*dev, *renderer, obsidianFrameAt(t += 0.1, 0.1f, s.quality, size));
        EXPECT_EQ(renderer->planner().effectiveTier(), s.tier);
        EXPECT_EQ(renderer->bulbColor()->width(), s.width);
        EXPECT_EQ(renderer->bulbColor()->height(), s.height);
        EXPECT_EQ(renderer->fieldPipelineCount(), s.pipelines);
    }
    thermal->set(Pressure::critical);
    drawObsidianFrame(*dev, *renderer, obsidianFrameAt(t += 0.1, 0.1f, VizQuality::high, size));
    EXPECT_EQ(renderer->planner().effectiveTier(), MbulbTier::low);
    thermal->set(Pressure::nominal);
    drawObsidianFrame(*dev, *renderer, obsidianFrameAt(t += 0.1, 0.1f, VizQuality::high, size));
    drawObsidianFrame(*dev, *renderer, obsidianFrameAt(t += 30.5, 0.1f, VizQuality::high, size));
    EXPECT_EQ(renderer->planner().effectiveTier(), MbulbTier::mid);
    // A renderer gone stops listening: a later notice reaches nothing.
    renderer = nullptr;
    thermal->set(Pressure::serious);
    EXPECT_EQ(thermal->read(), Pressure::serious);
}

// A drawable of 8 pixels on a side makes no textures and draws nothing: the target keeps what it
// held (the caller's pass only loads it).
TEST(ObsidianBloomEndToEnd, ATinyDrawableDrawsNothing) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    ObsidianBloomRenderer renderer(*dev, cache, gpu::PixelFormat::bgra8Unorm,
                                   ObsidianSystem::at(MbulbTier::low));
    renderer.drawableSizeWillChange({8, 100}, VizQuality::high);
    auto target = gpu_test::makeTarget(*dev, gpu::PixelFormat::bgra8Unorm, 8, 100);
    auto cb = dev->makeCommandBuffer();
    gpu::RenderPassDescriptor clear;
    clear.colorAttachments[0] = {target, 0, gpu::LoadAction::clear, gpu::StoreAction::store, {0, 0, 1, 1}};
    cb->makeRenderCommandEncoder(clear)->endEncoding();
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0] = {target, 0, gpu::LoadAction::load, gpu::StoreAction::store, {}};
    renderer.encode(*cb, pass, obsidianFrameAt(0.0, 1.0f / 60.0f, VizQuality::high, {8, 100}));
    cb->commit();
    cb->waitUntilCompleted();
    EXPECT_EQ(renderer.bulbColor(), nullptr);
    const auto picture = gpu_test::readBgra(*target);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(picture.at(x, y).b, 255) << x << "," << y;
}

// Construction refuses a device below the floor with its own error and names a missing function;
// the factory then gives no renderer.
TEST(ObsidianBloomEndToEnd, ConstructionNamesWhatIsMissing) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache full(*dev, VizMetalLibrary::make(*dev));
    try {
        ObsidianBloomRenderer renderer(*dev, full, gpu::PixelFormat::bgra8Unorm,
                                       ObsidianSystem::at(MbulbTier::belowFloor));
        ADD_FAILURE() << "below the floor must throw";
    } catch (const ObsidianBloomError& error) {
        EXPECT_EQ(error.kind(), ObsidianBloomError::Kind::belowDeviceFloor);
    }
    // A mid device in low-power mode runs at low.
    ObsidianBloomRenderer saving(*dev, full, gpu::PixelFormat::bgra8Unorm,
                                 ObsidianSystem::at(MbulbTier::mid, true));
    EXPECT_EQ(saving.planner().baseTier(), MbulbTier::low);

    const struct {
        std::string prefix, missing;
    } cases[] = {
        {"mbulb_", "mbulb_fs_v"}, {"mbulb_field", "mbulb_field_f"}, {"mbulb_reproject", "mbulb_reproject_f"}};
    for (const auto& c : cases) {
        VizPipelineCache cache(*dev, dev->makeLibrary(viz_test::libraryWithout(c.prefix)));
        try {
            ObsidianBloomRenderer renderer(*dev, cache, gpu::PixelFormat::bgra8Unorm,
                                           ObsidianSystem::at(MbulbTier::high));
            ADD_FAILURE() << "a missing function must throw";
        } catch (const VizError& error) {
            EXPECT_EQ(error.description(), "Metal function not found: " + c.missing);
        }
        EXPECT_EQ(VizRendererFactory::make(VisualizerSkinID::obsidianBloom, *dev, cache,
                                           gpu::PixelFormat::bgra8Unorm, 7),
                  nullptr);
    }
}
