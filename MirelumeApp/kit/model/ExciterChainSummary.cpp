/*
 * Builds the hover line by collecting the parts that apply and then joining them; slot A's name is
 * always among them, so the list is never empty.
 */
#include "kit/model/ExciterChainSummary.h"

#include <vector>

namespace MirelumeApp {

std::string ExciterChainSummary::hoverText() const {
    std::vector<std::string> parts;
    if (slotBName)
        parts.push_back(slotAName + " \u21C4 " + *slotBName + " " + std::to_string(mixPercent) + "%");
    else
        parts.push_back(slotAName);
    if (showsEnvelope) parts.emplace_back("Env");
    if (showsFilter) parts.push_back(filterLabel.value_or("Filter"));
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Added before each part but the first, so a lone name gets no separator.
        if (i > 0) text += " \u00B7 ";
        text += parts[i];
    }
    return text;
}

} // namespace MirelumeApp
