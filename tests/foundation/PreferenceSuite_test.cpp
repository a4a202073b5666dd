/*
 * Drives preference suites against real JSON files in a temporary config folder and compares what
 * a suite reports in memory with what reaches the disk. A suite is opened by name, read through
 * typed getters, and changed by set or remove, which write at once, or by setSoon, which leaves
 * the write to a job on the main queue. The tests cover merging with other writers, failed writes,
 * damaged or unusual files and symbolic links. XDG_CONFIG_HOME must be set before a suite is
 * opened, since it decides where the suite's file lies.
 */
#include "foundation/PreferenceSuite.h"

#include "foundation/MainQueue.h"

#include "EnvironmentGuard.h"
#include "FileText.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <limits>
#include <spawn.h>
#include <sstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

// Handed to the spawned writer so that it inherits the XDG_CONFIG_HOME set by the fixture and
// opens the same file.
extern char** environ;

namespace foundation {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using foundation_test::readText;

// A missing file reads as empty text, which json::parse rejects by throwing, so an absent or
// half-written file fails the test instead of comparing as an empty object.
json readJson(const fs::path& file) { return json::parse(readText(file)); }

// Every test gets a config folder of its own, so the suites it opens are fresh objects.
class PreferenceSuiteTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/mirelume-prefs-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        env_.set("XDG_CONFIG_HOME", root_.string());
        folder_ = root_ / "Mirelume";
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Built from the folder made in SetUp. A test that points XDG_CONFIG_HOME elsewhere has to
    // form its own paths.
    fs::path suiteFile(const std::string& name) const { return folder_ / (name + ".json"); }

    fs::path root_;
    fs::path folder_;
    testing::EnvironmentGuard env_;
};

TEST_F(PreferenceSuiteTest, ValueOfAnotherTypeReadsAsAbsent) {
    std::ofstream(suiteFile("typed"))
        << R"({"a": true, "b": "true", "c": 3, "d": 2.5, "e": [1, 2], "f": ["x", 1],
        "big": 18446744073709551615, "neg": -9223372036854775808, "mixed": [1, 2.5], "names": ["p", "q"]})";
    const auto suite = PreferenceSuite::open("typed");
    ASSERT_TRUE(suite);
    EXPECT_EQ(suite->boolean("a"), true);
    EXPECT_EQ(suite->boolean("b"), std::nullopt);
    EXPECT_EQ(suite->string("b"), "true");
    EXPECT_EQ(suite->integer("c"), 3);
    EXPECT_EQ(suite->integer("d"), std::nullopt);
    // A whole number also reads as a real, but 2.5 does not read as an integer: widening is
    // allowed, dropping a fraction is not.
    EXPECT_EQ(suite->real("c"), 3.0);
    EXPECT_EQ(suite->real("d"), 2.5);
    EXPECT_EQ(suite->integers("e"), (std::vector<std::int64_t>{1, 2}));
    // One element of the wrong type makes the whole list absent; the matching elements are not
    // returned alone.
    EXPECT_EQ(suite->strings("f"), std::nullopt);
    EXPECT_EQ(suite->strings("names"), (std::vector<std::string>{"p", "q"}));
    EXPECT_EQ(suite->integer("big"), std::nullopt); // does not fit 64 signed bits
    // The value is 2^64 - 1, which no double holds exactly. The literal here rounds the same way,
    // so the comparison is still exact.
    EXPECT_EQ(suite->real("big"), 18446744073709551615.0);
    // The lowest signed 64-bit value must survive, which is the opposite edge to the number that
    // is too big.
    EXPECT_EQ(suite->integer("neg"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(suite->integers("mixed"), std::nullopt);
    EXPECT_EQ(suite->boolean("c"), std::nullopt);
    EXPECT_EQ(suite->string("missing"), std::nullopt);
    // The untyped getter returns the stored JSON as it is, including the mixed list that strings()
    // turned down.
    EXPECT_EQ(suite->value("f"), json::parse(R"(["x", 1])"));
}

TEST_F(PreferenceSuiteTest, WriteIsVisibleAtOnceAndMergesWithTheFile) {
    std::ofstream(suiteFile("w")) << R"({"a": 1})";
    const auto suite = PreferenceSuite::open("w");
    ASSERT_TRUE(suite);
    // Another writer adds a key after this process read the file.
    std::ofstream(suiteFile("w")) << R"({"a": 1, "x": "theirs"})";

    // The write has to start from the file's present contents. Writing out only what was read at
    // open would erase the other writer's "x".
    EXPECT_TRUE(suite->set("g", 7)) << suite->lastError();
    EXPECT_EQ(suite->integer("g"), 7);
    EXPECT_EQ(suite->string("x"), "theirs");
    EXPECT_EQ(readJson(suiteFile("w")), json::parse(R"({"a": 1, "x": "theirs", "g": 7})"));

    EXPECT_TRUE(suite->remove("a"));
    EXPECT_FALSE(suite->contains("a"));
    // Removal merges too: only "a" disappears, and the other writer's key stays.
    EXPECT_EQ(readJson(suiteFile("w")), json::parse(R"({"x": "theirs", "g": 7})"));
    // Only the suite file is left behind (and its lock file): no temporary files.
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(folder_))
        entries += entry.path().extension() == ".json" || entry.path().extension() == ".lock" ? 0 : 1;
    EXPECT_EQ(entries, 0);
}

// A drag writes a key sixty times a second: readers see each value at once, the file catches up at
// most half a second later, a few times for the whole drag, merging another writer's keys.
TEST_F(PreferenceSuiteTest, WritesBehindAreVisibleAtOnceAndReachTheFileCoalesced) {
    // The delayed write is a job on the main queue, so this clock decides when it runs; without
    // advancing, nothing would reach the file.
    ManualDriver clock;
    const auto suite = PreferenceSuite::open("behind");
    ASSERT_TRUE(suite);
    // Replacing a file by renaming a new one over it changes the inode number, so the number of
    // distinct inodes stands in for the number of replaces.
    std::set<ino_t> versions;
    const auto version = [&] {
        struct stat st {};
        // Before the first delayed write there is no file yet, and a failed stat simply records
        // nothing.
        if (::stat(suiteFile("behind").c_str(), &st) == 0) versions.insert(st.st_ino);
    };
    for (int step = 0; step < 60; ++step) {
        ASSERT_TRUE(suite->setSoon("depth", step / 60.0));
        EXPECT_EQ(suite->real("depth"), step / 60.0);
        // Step 30 is at 30/60 = 0.5 s. The other writer truncates the file to its own key, so
        // "depth" gets back in only if a later write merges it.
        if (step == 30) std::ofstream(suiteFile("behind")) << R"({"theirs": 1})";
        clock.advance(1.0 / 60.0);
        version();
    }
    EXPECT_LE(versions.size(), 4u) << "a few file replaces for the whole drag";
    // A write scheduled by the last step may still be waiting; one full delay is enough to bring
    // it due.
    clock.advance(PreferenceSuite::kWriteBehindSeconds);
    EXPECT_FALSE(suite->hasPendingWrites());
    const json stored = readJson(suiteFile("behind"));
    // The last step stored 59/60, and the default of -1.0 cannot be mistaken for a value of the
    // drag.
    EXPECT_EQ(stored.value("depth", -1.0), 59 / 60.0);
    EXPECT_EQ(stored.value("theirs", 0), 1) << "another writer's key survives";

    // Refused like a plain write: nothing changes, nothing is scheduled.
    EXPECT_FALSE(suite->setSoon("depth", std::nan("")));
    EXPECT_EQ(suite->real("depth"), 59 / 60.0);
    EXPECT_FALSE(suite->hasPendingWrites());
}

TEST_F(PreferenceSuiteTest, FlushingWritesWhatIsPendingAtOnce) {
    const auto suite = PreferenceSuite::open("closing");
    ASSERT_TRUE(suite);
    {
        // The inner scope ends this driver while a write is still pending, which is the situation
        // the second half needs.
        ManualDriver clock;
        ASSERT_TRUE(suite->setSoon("a", 1));
        // The fake clock has not moved, so the value exists in memory only.
        EXPECT_FALSE(fs::exists(suiteFile("closing")));
        // Flushing does not depend on the clock: the file is complete when the call returns,
        // although no time has passed.
        PreferenceSuite::flushAll(); // the editor's close
        EXPECT_EQ(readJson(suiteFile("closing")), json::parse(R"({"a": 1})"));
        ASSERT_TRUE(suite->setSoon("a", 2));
    } // the clock goes with its queue: the posted write never runs
    ManualDriver later;
    // Changing "b" must schedule a new job even though "a" was already pending from before. That
    // job writes both, so the file ends with a = 2 and b = 3.
    ASSERT_TRUE(suite->setSoon("b", 3));
    later.advance(PreferenceSuite::kWriteBehindSeconds + 1.0);
    EXPECT_EQ(readJson(suiteFile("closing")), json::parse(R"({"a": 2, "b": 3})"))
        << "a write whose job was dropped is posted again by the next change";
}

TEST_F(PreferenceSuiteTest, NonFiniteNumbersAreRefused) {
    const auto suite = PreferenceSuite::open("nf");
    ASSERT_TRUE(suite);
    ASSERT_TRUE(suite->set("d", 1.5));
    // JSON has no NaN or infinity, and nlohmann::json would write them as null, so the earlier 1.5
    // would be lost if the value were accepted.
    EXPECT_FALSE(suite->set("d", std::nan("")));
    EXPECT_FALSE(suite->set("d", std::numeric_limits<double>::infinity()));
    // The check has to look inside arrays as well: here the first element is finite and only the
    // second is not.
    EXPECT_FALSE(suite->set("list", json::array({1.0, -std::numeric_limits<double>::infinity()})));
    EXPECT_EQ(suite->real("d"), 1.5);
    EXPECT_FALSE(suite->contains("list"));
    EXPECT_EQ(readJson(suiteFile("nf")), json::parse(R"({"d": 1.5})"));
}

TEST_F(PreferenceSuiteTest, OnlyPlainFileNamesOpenAndOneNameIsOneStorage) {
    // The name becomes a file name in the config folder, so separators, dot names and an empty
    // name give no suite.
    for (const char* bad : {"", ".", "..", "../x", "a/b", "/abs"})
        EXPECT_EQ(PreferenceSuite::open(bad), nullptr) << bad;
    // The explicit length keeps the null character in the name. Built from a plain C string it
    // would end after "a", which is a valid name.
    EXPECT_EQ(PreferenceSuite::open(std::string_view("a\0b", 3)), nullptr);

    const auto first = PreferenceSuite::open(PreferenceSuite::kEditorSuite);
    const auto second = PreferenceSuite::open(PreferenceSuite::kEditorSuite);
    ASSERT_TRUE(first);
    // Both calls return the same object, so a change made through one handle is seen through the
    // other without going by way of the file.
    EXPECT_EQ(first, second);
    ASSERT_TRUE(first->set("orvane.desktop.vizMaximized", true));
    EXPECT_EQ(second->boolean("orvane.desktop.vizMaximized"), true);
    EXPECT_EQ(first->file(), suiteFile("com.brackwell.mirelume.desktop"));
    EXPECT_EQ(PreferenceSuite::standard()->file(), suiteFile("com.Brackwell.app.Mirelume"));
}

TEST_F(PreferenceSuiteTest, UnreadableFileReadsEmptyAndIsKeptAsideByTheFirstWrite) {
    // The first text is cut off, the next two are valid JSON but not objects, the fourth has text
    // after a complete object, and the last is 200 arrays nested in each other.
    const std::vector<std::string> unreadable = {"{\"a\": tru", "[1, 2]", "\"text\"", "{\"a\": 1}{",
                                                 std::string(200, '[') + std::string(200, ']')};
    for (std::size_t i = 0; i < unreadable.size(); ++i) {
        const std::string& contents = unreadable[i];
        // A separate name per case gives a suite that has not been opened before, so the file is
        // really read.
        const std::string name = "bad" + std::to_string(i);
        std::ofstream(suiteFile(name), std::ios::binary) << contents;
        const auto suite = PreferenceSuite::open(name);
        ASSERT_TRUE(suite);
        EXPECT_EQ(suite->snapshot(), json::object()) << contents;
        EXPECT_EQ(readText(suiteFile(name)), contents) << "reading alone changes nothing";
        ASSERT_TRUE(suite->set("k", "v")) << suite->lastError();
        // The old bytes move to a ".bad" file before the new one is written, so nothing the user
        // had is lost to the write.
        EXPECT_EQ(readText(folder_ / (name + ".json.bad")), contents);
        EXPECT_EQ(readJson(suiteFile(name)), json::parse(R"({"k": "v"})"));
    }
}

TEST_F(PreferenceSuiteTest, FailedWriteStaysVisibleAndReachesTheFileWithTheNextWrite) {
    // A plain file where the config folder should be: nothing can be written below it.
    const fs::path blocked = root_ / "blocked";
    std::ofstream(blocked) << "x";
    // Replaces the fixture's value before the suite is opened. suiteFile() still points at the old
    // folder, which is why the path is spelled out at the end.
    env_.set("XDG_CONFIG_HOME", blocked.string());
    const auto suite = PreferenceSuite::open("later");
    ASSERT_TRUE(suite);
    // The return value reports the disk, not the memory: false here, yet the value reads back as 1
    // afterwards.
    EXPECT_FALSE(suite->set("a", 1));
    EXPECT_FALSE(suite->lastError().empty());
    EXPECT_EQ(suite->integer("a"), 1);

    fs::remove(blocked);
    // With the obstacle gone this write creates the missing folders and carries "a" along, because
    // the change that failed is still owed to the file.
    EXPECT_TRUE(suite->set("b", 2)) << suite->lastError();
    EXPECT_EQ(readJson(blocked / "Mirelume/later.json"), json::parse(R"({"a": 1, "b": 2})"));
}

TEST_F(PreferenceSuiteTest, ThreadsWritingDifferentKeysKeepThemAll) {
    const auto suite = PreferenceSuite::open("threads");
    ASSERT_TRUE(suite);
    std::vector<std::thread> writers;
    // 4 threads with 25 keys each make 100 distinct names, so a write that overwrote another
    // thread's key would show as a smaller count.
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&suite, t] {
            for (int i = 0; i < 25; ++i) suite->set("t" + std::to_string(t) + "." + std::to_string(i), i);
        });
    for (auto& w : writers) w.join();
    EXPECT_EQ(readJson(suiteFile("threads")).size(), 100u);
}

TEST_F(PreferenceSuiteTest, SecondProcessWritingTheSameSuiteKeepsBothSetsOfKeys) {
    constexpr int kWrites = 100;
    const auto suite = PreferenceSuite::open("shared");
    ASSERT_TRUE(suite);
    const std::string count = std::to_string(kWrites);
    // posix_spawn takes pointers to non-const characters, hence the casts. The list must end with
    // a null pointer, and count has to stay alive until the call.
    char* argv[] = {const_cast<char*>(MIRELUME_PREFS_WRITER), const_cast<char*>("shared"),
                    const_cast<char*>("h"), const_cast<char*>(count.c_str()), nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, MIRELUME_PREFS_WRITER, nullptr, nullptr, argv, environ), 0);
    // These writes overlap with the child's, so each side must merge with what the other has just
    // stored.
    for (int i = 0; i < kWrites; ++i)
        ASSERT_TRUE(suite->set("g" + std::to_string(i), i)) << suite->lastError();
    int status = 0;
    // The file is complete only after the child has ended; reading it sooner could miss its last
    // keys.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    const json stored = readJson(suiteFile("shared"));
    for (int i = 0; i < kWrites; ++i) {
        // The stored values start at 0, so -1 can only mean that the key is missing.
        EXPECT_EQ(stored.value("g" + std::to_string(i), -1), i);
        EXPECT_EQ(stored.value("h" + std::to_string(i), -1), i);
    }
    // Keys the child wrote after this process's last set are not in memory yet, so the suite has
    // to read the file again.
    suite->reload();
    EXPECT_EQ(suite->integer("h" + std::to_string(kWrites - 1)), kWrites - 1);
}

TEST_F(PreferenceSuiteTest, WhatIsNotARegularFileNeverHoldsUpAStartAndIsNeverReplaced) {
    // The standard preferences and the editor's suite are opened at every start of the application.
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        // Text that must appear in lastError, so the message names the kind of obstacle and not
        // just a failure.
        std::string problem;
    };
    const Case cases[] = {
        {"a named pipe", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); },
         "a named pipe"},
        {"a folder", [](const fs::path& at) { fs::create_directory(at); }, "a folder"},
        {"a link to an endless device", [](const fs::path& at) { fs::create_symlink("/dev/zero", at); },
         "a device"},
    };
    int serial = 0;
    for (const Case& c : cases) {
        for (const bool standard : {true, false}) {
            SCOPED_TRACE(std::string(c.what) +
                         (standard ? " as the standard preferences" : " as the editor's"));
            // A config folder of its own, so the suite is a fresh object.
            const fs::path config = root_ / std::to_string(++serial);
            fs::create_directories(config / "Mirelume");
            env_.set("XDG_CONFIG_HOME", config.string());
            const fs::path file =
                config / "Mirelume" /
                (std::string(standard ? PreferenceSuite::kStandardSuite : PreferenceSuite::kEditorSuite) +
                 ".json");
            c.make(file);
            // symlink_status looks at the entry itself and does not follow it, so a link that was
            // replaced by a regular file is noticed below.
            const fs::file_type type = fs::symlink_status(file).type();
            // Opening a pipe for reading can block until a writer appears. On another thread that
            // becomes a timeout and a failure instead of a test that hangs.
            auto opening = std::async(std::launch::async, [standard] {
                return standard ? PreferenceSuite::standard()
                                : PreferenceSuite::open(PreferenceSuite::kEditorSuite);
            });
            if (opening.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
                ADD_FAILURE() << "opening the suite waits";
                // The future must still finish, or get() would wait for ever. O_NONBLOCK keeps
                // this thread from blocking when no reader has the pipe open.
                const int writer = ::open(file.c_str(), O_WRONLY | O_NONBLOCK); // wakes a blocked reader
                if (writer >= 0) ::close(writer);
            }
            const auto suite = opening.get();
            ASSERT_TRUE(suite);
            EXPECT_EQ(suite->file(), file);
            // Opening still succeeds, with an empty suite and the reason in lastError, so the
            // application can start with defaults.
            EXPECT_EQ(suite->snapshot(), json::object());
            EXPECT_NE(suite->lastError().find(c.problem), std::string::npos) << suite->lastError();
            // Each write is refused for as long as the obstacle stands, with the value kept in
            // memory.
            EXPECT_FALSE(suite->set("k", 1));
            EXPECT_EQ(suite->integer("k"), 1) << "the value still holds for this run";
            EXPECT_NE(suite->lastError().find(c.problem), std::string::npos) << suite->lastError();
            EXPECT_EQ(fs::symlink_status(file).type(), type) << "what stood there still does";
            // Keeping a damaged file aside is for regular files only; a pipe, folder or link must
            // not be renamed away.
            EXPECT_FALSE(fs::exists(file.string() + ".bad"));
        }
    }
}

TEST_F(PreferenceSuiteTest, ALinkedSuiteFileStaysALinkAndItsTargetTakesTheWrites) {
    const fs::path dotfiles = root_ / "dotfiles";
    fs::create_directories(dotfiles);
    std::ofstream(dotfiles / "linked.json") << R"({"a": 1})";
    // A relative link target is resolved from the folder holding the link, so this leads from
    // Mirelume to dotfiles beside it.
    fs::create_symlink("../dotfiles/linked.json", suiteFile("linked"));
    const auto linked = PreferenceSuite::open("linked");
    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->integer("a"), 1);
    ASSERT_TRUE(linked->set("b", 2)) << linked->lastError();
    // Renaming a new file over the link's own path would turn it into a regular file and leave the
    // target out of date, so the replace has to happen at the target.
    EXPECT_TRUE(fs::is_symlink(suiteFile("linked")));
    EXPECT_EQ(readJson(dotfiles / "linked.json"), json::parse(R"({"a": 1, "b": 2})"));

    // A damaged target is kept beside the link the suite knows, then written through the link.
    std::ofstream(dotfiles / "damaged.json") << "{\"a\": tru";
    fs::create_symlink(dotfiles / "damaged.json", suiteFile("damaged"));
    const auto damaged = PreferenceSuite::open("damaged");
    ASSERT_TRUE(damaged);
    ASSERT_TRUE(damaged->set("k", "v")) << damaged->lastError();
    EXPECT_EQ(readText(folder_ / "damaged.json.bad"), "{\"a\": tru");
    EXPECT_TRUE(fs::is_symlink(suiteFile("damaged")));
    EXPECT_EQ(readJson(dotfiles / "damaged.json"), json::parse(R"({"k": "v"})"));
    // The two entries are the targets themselves; temporary, lock and ".bad" files would raise the
    // count.
    EXPECT_EQ(std::distance(fs::directory_iterator(dotfiles), fs::directory_iterator()), 2)
        << "nothing else lands beside the targets";
}

} // namespace
} // namespace foundation
