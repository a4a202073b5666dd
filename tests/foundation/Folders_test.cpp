/*
 * Checks which source decides each folder path when environment variables, a user-dirs file and
 * the home folder compete. The fixture clears the XDG variables and TMPDIR and points HOME at a
 * fresh temporary folder, so a test sets only what it is about. Several tests change the
 * environment between lookups and expect the next call to follow, so a lookup must not hold on to
 * an earlier answer.
 */
#include "foundation/Folders.h"

#include "EnvironmentGuard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace foundation {
namespace {

namespace fs = std::filesystem;

class FoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/mirelume-folders-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        // Left in place, values from the machine running the tests would win over the defaults
        // below root_.
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR", "TMPDIR"})
            env_.unset(name);
        env_.set("HOME", root_.string());
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_;
    // Destroyed with the fixture, after TearDown, so the next test starts from the original
    // environment.
    testing::EnvironmentGuard env_;
};

TEST_F(FoldersTest, XdgValuesWinWhenAbsoluteAndAreIgnoredWhenRelative) {
    env_.set("XDG_CONFIG_HOME", "/x");
    env_.set("XDG_DATA_HOME", "relative/data");
    env_.set("XDG_CACHE_HOME", "/c/");
    EXPECT_EQ(Folders::config().path, "/x/Mirelume");
    EXPECT_EQ(Folders::data().path, root_ / ".local/share/Mirelume");
    EXPECT_EQ(Folders::cache().path.lexically_normal(), "/c/Mirelume");
    env_.set("XDG_CONFIG_HOME", "x");
    EXPECT_EQ(Folders::config().path, root_ / ".config/Mirelume");
}

TEST_F(FoldersTest, WithoutHomeThePasswordDatabaseGivesAnAbsolutePath) {
    // The account's real home is not known here, so only absoluteness and the last path component
    // are checked.
    env_.unset("HOME");
    const FolderPath config = Folders::config();
    ASSERT_TRUE(config) << config.error;
    EXPECT_TRUE(config.path.is_absolute());
    EXPECT_EQ(config.path.filename(), "Mirelume");
    env_.set("HOME", "");
    EXPECT_TRUE(Folders::config().path.is_absolute());
    env_.set("HOME", "not/absolute");
    EXPECT_TRUE(Folders::home().path.is_absolute());
}

TEST_F(FoldersTest, TemporaryFolderEndsInExactlyOneSlash) {
    struct Case {
        const char* tmpdir; // null: unset
        const char* expected;
    };
    // Repeated slashes collapse ("/t//" gives "/t/"), the root stays a single slash, and an unset,
    // empty or relative value falls back to "/tmp/".
    for (const Case& c : {Case{"/t", "/t/"}, Case{"/t/", "/t/"}, Case{"/t//", "/t/"}, Case{"/", "/"},
                          Case{nullptr, "/tmp/"}, Case{"", "/tmp/"}, Case{"rel", "/tmp/"}}) {
        if (c.tmpdir)
            env_.set("TMPDIR", c.tmpdir);
        else
            env_.unset("TMPDIR");
        EXPECT_EQ(Folders::temporary(), c.expected) << (c.tmpdir ? c.tmpdir : "(unset)");
    }
}

TEST_F(FoldersTest, DocumentsComeFromEnvironmentThenUserDirsThenHome) {
    EXPECT_EQ(Folders::documents().path, root_ / "Documents");

    fs::create_directories(root_ / ".config");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // lookup reads it. $HOME in it stands for root_.
    std::ofstream(root_ / ".config/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                    << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                    << "XDG_DOCUMENTS_DIR=\"$HOME/Papiers\"\n";
    EXPECT_EQ(Folders::documents().path, root_ / "Papiers");

    std::ofstream(root_ / ".config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n";
    EXPECT_EQ(Folders::documents().path, "/srv/docs");

    env_.set("XDG_DOCUMENTS_DIR", "/env/docs");
    EXPECT_EQ(Folders::documents().path, "/env/docs");
}

TEST_F(FoldersTest, CreateMakesParentsAndReportsFailure) {
    const fs::path nested = root_ / "a/b/c";
    std::string error;
    EXPECT_TRUE(Folders::create(nested, &error)) << error;
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_TRUE(Folders::create(nested)); // already there

    std::ofstream(root_ / "file") << "x";
    // A plain file cannot be a parent folder, which makes this fail even for a user with full
    // rights.
    EXPECT_FALSE(Folders::create(root_ / "file/sub", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(Folders::create({}, &error));
}

} // namespace
} // namespace foundation
