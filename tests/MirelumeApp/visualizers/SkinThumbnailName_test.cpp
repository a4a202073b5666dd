// The picker's picture names: the rule, the exceptions, and forty pictures for forty-nine skins.
#include "visualizers/SkinThumbnailName.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace MirelumeApp;
using Skin = OrvaneKit::VisualizerSkinID;

// Each row pairs a skin with the picture name and ownership it must report. Rosette and scope both
// give "SkinThumbScope", but only scope owns it; rosette borrows. A skin can also break the naming
// rule and still own its picture, as fieldBands does with "SkinThumbBands", so name and ownership
// are checked separately.
TEST(SkinThumbnailName, EachSkinNamesItsPictureByTheRuleOrItsException) {
    const struct {
        Skin skin;
        const char* name;
        bool owns;
    } cases[] = {{Skin::koiPond, "SkinThumbKoiPond", true},
                 {Skin::wordFlipperPaper, "SkinThumbWordFlipperPaper", true},
                 {Skin::rosette, "SkinThumbScope", false},
                 {Skin::scope, "SkinThumbScope", true},
                 {Skin::radialMandala, "SkinThumbChladniDust", false},
                 {Skin::obsidianBloom, "SkinThumbFrost", false},
                 {Skin::veilChoir, "SkinThumbCloud", false},
                 {Skin::fieldBands, "SkinThumbBands", true},
                 {Skin::cloud, "SkinThumbCloud", true},
                 {Skin::signalBench, "SkinThumbSignalBench", true}};
    for (const auto& c : cases) {
        EXPECT_EQ(skinThumbnailAssetName(c.skin), c.name);
        // The printed name alone can't tell a borrower from its owner, since "SkinThumbScope" and
        // "SkinThumbCloud" each stand in two rows. The expected ownership value in the failure
        // output settles which row it was.
        EXPECT_EQ(skinOwnsItsThumbnail(c.skin), c.owns) << c.name;
    }
}

// Walks the whole enumeration and collects two sets, the names in use and the names that are
// owned, then holds both against one list. A new skin or picture therefore needs the list and the
// counts here changed with it.
TEST(SkinThumbnailName, FortyNineSkinsUseExactlyTheFortyPictures) {
    const std::set<std::string> expected = {"SkinThumbCloud",
                                            "SkinThumbCymaticBasin",
                                            "SkinThumbLiquidMercury",
                                            "SkinThumbInk",
                                            "SkinThumbInkCherry",
                                            "SkinThumbInkSquid",
                                            "SkinThumbInkCreamsicle",
                                            "SkinThumbInkCurrent",
                                            "SkinThumbInkBio",
                                            "SkinThumbInkJetStream",
                                            "SkinThumbInkMagma",
                                            "SkinThumbCoralBloom",
                                            "SkinThumbTuring",
                                            "SkinThumbBands",
                                            "SkinThumbHalftone",
                                            "SkinThumbRorschach",
                                            "SkinThumbAscii",
                                            "SkinThumbRorschachWall",
                                            "SkinThumbWordFlipper",
                                            "SkinThumbWordFlipperPaper",
                                            "SkinThumbScope",
                                            "SkinThumbTrace",
                                            "SkinThumbSpectrograph",
                                            "SkinThumbRippleTank",
                                            "SkinThumbHarmonicFilaments",
                                            "SkinThumbChladniDust",
                                            "SkinThumbTidalGlass",
                                            "SkinThumbTidepool",
                                            "SkinThumbAuroraLoom",
                                            "SkinThumbStringSheet",
                                            "SkinThumbClothMesh",
                                            "SkinThumbFireflies",
                                            "SkinThumbKoiPond",
                                            "SkinThumbFrost",
                                            "SkinThumbHarmonograph",
                                            "SkinThumbSeismograph",
                                            "SkinThumbOscilloscope",
                                            "SkinThumbSignalFlow",
                                            "SkinThumbSignalBench",
                                            "SkinThumbVocalTract"};
    // A set swallows duplicates, so a name typed twice above would shrink the list silently. This
    // stops the test before anything is compared with a wrong list.
    ASSERT_EQ(expected.size(), 40u);
    std::set<std::string> names, owned;
    int skins = 0;
    for (const Skin skin : OrvaneKit::EnumCases<Skin>::values) {
        ++skins;
        names.insert(skinThumbnailAssetName(skin));
        if (skinOwnsItsThumbnail(skin)) {
            // The second member of the insert result is false when the name was already there, so
            // two skins that both claim one picture fail here, even though the final set would
            // look the same.
            EXPECT_TRUE(owned.insert(skinThumbnailAssetName(skin)).second);
        }
    }
    EXPECT_EQ(skins, 49);
    // Set equality fails both ways: on a name a skin uses that isn't listed, and on a listed
    // picture that no skin uses.
    EXPECT_EQ(names, expected);
    // Forty distinct owners among forty-nine skins leave nine that borrow a picture.
    EXPECT_EQ(owned, expected) << "every picture is drawn from exactly one skin of its own";
}

} // namespace
