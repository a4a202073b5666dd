// The MIDI-in log: each message kind as its fixed-column text (columns counted in characters, the
// pitch bend's minus being one character of three bytes), the one-line summary of the newest entry
// and the ring that keeps the last 40.
#include "signalbench/model/QvMidiLog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using MirelumeApp::QvMidiLog;

// Turns raw MIDI bytes into short fixed-column lines and keeps the newest of them in a ring. The
// text is made first, by a call that needs no log, and is then appended with a time and an ignored
// flag. The summary line is brought up to date by a separate refresh, which the tests call before
// reading it. Each append and each clear raises the revision, so a changed number shows that the
// log has changed.
TEST(QvMidiLog, MessageTexts) {
    struct Case {
        std::uint8_t status, data1, data2;
        const char* text;
    };
    // A bend is data1 plus 128 x data2, less 8192: 127 + 128 x 63 is 8191 and gives -1, while 0
    // and 64 give 0. In the high-bit row only the low seven bits count, so 0xBC is 60 and 0xE4 is
    // 100.
    const std::vector<Case> cases{
        {0x90, 60, 100, "NOTE ON  C4  v100 ch1"},
        {0x80, 60, 0, "NOTE OFF C4       ch1"},
        {0x90, 60, 0, "NOTE OFF C4       ch1"},
        {0xE1, 0, 0, "PBEND  \u22128192 ch2"},
        {0xE0, 0, 64, "PBEND      0 ch1"},
        {0xE0, 127, 127, "PBEND   8191 ch1"},
        {0xE0, 127, 63, "PBEND     \u22121 ch1"},
        {0xB0, 7, 100, "CC 7     100 ch1"},
        {0xB3, 123, 0, "CC 123     0 ch4"},
        {0xC2, 5, 0, "PROG     5 ch3"},
        {0xD0, 64, 0, "AT      64 ch1"},
        {0xA0, 60, 30, "PAT C4    30 ch1"},
        {0xF8, 0, 0, "SYS F8"},
        {0x05, 1, 2, "SYS 5"},
        {0x9F, 127, 127, "NOTE ON  G9  v127 ch16"},
        // The data bytes' top bit is not part of the value.
        {0x91, 0xBC, 0xE4, "NOTE ON  C4  v100 ch2"},
        {0x90, 1, 9, "NOTE ON  C#-1v  9 ch1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QvMidiLog::text(c.status, c.data1, c.data2), c.text)
            << std::hex << int(c.status) << " " << std::dec << int(c.data1) << " " << int(c.data2);
    }
    // Five letters, two spaces, the minus and four digits are 12 characters, though they take 14
    // bytes.
    EXPECT_EQ(MirelumeApp::utf8Length("PBEND  \u22128192"), 12u);
}

// Every status byte with extreme data: the right family, a channel suffix on every channel message
// and none on the rest, and never more than 22 characters.
TEST(QvMidiLog, EveryStatusByteHasItsFamily) {
    for (int status = 0; status < 256; ++status) {
        for (int data : {0, 64, 127, 255}) {
            const std::string text =
                QvMidiLog::text(static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(data),
                                static_cast<std::uint8_t>(255 - data));
            const int kind = status & 0xF0;
            // The second data byte is 255 - data, so for 127 and 255 its low seven bits are 0 and
            // a note-on status must read as a note-off.
            const char* family = status < 0x80 || kind == 0xF0 ? "SYS "
                                 : kind == 0x80                ? "NOTE OFF "
                                 : kind == 0x90 ? (((255 - data) & 0x7F) != 0 ? "NOTE ON  " : "NOTE OFF ")
                                 : kind == 0xA0 ? "PAT "
                                 : kind == 0xB0 ? "CC "
                                 : kind == 0xC0 ? "PROG"
                                 : kind == 0xD0 ? "AT"
                                                : "PBEND";
            ASSERT_EQ(text.rfind(family, 0), 0u) << status << " " << data << ": " << text;
            const std::string suffix = " ch" + std::to_string((status & 0x0F) + 1);
            const bool channel = std::string(family) != "SYS ";
            // Both sides are booleans: the suffix must be there on a channel message and missing
            // on the others.
            ASSERT_EQ(text.size() >= suffix.size() &&
                          text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0,
                      channel)
                << text;
            ASSERT_LE(MirelumeApp::utf8Length(text), 22u) << text;
        }
    }
}

TEST(QvMidiLog, NoteNames) {
    struct Case {
        int note;
        const char* name;
    };
    for (const Case& c :
         std::vector<Case>{{0, "C-1"}, {60, "C4"}, {61, "C#4"}, {127, "G9"}, {128, "?"}, {-1, "?"}})
        EXPECT_EQ(QvMidiLog::noteName(c.note), c.name) << c.note;
}

TEST(QvMidiLog, LatestLineIsTheNewestEntrysWords) {
    QvMidiLog log;
    log.refreshLatestLine();
    EXPECT_EQ(log.latestLine, "");
    log.append(1.0, QvMidiLog::text(0x90, 60, 100), false);
    // The summary has single spaces in place of the column padding, so the two spaces before C4
    // become one.
    log.refreshLatestLine();
    EXPECT_EQ(log.latestLine, "midi NOTE ON C4 v100 ch1");
    log.append(1.5, QvMidiLog::text(0xE1, 0, 0), true);
    log.refreshLatestLine();
    EXPECT_EQ(log.latestLine, "midi PBEND \u22128192 ch2 (ign)");
    log.append(2.0, QvMidiLog::text(0xF8, 0, 0), false);
    log.refreshLatestLine();
    EXPECT_EQ(log.latestLine, "midi SYS F8");

    // Clearing counts as a change, so it raises the revision once; it also empties the summary
    // without a refresh.
    const std::uint64_t revision = log.revision;
    log.clear();
    EXPECT_EQ(log.count, 0);
    EXPECT_EQ(log.latestLine, "");
    EXPECT_EQ(log.revision, revision + 1);
    EXPECT_EQ(log.head, 2) << "clearing leaves the head where it was";
}

TEST(QvMidiLog, TheFortyFirstEntryOverwritesTheFirst) {
    QvMidiLog log;
    EXPECT_EQ(log.head, 39);
    // The head starts at 39, so the first append lands in place 0, the fortieth in place 39 and
    // the forty-first in place 0 again.
    for (int i = 0; i < 41; ++i) log.append(i, QvMidiLog::text(0xB0, static_cast<std::uint8_t>(i), 0), false);
    EXPECT_EQ(log.count, 40);
    EXPECT_EQ(log.revision, 41u);
    EXPECT_EQ(log.head, 0);
    EXPECT_EQ(log.buffer[0].t, 40.0) << "the first entry's place";
    EXPECT_EQ(log.newest(0).text, "CC 40      0 ch1");
    EXPECT_EQ(log.newest(39).t, 1.0) << "the oldest kept is the second";
}

} // namespace
