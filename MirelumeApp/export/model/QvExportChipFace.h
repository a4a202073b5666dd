#pragma once
// What the hero's export chip shows, without Qt. The chip stands beside the record chip while an
// export runs, however it was started (the skin picker's record row closes its picker before the
// save dialog), so the export's progress and its Cancel stay in sight without opening anything.
#include <string>

namespace MirelumeApp {

struct QvExportChipState {
    bool exporting = false;
    // The session's progress clock, 0 to 1 (anything else is shown clamped).
    double progress = 0.0;
    // Cancel was pressed on the chip; the export has not ended yet.
    bool cancelRequested = false;
};

struct QvExportChipFace {
    bool visible = false;
    double fraction = 0.0; // the bar's value, 0 to 1
    std::string percent;   // "42%"
    std::string help;
    std::string accessibleLabel;
    bool cancelEnabled = false;
    std::string cancelLabel; // the cancel button's accessible name and tooltip
};

QvExportChipFace exportChipFace(const QvExportChipState& s);

} // namespace MirelumeApp
