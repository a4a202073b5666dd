/*
 * Answers by forwarding: the renderer name test goes to MbulbTiers, the obsidian bloom answer
 * comes from the probed device facts.
 */
#include "visualizers/gpu/SkinDeviceSupport.h"

#include <string>

#include "visualizers/MbulbTier.h"
#include "visualizers/gpu/QvVizDeviceFacts.h"

namespace MirelumeApp {

bool SkinDeviceSupport::isSoftwareRasteriser(std::string_view rendererName) {
    return MbulbTiers::isSoftwareRasteriser(std::string(rendererName));
}

bool SkinDeviceSupport::obsidianBloomSupported() { return QvVizDeviceFacts::probed().obsidianBloomSupported; }

} // namespace MirelumeApp
