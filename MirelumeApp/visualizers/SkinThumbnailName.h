#pragma once
// Which picture the visualizer picker shows for a skin: "SkinThumb" and the skin's name with its
// first letter in upper case, except for the field looks (shorter names) and the skins that
// borrow a sibling's picture. Forty pictures serve the forty-nine skins.
#include <string>

#include "OrvaneKit/VisualizerSkinID.h"

namespace MirelumeApp {

std::string skinThumbnailAssetName(OrvaneKit::VisualizerSkinID skin);

// Whether the skin's picture is a picture of that skin (not one it borrows from another).
bool skinOwnsItsThumbnail(OrvaneKit::VisualizerSkinID skin);

} // namespace MirelumeApp
