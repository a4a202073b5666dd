#pragma once
// Order statistics of the audio block costs: an in-place heap sort (no allocation, the same steps
// on every platform) and the nearest-rank index of a quantile.
#include <span>

namespace MirelumeApp::QvCostStats {

// Sorts ascending in place; runs of fewer than two values are left alone.
void heapSort(std::span<float> values);
// The index of the q-quantile in a sorted run of n: ceil(n * q) - 1, kept within 0 ... n - 1
// (0 for an empty run, which callers never index).
int rank(int n, double q);

} // namespace MirelumeApp::QvCostStats
