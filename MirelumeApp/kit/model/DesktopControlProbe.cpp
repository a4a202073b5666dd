/*
 * Keeps the one sink, created empty on first use.
 */
#include "kit/model/DesktopControlProbe.h"

namespace MirelumeApp::DesktopControlProbe {

Sink& sink() {
    static Sink theSink;
    return theSink;
}

} // namespace MirelumeApp::DesktopControlProbe
