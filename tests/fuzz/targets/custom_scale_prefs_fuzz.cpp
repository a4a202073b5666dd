// Any JSON stored as the four custom scales' preference values (typed as the preference suites type
// them): whatever is stored, every read gives a usable scale, starting at 0 with 2 to 12 distinct
// ascending values in 0..11.
#include "OrvaneKit/CustomScaleStore.h"

#include <foundation/PreferenceSuite.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void checkScale(const std::vector<std::int64_t>& intervals) {
    check(intervals.size() >= 2 && intervals.size() <= 12);
    check(intervals.front() == 0);
    for (std::size_t i = 1; i < intervals.size(); ++i) check(intervals[i - 1] < intervals[i]);
    check(intervals.back() <= 11);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    bool tooDeep = false;
    const nlohmann::json::parser_callback_t depthGuard = [&tooDeep](int depth, nlohmann::json::parse_event_t,
                                                                    nlohmann::json&) {
        if (depth > 64) tooDeep = true;
        return !tooDeep;
    };
    const nlohmann::json value = nlohmann::json::parse(data, data + size, depthGuard, false);
    if (tooDeep || value.is_discarded()) return 0;

    static const auto suite = foundation::PreferenceSuite::inMemory("fuzz-custom-scales");
    for (int slot = 0; slot < 4; ++slot) suite->set(OrvaneKit::CustomScaleStore::key(slot), value);
    const OrvaneKit::CustomScaleStore store(suite);
    for (std::int64_t slot = -1; slot <= 4; ++slot) checkScale(store.intervals(slot));

    // The same value as a sound's own intervals, when it types as a list of integers.
    const std::optional<std::vector<std::int64_t>> preset =
        suite->integers(OrvaneKit::CustomScaleStore::key(0));
    for (auto scale : OrvaneKit::allCases<OrvaneKit::GlissScale>()) {
        const auto resolved = store.resolvedIntervals(scale, preset);
        check(resolved.has_value() == OrvaneKit::customSlot(scale).has_value());
        if (resolved) checkScale(*resolved);
    }
    return 0;
}
