#pragma once
// Where the full ("details") layout puts things. It is one fixed design of 1280 x 760 design
// points (x right, y down, origin top-left) scaled uniformly and centred into the canvas below a
// 6-point top band, so every panel keeps its proportions at any window size. The chrome pass, the
// frame pass, the hover test and the view's overlay all take the same `Frame`; the panel rectangles
// and the areas derived from them are computed once and kept.
#include <array>
#include <string_view>

namespace MirelumeApp {

// A rectangle in design points.
struct QvBenchRect {
    double x = 0, y = 0, width = 0, height = 0;

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }

    friend bool operator==(const QvBenchRect&, const QvBenchRect&) = default;
};

struct QvBenchFullLayout {
    static constexpr double kDesignWidth = 1280;
    static constexpr double kDesignHeight = 760;
    // Kept out of the fit at the top of the canvas.
    static constexpr double kTopBand = 6;

    // A design point (x, y) lands on the canvas at (ox + x * scale, oy + y * scale).
    struct Frame {
        double scale = 1;
        double ox = 0;
        double oy = 0;

        // The frame for a canvas of w x h points; any size, however small, gets a finite frame.
        static Frame fit(double w, double h);
    };

    enum class Panel { signalFlow, modulation, particles, notes, spectrum, system };
    static constexpr int kPanels = 6;

    struct PanelCard {
        QvBenchRect rect;
        std::string_view title;
        std::string_view subtitle; // empty: none drawn
    };

    static const PanelCard& panel(Panel which);

    // Derived areas (design points), computed once from the panels.
    static double laneW();
    static const QvBenchRect& tape();
    static const QvBenchRect& field();
    static const QvBenchRect& roll();
    static double voiceX();
    static double voiceW();
    static double lowerTop();
    static const QvBenchRect& midiLog();
    static const QvBenchRect& autoLeds();
    static const QvBenchRect& bands();
    static const QvBenchRect& gonio();
    static const QvBenchRect& histogram();
    // The modulation panel's lane of slot 0 ... 7: 30 points high, 1.5 points apart.
    static QvBenchRect modLane(int slot);
    // The particles panel's card of tape head 0 ... 2, below the grain field.
    static QvBenchRect headCard(int head);

    // The titles of the signal-flow panel's five section boxes.
    static constexpr std::array<std::string_view, 5> groupNames{"INPUT", "SOURCES", "TEXTURE", "EFFECTS",
                                                                "OUTPUT"};
};

} // namespace MirelumeApp
