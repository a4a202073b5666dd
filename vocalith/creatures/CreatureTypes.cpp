/*
 * Looks up parameters and calls by key and turns each call's named assignments into tracks that
 * hold parameter indices instead of names. `resolved` hands every call to `resolve_call`, which
 * reads the keys as written, classifies each name through `target_of`, gathers the points per
 * target and at the end sorts them by time.
 */
#include "creatures/CreatureTypes.h"

#include <algorithm>

namespace vocalith::creatures {

std::optional<std::size_t> CreatureDef::param_index(std::string_view k) const {
    for (std::size_t i = 0; i < params.size(); ++i)
        if (params[i].key == k) return i;
    return std::nullopt;
}

std::optional<std::size_t> CreatureDef::call_index(std::string_view k) const {
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (calls[i].key == k) return i;
    return std::nullopt;
}

namespace {

CallTarget target_of(const CreatureDef& def, std::string_view name) {
    if (name == "gate") return {CallTarget::Kind::Gate, 0};
    if (auto i = def.param_index(name)) return {CallTarget::Kind::Param, *i};
    return {};
}

void resolve_call(const CreatureDef& def, CallDef& call) {
    // Start from empty lists, so that resolving a definition a second time gives the same result
    // instead of doubled points.
    call.targets.clear();
    call.animated.clear();
    call.tracks.clear();
    call.animates.assign(def.params.size(), false);
    call.last_time = 0.0;
    for (const CallKey& key : call.keys) {
        call.last_time = std::max(call.last_time, key.time);
        for (const auto& [name, value] : key.assignments) {
            const CallTarget target = target_of(def, name);
            // Unknown names all map to the same default target, so they share one entry in
            // `targets` and get no track.
            if (std::find(call.targets.begin(), call.targets.end(), target) == call.targets.end())
                call.targets.push_back(target);
            if (target.kind == CallTarget::Kind::Ignored) continue;
            if (target.kind == CallTarget::Kind::Param && !call.animates[target.param]) {
                call.animates[target.param] = true;
                call.animated.push_back(target.param);
            }
            auto track = std::find_if(call.tracks.begin(), call.tracks.end(),
                                      [&](const CallTrack& t) { return t.target == target; });
            if (track == call.tracks.end()) {
                call.tracks.push_back({target, {}});
                track = call.tracks.end() - 1;
            }
            // The ramp is stored with every point because one key can drive several targets whose
            // previous points lie at different times.
            track->points.push_back({key.time, value, key.ramp});
        }
    }
    // Keys may be written out of time order (overlapping chirps); they apply by time, and of two
    // keys at the same time the later written one wins.
    for (CallTrack& track : call.tracks)
        std::stable_sort(
            track.points.begin(), track.points.end(),
            [](const CallTrack::Point& a, const CallTrack::Point& b) { return a.time < b.time; });
}

} // namespace

CreatureDef resolved(CreatureDef def) {
    for (CallDef& call : def.calls) resolve_call(def, call);
    return def;
}

} // namespace vocalith::creatures
