#include "signalbench/model/QvCostStats.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace MirelumeApp::QvCostStats {

namespace {

// Moves values[root] down the max-heap of the first `end` values.
void siftDown(std::span<float> values, std::size_t root, std::size_t end) {
    for (;;) {
        const std::size_t left = 2 * root + 1;
        if (left >= end) return;
        std::size_t larger = left;
        // The right child only when strictly greater, so equal values keep their places.
        if (left + 1 < end && values[left + 1] > values[left]) larger = left + 1;
        if (values[root] >= values[larger]) return;
        std::swap(values[root], values[larger]);
        root = larger;
    }
}

} // namespace

void heapSort(std::span<float> values) {
    const std::size_t n = values.size();
    if (n < 2) return;
    for (std::size_t parent = n / 2; parent-- > 0;) siftDown(values, parent, n);
    for (std::size_t end = n - 1; end > 0; --end) {
        std::swap(values[0], values[end]);
        siftDown(values, 0, end);
    }
}

int rank(int n, double q) {
    if (n <= 0) return 0;
    const double r = std::ceil(static_cast<double>(n) * q);
    // A NaN or enormous q still lands inside the run.
    const double index = std::clamp(r - 1.0, 0.0, static_cast<double>(n - 1));
    return std::isnan(index) ? 0 : static_cast<int>(index);
}

} // namespace MirelumeApp::QvCostStats
