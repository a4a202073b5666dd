// Run-time loading of the MTS-ESP client library, against the stand-in library.
#include "FakeMtsControl.h"
#include "MtsLibrary.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(MtsLibrary, RefusesMissingPathsAndLibrariesWithoutTheCalls) {
    EXPECT_EQ(mts::Library::open(nullptr), nullptr);
    EXPECT_EQ(mts::Library::open(""), nullptr);
    EXPECT_EQ(mts::Library::open("/nonexistent/libMTS.so"), nullptr);
    // The maths library loads fine but has none of the four calls.
    EXPECT_EQ(mts::Library::open("libm.so.6"), nullptr);
}

TEST(MtsLibrary, ForwardsTheFourCallsToTheLoadedLibrary) {
    // Created first, so the counters are reset before the library under test is opened. Both use
    // the same path and therefore the same counters.
    FakeMtsControl fake;
    auto library = mts::Library::open(FakeMtsControl::kPath);
    ASSERT_NE(library, nullptr);

    MTSClient* client = library->registerClient();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(fake.liveClients(), 1);
    EXPECT_FALSE(library->hasMaster(client));

    fake.setMaster(true, 452.5);
    EXPECT_TRUE(library->hasMaster(client));
    EXPECT_EQ(library->noteToFrequency(client, 70, -1), 452.5);
    EXPECT_EQ(fake.lastNote(), 70);
    EXPECT_EQ(fake.lastChannel(), -1);

    library->deregisterClient(client);
    EXPECT_EQ(fake.liveClients(), 0);
}

TEST(MtsLibrary, NullClientNeverReachesTheLibrary) {
    FakeMtsControl fake;
    fake.setMaster(true, 300.0);
    auto library = mts::Library::open(FakeMtsControl::kPath);
    ASSERT_NE(library, nullptr);
    // With a master present and 300 Hz set, a forwarded call would answer true and 300. False and
    // 0.0 can only come from the wrapper itself.
    EXPECT_FALSE(library->hasMaster(nullptr));
    EXPECT_EQ(library->noteToFrequency(nullptr, 60, -1), 0.0);
    // Still the value the reset left, so no note arrived.
    EXPECT_EQ(fake.lastNote(), -1000);
    library->deregisterClient(nullptr);
    // A forwarded call would have taken the count to -1.
    EXPECT_EQ(fake.liveClients(), 0);

    fake.refuseClients(true);
    EXPECT_EQ(library->registerClient(), nullptr);
}

TEST(MtsLibrary, ConfiguredPathComesFromTheEnvironment) {
    {
        FakeMtsControl fake; // points the variable at the stand-in
        EXPECT_NE(mts::Library::openConfigured(), nullptr);
    }
    const char* previous = std::getenv(mts::Library::kPathVariable);
    // Copied before setenv, which may invalidate the string. Afterwards previous is only tested
    // for null, to choose between restoring and removing the variable.
    const std::string saved = previous ? previous : "";
    setenv(mts::Library::kPathVariable, "/nonexistent/libMTS.so", 1);
    EXPECT_EQ(mts::Library::openConfigured(), nullptr);
    if (previous)
        setenv(mts::Library::kPathVariable, saved.c_str(), 1);
    else
        unsetenv(mts::Library::kPathVariable);
}

} // namespace
