/*
 * Turns a region into the text that `report` puts into its r_..._p50 and r_..._p99 labels, so
 * changing a string renames those fields in the output line.
 */
#include "signalbench/model/QvBenchDiagRegion.h"

namespace MirelumeApp {

std::string_view caseName(QvBenchDiagRegion region) {
    switch (region) {
        case QvBenchDiagRegion::header:
            return "header";
        case QvBenchDiagRegion::chain:
            return "chain";
        case QvBenchDiagRegion::timeline:
            return "timeline";
        case QvBenchDiagRegion::mod:
            return "mod";
        case QvBenchDiagRegion::right:
            return "right";
        case QvBenchDiagRegion::particles:
            return "particles";
        case QvBenchDiagRegion::notes:
            return "notes";
        case QvBenchDiagRegion::spectrum:
            return "spectrum";
        case QvBenchDiagRegion::gonio:
            return "gonio";
        case QvBenchDiagRegion::footer:
            return "footer";
        case QvBenchDiagRegion::system:
            return "system";
        case QvBenchDiagRegion::tooltip:
            return "tooltip";
    }
    // Reached only by a value that matches no case, such as an int cast to the enum; the label's
    // name is then empty.
    return "";
}

} // namespace MirelumeApp
