// Kept apart so that only programs that link the product's plug-in object pull in MakePlug.
#include "IPlugAPPHostedPlug.h"

namespace iplug {

std::unique_ptr<AppHostedPlug> MakeProductPlug(IPlugAPPHost* host) {
    return std::make_unique<IPlugAPPHostedPlug>(host,
                                                [](const InstanceInfo& info) { return MakePlug(info); });
}

} // namespace iplug
