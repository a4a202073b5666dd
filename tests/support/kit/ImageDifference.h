#pragma once
// The largest difference of one channel (alpha included) between two pictures of one size, and
// the first pixel where it occurs: what a cached drawing may differ by from the drawing it stands
// in for.
#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>

#include <cstdlib>
#include <ostream>

namespace MirelumeTest {

struct ImageDifference {
    int largest = 0;
    QPoint at;
};

inline std::ostream& operator<<(std::ostream& os, const ImageDifference& d) {
    return os << d.largest << " at " << d.at.x() << "," << d.at.y();
}

inline bool operator<=(const ImageDifference& d, int tolerance) { return d.largest <= tolerance; }

inline ImageDifference largestDifference(const QImage& a, const QImage& b) {
    EXPECT_EQ(a.size(), b.size());
    if (a.size() != b.size()) return {255, {}};
    const QImage x = a.convertToFormat(QImage::Format_RGBA8888);
    const QImage y = b.convertToFormat(QImage::Format_RGBA8888);
    ImageDifference d;
    for (int row = 0; row < x.height(); ++row) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 4; ++i)
            if (std::abs(int(p[i]) - int(q[i])) > d.largest)
                d = {std::abs(int(p[i]) - int(q[i])), {i / 4, row}};
    }
    return d;
}

} // namespace MirelumeTest
