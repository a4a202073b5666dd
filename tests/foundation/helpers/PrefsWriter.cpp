// A second process for the preference tests: writes `<prefix>0` … `<prefix><count-1>` into a suite
// of the config folder its environment names, one write at a time, while the test writes its own.
#include "foundation/PreferenceSuite.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <suite> <key prefix> <count>\n", argv[0]);
        return 2;
    }
    const auto suite = foundation::PreferenceSuite::open(argv[1]);
    if (!suite) return 3;
    const int count = std::atoi(argv[3]);
    for (int i = 0; i < count; ++i) {
        if (!suite->set(argv[2] + std::to_string(i), i)) {
            std::fprintf(stderr, "write failed: %s\n", suite->lastError().c_str());
            return 1;
        }
    }
    return 0;
}
