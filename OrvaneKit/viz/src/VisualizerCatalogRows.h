#pragma once
// The catalogue's one table source (VisualizerCatalogRows.cpp).
#include <vector>

#include "OrvaneKit/viz/VisualizerCatalog.h"

namespace OrvaneKit::VisualizerCatalog::detail {
std::vector<VisualizerSkinInfo> makeCatalogRows();
}
