/*
 * Turns the export's running, progress and cancel values into the chip's bar, texts and button
 * state. The percentage is made from the clamped fraction, so bar and text agree: 1.7 fills the
 * bar and reads "100%".
 */
#include "export/model/QvExportChipFace.h"

#include <algorithm>
#include <cmath>

#include "export/model/QvExportSheetModel.h"

namespace MirelumeApp {

QvExportChipFace exportChipFace(const QvExportChipState& s) {
    QvExportChipFace face;
    face.visible = s.exporting;
    // A progress outside 0 to 1 (or none at all) never draws past the bar's ends.
    face.fraction = std::isfinite(s.progress) ? std::clamp(s.progress, 0.0, 1.0) : 0.0;
    face.percent = exportPercentText(face.fraction);
    // One press is enough, so the button stays off while the cancelled export winds down.
    face.cancelEnabled = s.exporting && !s.cancelRequested;
    face.cancelLabel = "Cancel export";
    if (s.cancelRequested) {
        face.help = "Cancelling the export\u2026";
        face.accessibleLabel = "Cancelling the export";
    } else {
        face.help = "Exporting video \u2014 " + face.percent;
        face.accessibleLabel = "Export in progress, " + face.percent;
    }
    return face;
}

} // namespace MirelumeApp
