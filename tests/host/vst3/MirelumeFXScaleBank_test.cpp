// The scale bank inside the built MirelumeFX bundle: the code in the bundle's shared object finds
// the bundle's own copy (never one beside the host program), and it lists the same entries as the
// application's copy in the build tree, each naming a Scala file with a readable degree count.
#ifdef MIRELUME_VST3_MIRELUME_FX_BUNDLE

#include <OrvaneKit/OrvaneTuning.h>
#include <OrvaneKit/ScaleBank.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
namespace ScaleBank = OrvaneKit::ScaleBank;

TEST(MirelumeFXScaleBank, TheBundleCarriesTheApplicationsBank) {
    const fs::path bundle = MIRELUME_VST3_MIRELUME_FX_BUNDLE;
    const auto inBundle = ScaleBank::folderForModule(bundle / "Contents" / "x86_64-linux" / "MirelumeFX.so");
    ASSERT_TRUE(inBundle.has_value());
    EXPECT_EQ(*inBundle, bundle / "Contents" / "Resources" / "scales");
    // The application, in the build tree's top folder beside the bundle.
    const auto beside = ScaleBank::folderForModule(bundle.parent_path() / "mirelume");
    ASSERT_TRUE(beside.has_value());
    EXPECT_EQ(*beside, (bundle.parent_path() / "resources" / "scales").lexically_normal());

    const auto bundleManifest = ScaleBank::readBounded(*inBundle / ScaleBank::manifestName);
    const auto appManifest = ScaleBank::readBounded(*beside / ScaleBank::manifestName);
    ASSERT_TRUE(bundleManifest && appManifest);
    const auto entries = ScaleBank::parseManifest(*bundleManifest);
    EXPECT_EQ(entries, ScaleBank::parseManifest(*appManifest));
    EXPECT_GE(entries.size(), 10u);
    for (const auto& folder : {*inBundle, *beside}) {
        for (const auto& e : entries) {
            const auto text = ScaleBank::readBounded(folder / e.fileName);
            ASSERT_TRUE(text.has_value()) << (folder / e.fileName);
            EXPECT_TRUE(OrvaneKit::OrvaneTuning::sclDegreeCount(*text).has_value()) << e.fileName;
        }
    }

    // A bundle without its own bank finds none, even with a bank beside the folder holding it.
    const fs::path scratch = fs::temp_directory_path() / ("fx-bank-" + std::to_string(::getpid()));
    fs::create_directories(scratch / "Host.vst3" / "Contents" / "x86_64-linux");
    fs::create_directories(scratch / "Host.vst3" / "Contents" / "x86_64-linux" / "resources" / "scales");
    fs::create_directories(scratch / "resources" / "scales");
    EXPECT_FALSE(ScaleBank::folderForModule(scratch / "Host.vst3" / "Contents" / "x86_64-linux" / "Host.so"));
    fs::remove_all(scratch);
}

} // namespace

#endif
