#include "SettingsFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace iplug {
namespace {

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
    EXPECT_EQ(state.midiInputDevice, "");
    EXPECT_EQ(state.midiInputChannel, 3u);
}

TEST(SettingsFile, NumbersThatDoNotParseTakeTheMissingDefault) {
    struct Case {
        const char* value;
        uint32_t expected;
    };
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
    state.midiOutputDevice = "\"quoted\"";
    state.sampleRate = 4294967295u;
    const std::string text = WriteSettingsText(state);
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
    ASSERT_TRUE(ReplaceFileAtomically(path, "old"));
    ASSERT_TRUE(ReplaceFileAtomically(path, kDefaultFile));
    EXPECT_EQ(ReadWholeFile(path).value_or(""), kDefaultFile);
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
    EXPECT_FALSE(ReplaceFileAtomically(folder / "missing" / "settings.ini", "x"));
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace iplug
