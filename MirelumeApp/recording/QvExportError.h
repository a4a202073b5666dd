#pragma once
// Why a take cannot be exported. One case so far: the take has no readable clock anchor.
#include <string>

namespace MirelumeApp {

struct QvExportError {
    enum class Case { noClockAnchor };
    Case kind = Case::noClockAnchor;

    bool operator==(const QvExportError&) const = default;

    std::string description() const {
        return "This take has no clock anchor, so it can't be synced to video. It was likely armed before "
               "the host "
               "transport started, so no audio ever reached the recorder.";
    }
};

} // namespace MirelumeApp
