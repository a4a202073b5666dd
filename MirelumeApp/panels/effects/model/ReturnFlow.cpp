/*
 * Lays out one frame of the return-flow strip from time, canvas size and bloom. It keeps no state
 * between calls, so equal inputs give equal frames.
 */
#include "panels/effects/model/ReturnFlow.h"

#include <cmath>

namespace MirelumeApp {

double returnFlowLapSeconds(float b) { return 1.0 / (0.05 + 0.5 * static_cast<double>(b)); }

ReturnFlowFrame returnFlowFrame(double t, double w, double h, float bloom) {
    // A bloom that isn't finite is drawn as 0, which also leaves out the dots.
    const double b = std::isfinite(bloom) ? static_cast<double>(bloom) : 0.0;
    ReturnFlowFrame f;
    f.midY = h / 2;
    f.endX = w - ReturnFlowFrame::kInset;
    f.flowWidth = 1.5 + 4 * b;
    f.flowOpacity = 0.35 + 0.55 * b;
    f.source = {3, f.midY - 5, 10, 10};
    f.destination = {f.endX - 5, f.midY - 5, 10, 10};
    if (b > 0.02) {
        const double phase = (std::isfinite(t) ? t : 0.0) * (0.05 + 0.5 * b);
        const double r = 2 + 2 * b;
        for (int i = 0; i < 4; ++i) {
            double lap = phase + 0.25 * i;
            // Keeps the fraction of a lap: phase 2.9 puts dot 1 at 3.15, so 0.15 of the way.
            lap -= std::floor(lap);
            if (lap < 0 || lap >= 1) lap = 0; // rounding at the lap's end
            const double x = ReturnFlowFrame::kInset + lap * (w - 2 * ReturnFlowFrame::kInset);
            f.dots[static_cast<std::size_t>(i)] = {x - r, f.midY - r, 2 * r, 2 * r};
        }
        f.dotCount = 4;
    }
    return f;
}

} // namespace MirelumeApp
