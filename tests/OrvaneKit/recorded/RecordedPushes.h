#pragma once
// What the kit pushed into the engine, as the flat recorder saw it: the reads left out, so that a
// test states only the calls that change the engine.

#include "FlatRecorder.h"

#include <string>
#include <vector>

namespace kit_recorded {

inline bool isRead(const std::string& name) {
    for (const auto& f : flat_recorder::functions()) {
        if (f.isRead && name == f.name) return true;
    }
    return false;
}

// Engine calls without reads, snap tables shortened to kind and length.
inline std::vector<std::string> pushed() {
    std::vector<std::string> out;
    for (const auto& call : flat_recorder::calls()) {
        if (isRead(call.name)) continue;
        if (call.name == "orve_set_sync_snap_table") {
            out.push_back("table(" + call.args[1] + ", " + call.args[4] + ")");
        } else {
            out.push_back(call.text());
        }
    }
    return out;
}

} // namespace kit_recorded
