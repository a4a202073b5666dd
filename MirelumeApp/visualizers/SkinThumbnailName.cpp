/*
 * Answers both thumbnail questions from one small table: a skin with a row gets its name and
 * ownership from that row, and one without gets a name built from its raw value and owns its
 * picture.
 */
#include "visualizers/SkinThumbnailName.h"

#include <string_view>

namespace MirelumeApp {

namespace {

using Skin = OrvaneKit::VisualizerSkinID;

// `name` views a string literal, so a copy never dangles; `borrowed` matters only to
// skinOwnsItsThumbnail().
struct Exception {
    Skin skin;
    std::string_view name;
    bool borrowed;
};

constexpr Exception kExceptions[] = {
    {Skin::fieldBands, "SkinThumbBands", false},
    {Skin::fieldHalftone, "SkinThumbHalftone", false},
    {Skin::fieldRorschach, "SkinThumbRorschach", false},
    {Skin::fieldAscii, "SkinThumbAscii", false},
    {Skin::fieldRorschachWall, "SkinThumbRorschachWall", false},
    {Skin::veilChoir, "SkinThumbCloud", true},
    {Skin::juliaBloom, "SkinThumbCoralBloom", true},
    {Skin::juliaSpiral, "SkinThumbInkMagma", true},
    {Skin::fractalTree, "SkinThumbAuroraLoom", true},
    {Skin::radialMandala, "SkinThumbChladniDust", true},
    {Skin::guillocheSpiral, "SkinThumbHarmonograph", true},
    {Skin::newtonBasins, "SkinThumbInkSquid", true},
    {Skin::obsidianBloom, "SkinThumbFrost", true},
    {Skin::rosette, "SkinThumbScope", true},
};

// Null means the naming rule applies; otherwise the pointer leads into static data and stays
// valid.
const Exception* exceptionFor(Skin skin) {
    for (const Exception& e : kExceptions)
        if (e.skin == skin) return &e;
    return nullptr;
}

} // namespace

std::string skinThumbnailAssetName(Skin skin) {
    if (const Exception* e = exceptionFor(skin)) return std::string(e->name);
    std::string raw(OrvaneKit::rawValue(skin));
    // Touches ASCII lower case only: a raw value "waves" would give "SkinThumbWaves".
    if (!raw.empty() && raw[0] >= 'a' && raw[0] <= 'z') raw[0] = static_cast<char>(raw[0] - 'a' + 'A');
    return "SkinThumb" + raw;
}

bool skinOwnsItsThumbnail(Skin skin) {
    const Exception* e = exceptionFor(skin);
    return e == nullptr || !e->borrowed;
}

} // namespace MirelumeApp
