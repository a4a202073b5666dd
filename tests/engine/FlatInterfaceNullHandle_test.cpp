// Every flat function must accept a null engine: setters do nothing, getters return
// their neutral value. New functions join the table below.
#include "orvane.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {
struct NullCase {
    std::string name;
    std::function<double()> call; // returns the getter's result, or 0 for setters
    double expected;
};

double setter(const std::function<void()>& f) {
    f();
    return 0.0;
}
} // namespace

TEST(FlatInterface, EveryFunctionIsSafeWithANullEngine) {
    float buffer[8] = {};
    const NullCase cases[] = {
        {"orve_destroy", [] { return setter([] { orve_destroy(nullptr); }); }, 0},
        {"orve_prepare", [] { return setter([] { orve_prepare(nullptr, 48000.0, 512); }); }, 0},
        {"orve_render", [&] { return setter([&] { orve_render(nullptr, buffer, buffer, buffer, 8); }); }, 0},
        {"orve_render_ex",
         [&] { return setter([&] { orve_render_ex(nullptr, buffer, buffer, buffer, buffer, buffer, 8); }); },
         0},
        {"orve_render_fx",
         [&] { return setter([&] { orve_render_fx(nullptr, buffer, buffer, buffer, buffer, buffer, 8); }); },
         0},
        {"orve_set_texture_mix", [] { return setter([] { orve_set_texture_mix(nullptr, 0.5f); }); }, 0},
        {"orve_set_reverb_mix", [] { return setter([] { orve_set_reverb_mix(nullptr, 0.5f); }); }, 0},
    };
    for (const NullCase& c : cases) EXPECT_EQ(c.call(), c.expected) << c.name;
    for (float v : buffer) EXPECT_EQ(v, 0.0f);
}
