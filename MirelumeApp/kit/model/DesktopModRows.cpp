/*
 * Keeps the one builder, created empty on first use.
 */
#include "kit/model/DesktopModRows.h"

namespace MirelumeApp {

DesktopModRowsBuilder& desktopModRowsBuilder() {
    static DesktopModRowsBuilder builder;
    return builder;
}

} // namespace MirelumeApp
