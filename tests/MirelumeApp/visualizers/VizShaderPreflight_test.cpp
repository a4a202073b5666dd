// The shader preflight's table and messages, and the renderer error's texts.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "visualizers/VizError.h"
#include "visualizers/VizShaderPreflight.h"

using namespace MirelumeApp;
using OrvaneKit::VisualizerSkinID;
using Source = VizShaderPreflight::LibrarySource;
using NameSet = std::set<std::string, std::less<>>;

// A skin with nothing to check returns an empty optional, which callers must tell apart from a
// requirement that fails.
TEST(VizShaderPreflight, SkinsWithoutAHostRendererHaveNoRequirement) {
    for (auto skin :
         {VisualizerSkinID::veilChoir, VisualizerSkinID::signalBench, VisualizerSkinID::vocalTract}) {
        EXPECT_FALSE(VizShaderPreflight::requirement(skin).has_value());
    }
    std::size_t withRequirement = 0;
    for (auto skin : OrvaneKit::EnumCases<VisualizerSkinID>::values) {
        withRequirement += VizShaderPreflight::requirement(skin).has_value() ? 1 : 0;
    }
    // Counted over the whole enum, so adding a skin or dropping a table entry changes the total
    // and has to be settled here.
    EXPECT_EQ(withRequirement, 46u);
}

// Which function is first follows the requirement's own list, not the sorted set: with coral_step
// and coral_present_f missing, the message names coral_step, though it sorts later. The suffix
// counts the others, so six missing functions read as one name and +5.
TEST(VizShaderPreflight, MessagesNameTheFirstMissingFunctionAndCountTheRest) {
    const auto coral = *VizShaderPreflight::requirement(VisualizerSkinID::coralBloom);
    EXPECT_EQ(coral.source, Source::bundleMetallib);
    const NameSet lacksTwo{"coral_seed", "coral_inject", "coral_resample", "coral_present_v"};
    EXPECT_EQ(VizShaderPreflight::missingMessage(coral, lacksTwo), "shader 'coral_step' missing (+1 more)");
    EXPECT_EQ(VizShaderPreflight::missingMessage(coral, {}), "shader 'coral_seed' missing (+5 more)");
    const NameSet lacksOne{"coral_seed", "coral_inject", "coral_step", "coral_resample", "coral_present_v"};
    // With a single function missing there is no suffix, not a "+0 more".
    EXPECT_EQ(VizShaderPreflight::missingMessage(coral, lacksOne), "shader 'coral_present_f' missing");
    const NameSet all{"coral_seed",     "coral_inject",    "coral_step",
                      "coral_resample", "coral_present_v", "coral_present_f"};
    // No message means the check passed.
    EXPECT_FALSE(VizShaderPreflight::missingMessage(coral, all).has_value());
}

// Just the cloud skin is given its functions; the remaining skins, including those with other
// inline sources, get an empty set and must fail.
TEST(VizShaderPreflight, WithAnEmptyDefaultLibraryOnlyInlineSkinsCanPass) {
    const NameSet cloudNames{"orvane_grain_vertex", "orvane_grain_fragment"};
    for (auto skin : OrvaneKit::EnumCases<VisualizerSkinID>::values) {
        const auto req = VizShaderPreflight::requirement(skin);
        if (!req) continue;
        // The conditional yields a temporary set, which the const reference keeps alive until the
        // end of this pass of the loop.
        const NameSet& available = req->source == Source::cloudInline ? cloudNames : NameSet{};
        const bool passes = !VizShaderPreflight::missingMessage(*req, available).has_value();
        EXPECT_EQ(passes, skin == VisualizerSkinID::cloud) << static_cast<int>(skin);
    }
    // Since messages follow the list's order, the last entry is fixed as well.
    EXPECT_EQ(VizShaderPreflight::requirement(VisualizerSkinID::rosette)->functions.back(), "rosette_bg_f");
    EXPECT_EQ(VizShaderPreflight::requirement(VisualizerSkinID::fieldAscii)->source, Source::inkInline);
    EXPECT_EQ(VizShaderPreflight::requirement(VisualizerSkinID::wordFlipperPaper)->source,
              Source::flapInline);
}

// The function's name can be read on its own, so callers need not cut it out of the description.
TEST(VizError, DescriptionsAreTheFixedTexts) {
    const VizError missing = VizError::missingFunction("coral_step");
    EXPECT_EQ(missing.description(), "Metal function not found: coral_step");
    EXPECT_EQ(missing.functionName(), "coral_step");
    EXPECT_EQ(missing.kind(), VizError::Kind::missingFunction);
    EXPECT_EQ(VizError::textureAllocationFailed().description(), "Metal texture allocation failed");
}
