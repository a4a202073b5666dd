/*
 * Checks how settings become text and come back, and what happens to the file that holds them. The
 * first tests work on strings alone, passing an AppState through WriteSettingsText and
 * ReadSettingsText; the later ones use real files, through ReplaceFileAtomically and
 * LoadSettingsFile. Several tests set a field to an unusual value before reading, so that a state
 * left alone can be told from one filled with defaults. The folders on disk carry the process id,
 * which keeps two runs at the same time apart.
 */
#include "SettingsFile.h"

#include "UnprivilegedFileAccess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace iplug {
namespace {

// The exact text expected for a default AppState, including key order and the blank line between
// the sections. The atomic replace test also uses it as file contents.
const char* const kDefaultFile = "[audio]\n"
                                 "driver=0\n"
                                 "indev=Built-in Input\n"
                                 "outdev=Built-in Output\n"
                                 "in1=1\n"
                                 "in2=2\n"
                                 "out1=1\n"
                                 "out2=2\n"
                                 "buffer=512\n"
                                 "sr=44100\n"
                                 "\n"
                                 "[midi]\n"
                                 "indev=off\n"
                                 "outdev=off\n"
                                 "inchan=0\n"
                                 "outchan=0\n";

TEST(SettingsFile, FreshSettingsWriteTheFullFile) { EXPECT_EQ(WriteSettingsText(AppState{}), kDefaultFile); }

// A key missing from an existing file does not always mean the value of a fresh AppState: the MIDI
// devices become "no input" and "no output" here, while fresh settings say "off". The 96000 set
// beforehand shows that the read value replaces what the state held.
TEST(SettingsFile, MissingKeysTakeTheirDefaultsForAnExistingFile) {
    AppState state;
    state.sampleRate = 96000;
    ReadSettingsText("[audio]\nsr=48000\n[midi]\n", state);
    AppState expected;
    expected.sampleRate = 48000;
    expected.midiInputDevice = "no input";
    expected.midiOutputDevice = "no output";
    EXPECT_EQ(state, expected);
}

// Section and key names match in any case and with spaces around them. Quotes protect the spaces
// inside a value, the value starts after the first equals sign, so a=b stays whole, and of two
// buffer lines the later one, 128, wins. The indev under [other] must not reach the audio device.
TEST(SettingsFile, ReaderToleratesCaseSpacingQuotesCommentsCrlfAndDuplicates) {
    AppState state;
    ReadSettingsText("; a comment\r\n"
                     "# another = comment\r\n"
                     "  [ AUDIO ]  \r\n"
                     "  InDev =  \"  padded name \" \r\n"
                     "OUTDEV=a=b\r\n"
                     "sr = 48000\r\n"
                     "buffer=256\r\n"
                     "buffer=128\r\n"
                     "driver=2\r\n"
                     "[other]\r\n"
                     "indev=ignored\r\n"
                     "[Midi]\r\n"
                     "indev=\"\"\r\n"
                     "inchan=3\r\n",
                     state);
    EXPECT_EQ(state.audioInputDevice, "  padded name ");
    EXPECT_EQ(state.audioOutputDevice, "a=b");
    EXPECT_EQ(state.sampleRate, 48000u);
    EXPECT_EQ(state.bufferSize, 128u);
    EXPECT_EQ(state.audioDriverType, 2u);
    // An empty quoted value is a value: it gives an empty name, not the "no input" of a missing
    // key.
    EXPECT_EQ(state.midiInputDevice, "");
    EXPECT_EQ(state.midiInputChannel, 3u);
}

TEST(SettingsFile, NumbersThatDoNotParseTakeTheMissingDefault) {
    struct Case {
        const char* value;
        uint32_t expected;
    };
    // 4294967295 is the largest uint32_t and is kept; one more falls back to 512 instead of
    // wrapping to 0. The twenty nines exceed 64 bits as well, so a wider parse must also notice
    // the overflow. Quotes are taken off before the number is read, which is why "64" in quotes
    // counts.
    for (const Case& c :
         {Case{"4294967295", 4294967295u}, Case{"4294967296", 512u}, Case{"-1", 512u}, Case{"12x", 512u},
          Case{"", 512u}, Case{"0x40", 512u}, Case{"\"64\"", 64u}, Case{"99999999999999999999", 512u}}) {
        AppState state;
        ReadSettingsText(std::string("[audio]\nbuffer=") + c.value + "\n", state);
        EXPECT_EQ(state.bufferSize, c.expected) << c.value;
    }
}

TEST(SettingsFile, AwkwardNamesSurviveAWriteAndARead) {
    AppState state;
    state.audioInputDevice = " Speakers";
    state.audioOutputDevice = std::string(150, 'n') + ": long";
    state.midiInputDevice = "a2j:Midi Through [14] (capture): Midi Through Port-0";
    // The reader strips a pair of quotes, so this name written bare would come back without its
    // own.
    state.midiOutputDevice = "\"quoted\"";
    state.sampleRate = 4294967295u;
    const std::string text = WriteSettingsText(state);
    // The leading space is lost on reading unless the writer puts quotes around the name.
    EXPECT_NE(text.find("indev=\" Speakers\"\n"), std::string::npos);
    AppState read;
    ReadSettingsText(text, read);
    EXPECT_EQ(read, state);
}

TEST(SettingsFile, AtomicReplaceWritesTheWholeFileAndLeavesNoTemporary) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("settings-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto path = folder / "settings.ini";
    // The first call creates the file and the second replaces it with a longer text, so both paths
    // are taken.
    ASSERT_TRUE(ReplaceFileAtomically(path, "old"));
    ASSERT_TRUE(ReplaceFileAtomically(path, kDefaultFile));
    EXPECT_EQ(ReadWholeFile(path).value_or(""), kDefaultFile);
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
    // A missing parent folder is reported as false; it is not created.
    EXPECT_FALSE(ReplaceFileAtomically(folder / "missing" / "settings.ini", "x"));
    std::filesystem::remove_all(folder);
}

TEST(SettingsFile, TextThatIsNoSettingsFileIsRefusedAndChangesNothing) {
    std::string binary(512, '\0');
    // A fixed pattern, so each run tests the same bytes: index 0 gives 0, and index 1 gives 7919 /
    // 8 = 989, cut to the byte 221.
    for (size_t i = 0; i < binary.size(); ++i) binary[i] = char((i * 7919u) >> 3);
    struct Case {
        std::string text;
        bool accepted;
        uint32_t buffer; // when accepted
    };
    // A single zero byte or escape character refuses the whole text, even after good lines, and so
    // does a line that is neither section, comment nor assignment. Empty, blank or comment-only
    // text is accepted and gives the default 512. A UTF-8 byte order mark, accented names and a
    // last line without a newline are fine.
    const Case cases[] = {
        {binary, false, 0},
        {"[audio]\nbuffer=128\n" + std::string(1, '\0'), false, 0},
        {"[audio]\n\x1b[31mbuffer=128\n", false, 0},
        {"{\"audio\": {\"buffer\": 128}}\n", false, 0},
        {"[audio]\nbuffer 128\n", false, 0},
        {"", true, 512},
        {"\n \t\n", true, 512},
        {"; only a comment\n# and another\n", true, 512},
        {"\xEF\xBB\xBF[audio]\r\nbuffer=128\r\n", true, 128},
        {"[audio]\nindev=Carte son \xC3\xA9\nbuffer=64", true, 64},
    };
    for (const Case& c : cases) {
        AppState state;
        state.bufferSize = 1; // a value no read could give
        EXPECT_EQ(ReadSettingsText(c.text, state), c.accepted) << c.text;
        // A refused text leaves the 1 in place: nothing from its good lines, such as buffer=128,
        // may have been stored.
        EXPECT_EQ(state.bufferSize, c.accepted ? c.buffer : 1u) << c.text;
    }
}

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
    // The unnamed stream closes at the end of the statement, so the bytes are in the file when the
    // caller goes on to chmod or load it.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(SettingsFile, LoadUsesWhatItCanReadAndKeepsWhatItCannot) {
    // The literal is split after \x7f because E and F are hex digits and would be read as part of
    // the escape. The garbage ends with a proper section line, which must not be enough to make it
    // acceptable.
    const std::string garbage = "\x7f"
                                "ELF\x02\x01\x01" +
                                std::string(40, '\0') + "\xff\xfe=\n[audio]\n";
    // Well-formed settings that fail by size alone: the comment line brings the text to 1048598
    // bytes, 22 over the limit.
    const std::string large = "[audio]\nbuffer=128\n; " + std::string(kMaxSettingsFileBytes, 'x') + "\n";
    struct Case {
        const char* what;
        std::function<void(const fs::path& at)> make;
        bool asUser;          // read with an ordinary user's permissions
        bool save;            // whether the file may be written afterwards
        std::string problem;  // a part of the notice; empty when there is none
        std::string keptCopy; // the bytes of settings.ini.bad; empty when none is made
        uint32_t buffer;      // the buffer size read (1: the state was left alone)
    };
    // When the bad file can be copied, saving stays allowed; when it cannot be read or copied,
    // saving is off so that the user's file is not overwritten. Opening a pipe without a writer
    // can block and /dev/zero has no end, so a plain open and read would hang on those two cases.
    const Case cases[] = {
        {"no file", [](const fs::path&) {}, false, true, "", "", 1},
        {"a settings file", [](const fs::path& at) { WriteBytes(at, "[audio]\nbuffer=128\nsr=48000\n"); },
         false, true, "", "", 128},
        {"binary garbage", [&](const fs::path& at) { WriteBytes(at, garbage); }, false, true,
         "it is not a settings file.\nIt is kept as ", garbage, 1},
        {"a file over the limit", [&](const fs::path& at) { WriteBytes(at, large); }, false, true,
         "larger than 1048576 bytes", large, 1},
        {"a folder", [](const fs::path& at) { fs::create_directories(at / "inside"); }, false, false,
         "it is a folder.\nThe default settings are used and are not saved until it is moved away.", "", 1},
        {"a named pipe", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); }, false, false,
         "it is a named pipe", "", 1},
        {"a link to an endless device", [](const fs::path& at) { fs::create_symlink("/dev/zero", at); },
         false, false, "it is a device", "", 1},
        {"a loop of links", [](const fs::path& at) { fs::create_symlink("settings.ini", at); }, false, false,
         "cannot be opened", "", 1},
        {"a file without read access",
         [](const fs::path& at) {
             WriteBytes(at, "[audio]\nbuffer=128\n");
             ::chmod(at.c_str(), 0);
         },
         true, false,
         "Permission denied.\nThe default settings are used and are not saved until it can be read.", "", 1},
        {"garbage in a folder where no copy can be made",
         [&](const fs::path& at) {
             // Written before the folder loses its write permission, since an ordinary user could
             // not create the file afterwards.
             WriteBytes(at, garbage);
             ::chmod(at.parent_path().c_str(), 0555);
         },
         true, false, "it is not a settings file, and no copy of it could be kept", "", 1},
    };
    const fs::path root = fs::temp_directory_path() / ("settings-load-" + std::to_string(::getpid()));
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = root / std::to_string(++serial);
        fs::create_directories(folder);
        const fs::path path = folder / "settings.ini";
        c.make(path);
        // Looks at the entry itself without following links; otherwise the link to the device
        // would count as a device and the loop could not be resolved.
        const fs::file_type type = fs::symlink_status(path).type();
        AppState state;
        state.bufferSize = 1;
        SettingsLoad load;
        {
            // Covers the load alone, so the checks and the cleanup below run with the test's own
            // permissions again.
            std::optional<test_support::UnprivilegedFileAccess> asUser;
            if (c.asUser) asUser.emplace();
            load = LoadSettingsFile(path, state);
        }
        EXPECT_EQ(load.save, c.save);
        // Needed beside the next check, because searching for an empty string succeeds in any text
        // and would let an unexpected notice pass.
        EXPECT_EQ(load.problem.empty(), c.problem.empty()) << load.problem;
        EXPECT_NE(load.problem.find(c.problem), std::string::npos) << load.problem;
        if (!c.problem.empty()) {
            EXPECT_EQ(load.problem.find("The settings file " + path.string()), 0u);
        }
        EXPECT_EQ(state.bufferSize, c.buffer);
        EXPECT_EQ(fs::symlink_status(path).type(), type) << "what stands at the path is untouched";
        if (c.keptCopy.empty()) {
            EXPECT_FALSE(fs::exists(folder / "settings.ini.bad"));
        } else {
            // The copy must hold the same bytes, and the notice must tell the user where it is.
            EXPECT_EQ(ReadBytes(folder / "settings.ini.bad"), c.keptCopy);
            EXPECT_NE(load.problem.find((folder / "settings.ini.bad").string()), std::string::npos);
        }
        ::chmod(folder.c_str(), 0755);
    }
    // Each folder was set back to 0755 at the end of its round; an ordinary user could not empty
    // the one left at 0555.
    fs::remove_all(root);
}

} // namespace
} // namespace iplug
