/*
 * Prepares values for the panels from engine keys, the poll and raw floats, mapping bad input to a
 * defined result: a missing key to a fixed name, a stray index to a skip, a NaN to a fallback
 * bucket or level.
 */
#include "signalbench/model/QvBenchFullPanels.h"

#include "signalbench/model/QvBenchPoll.h"

#include <orvane.h>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace MirelumeApp::QvBenchFull {

std::string targetDisplayName(const char* key) {
    if (key == nullptr) return "Unknown";
    std::string out;
    for (const char* c = key; *c != '\0'; ++c) {
        // Keys are ASCII; bytes of other characters are copied as they are.
        if ((*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')) out += ' ';
        out += *c;
    }
    if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
    return out;
}

const std::array<std::string, 52>& targetDisplayNames() {
    static const std::array<std::string, 52> names = [] {
        std::array<std::string, 52> out;
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = targetDisplayName(orve_mod_target_stable_name(static_cast<int>(i)));
        return out;
    }();
    return names;
}

bool selectedHead(int head, const QvBenchPoll& poll, std::optional<int> selectedMod) {
    if (!selectedMod || *selectedMod < 0 || *selectedMod >= static_cast<int>(poll.modInfo.size()))
        return false;
    // Heads count from 0 but keys from 1, so head 0 looks for "head1".
    const std::string prefix = "head" + std::to_string(head + 1);
    const auto& keys = poll.modTargetNames;
    for (const int t : poll.modInfo[static_cast<std::size_t>(*selectedMod)].routeTargets) {
        if (t < 0 || t >= static_cast<int>(keys.size())) continue;
        if (std::string_view(keys[static_cast<std::size_t>(t)]).starts_with(prefix)) return true;
    }
    return false;
}

int grainColourBucket(float head) {
    if (!std::isfinite(head)) return kHeadColours;
    // Clamping to -1 ... 4 leaves room on both sides of the real heads: 1.5 rounds to 2, 7 ends in
    // the unassigned bucket, and -0.4 rounds to 0, the first head.
    const int rounded = static_cast<int>(std::round(std::clamp(head, -1.0f, 4.0f)));
    return rounded >= 0 ? std::min(rounded, kHeadColours) : kHeadColours;
}

int grainLevel(float envelope) {
    // Written as a negation so that NaN, which fails every comparison, also gives level 0.
    if (!(envelope >= 0.0f)) return 0;
    return static_cast<int>(std::round(std::min(envelope, 1.0f) * 4.0f));
}

} // namespace MirelumeApp::QvBenchFull
