// The product's plug-in object made for the application host, through the product's MakePlug.
#include "IPlugAPPHostedPlug.h"

namespace iplug {

std::unique_ptr<AppHostedPlug> MakeProductPlug(IPlugAPPHost* host) {
    return std::make_unique<IPlugAPPHostedPlug>(host,
                                                [](const InstanceInfo& info) { return MakePlug(info); });
}

} // namespace iplug
