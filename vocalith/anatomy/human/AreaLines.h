#pragma once

#include "anatomy/geom/OutlineIndex.h"
#include "anatomy/geom/Polyline.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace vocalith {

// Fixed scratch for measuring lines, owned by the tract so that sampling never allocates.
struct AreaScratch {
    static constexpr std::size_t kCapacity = 64;
    std::array<double, kCapacity> hits1{};
    std::array<double, kCapacity> hits2{};
    std::array<std::uint8_t, kCapacity> exits{};
};

// Result of measuring one line between the two walls.
struct LineRecord {
    bool found = false;
    Point inner{};
    Point outer{};
    double gap = 0.0;
};

enum class LineMode { Straight, Fan };

// The outer wall's crossings of each sample line along the wall's leading stretch, kept from one
// measurement to the next. Behind the lips the outer wall moves only with the velum, while the
// lips move with almost every shape; most lines start at the same place every time, so their
// crossings with that stretch are the ones found before and only the lips are cast against
// again. The owner calls `keep_stretch` with the stretch as it is now before measuring.
class KeptOuterCrossings {
public:
    static constexpr std::size_t kLines = 64;

    // Room for a stretch of this many vertices, so that keeping one never allocates.
    void reserve(std::size_t vertices);
    // `outer` is the wall as the lines are about to be measured against it, its first `vertices`
    // vertices the stretch; a stretch unlike the last one (bit for bit) forgets every line's
    // crossings. Call again whenever the wall changes.
    void keep_stretch(const Polyline& outer, std::size_t vertices);
    // No stretch: every line is cast against the whole wall.
    void forget();

    // Nearest crossing `to` of line number `line`, o + t·d with 0 <= t <= tmax, with all of
    // `outer`, the wall last given to `keep_stretch` (`outer_index` built from it).
    // False when there is none. The same value, to the bit, as the least of `ray_polyline`'s
    // crossings with `outer`.
    bool nearest(const Polyline& outer, const OutlineIndex* outer_index, std::size_t line, Point o, Point d,
                 double tmax, AreaScratch& scratch, double& to);

private:
    struct Line {
        Point o{}, d{};
        double tmax = 0.0;
        double nearest = 0.0; // least crossing with the stretch
        std::size_t count = 0;
        bool known = false;
    };
    Polyline stretch_;
    OutlineIndex stretch_index_;
    RunBox tail_box_{}; // around the vertices from the stretch's last one to the wall's end
    bool has_stretch_ = false;
    std::array<Line, kLines> lines_{};
};

// Measures the air gap along o + t·d (d of unit length) between the nearest outer-wall crossing
// within tmax and the inner wall. Straight lines take the last inner crossing before the outer
// wall; fan lines subtract the tongue material lying in front of the origin. The indices, when
// given, must have been built from the walls as they are now; they only save work, as does
// `kept`, which keeps this line's (number `line`) crossings with the outer wall's leading stretch.
LineRecord measure_line(const Polyline& outer, const Polyline& inner, Point o, Point d, double tmax,
                        LineMode mode, double s, AreaScratch& scratch,
                        const OutlineIndex* outer_index = nullptr, const OutlineIndex* inner_index = nullptr,
                        KeptOuterCrossings* kept = nullptr, std::size_t line = 0);

} // namespace vocalith
