/*
 * Runs the real program on an X server, a window manager and a JACK server of its own, so that a
 * test can find its controls, play it and listen to it. The constructor brings these up in the
 * order they depend on each other and stops at the first failure, leaving the reason in failure_.
 * From then on a second thread collects the program's printed lines with the time each was read,
 * and the control positions and stalls are worked out from them. Sound is judged from what the
 * JACK client recorded, in frames of its own clock.
 */
#include "AppSession.h"

#include "SignalAnalysis.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

namespace journeys {

using namespace std::chrono_literals;

namespace {

// The condition is tested before the clock, so it is tried at least once even with a limit of
// zero.
bool WaitWithinAppDeadline(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = app_testing::AppProcess::deadlineAfter(limit);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// The number after `key` in a line ("x=" → 12.5), or none.
std::optional<double> NumberAfter(const std::string& line, const std::string& key) {
    const auto at = line.find(key);
    if (at == std::string::npos) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(line.c_str() + at + key.size(), &end);
    // strtod leaves end where it began when there is no number, which tells a missing value from a
    // real 0.
    if (end == line.c_str() + at + key.size()) return std::nullopt;
    return v;
}

constexpr const char* kProbeLine = "[QV-D4-ROUTE] PERF ";

} // namespace

// Follow runs as soon as thread_ is initialised, so the members it uses must be declared before
// thread_ in the class.
OutputTail::OutputTail(std::string path) : path_(std::move(path)), thread_([this] { Follow(); }) {}

OutputTail::~OutputTail() {
    // The flag must be set before the join, or Follow would never leave its loop.
    stop_ = true;
    thread_.join();
}

void OutputTail::Follow() {
    std::ifstream in;
    std::string partial;
    std::streamoff read = 0;
    char buffer[65536];
    while (!stop_) {
        // The file may not exist yet when the tail starts, so opening is tried again on each turn.
        if (!in.is_open()) in.open(path_, std::ios::binary);
        if (in.is_open()) {
            // A read that reached the end of the file leaves the stream failed; without clearing
            // it, no later text would be read.
            in.clear();
            in.seekg(read);
            in.read(buffer, sizeof buffer);
            const std::streamsize n = in.gcount();
            if (n > 0) {
                read += n;
                partial.append(buffer, size_t(n));
                // All lines completed by one read share this time, which is when they were read
                // and not when they were printed. Text after the last newline waits in partial:
                // "ab\ncd" stores "ab" and keeps "cd".
                const auto now = Clock::now();
                std::lock_guard lock(mutex_);
                for (auto end = partial.find('\n'); end != std::string::npos; end = partial.find('\n')) {
                    lines_.push_back({now, partial.substr(0, end)});
                    partial.erase(0, end + 1);
                }
                // A full buffer suggests more text is waiting, so the next read follows without
                // the pause.
                if (n == sizeof buffer) continue;
            }
        }
        std::this_thread::sleep_for(5ms);
    }
}

// The binary search relies on lines_ being in order of time, which holds because Follow alone
// appends to it. The result is a copy, so callers can go through it without holding the lock.
std::vector<Printed> OutputTail::Since(Clock::time_point from) const {
    std::lock_guard lock(mutex_);
    const auto first = std::lower_bound(lines_.begin(), lines_.end(), from,
                                        [](const Printed& p, Clock::time_point t) { return p.at < t; });
    return {first, lines_.end()};
}

std::optional<std::string> OutputTail::WaitFor(const std::string& text, Clock::time_point from,
                                               std::chrono::milliseconds limit) const {
    std::optional<std::string> found;
    WaitWithinAppDeadline(
        [&] {
            for (const Printed& p : Since(from))
                if (p.text.find(text) != std::string::npos) {
                    found = p.text;
                    return true;
                }
            return false;
        },
        limit);
    return found;
}

// After a failed step the members of the later steps stay unset, so failure_ has to be checked
// before the session is used.
AppSession::AppSession(QSize screen) : screen_(screen) {
    xserver_ = std::make_unique<testsupport::XvfbServer>(std::to_string(screen.width()) + "x" +
                                                         std::to_string(screen.height()) + "x24");
    if (!xserver_->Ready()) {
        failure_ = "Xvfb did not start";
        return;
    }
    desktop_ = std::make_unique<XDesktop>(xserver_->Display());
    windowManager_ = StartWindowManager(xserver_->Display(), app_.temporary().parent_path() / "config");
    if (!desktop_->Ok() || windowManager_ < 0) {
        failure_ = "the window manager did not start";
        return;
    }
    jack_ = std::make_unique<testing_support::JackServer>();
    if (!jack_->Running()) {
        failure_ = "jackd did not start";
        return;
    }
    probe_ = std::make_unique<testing_support::JackTestClient>("journey-keys", 20.0);
    if (!probe_->Ok()) {
        failure_ = "the test's JACK client did not start";
        return;
    }
    // The settings must be in place before the program starts, and the probe must exist before
    // them because they name its MIDI port.
    std::filesystem::create_directories(app_.settingsFolder());
    // JACK for audio, the test's keyboard for MIDI in.
    std::ofstream(app_.settingsFile())
        << "[audio]\ndriver=2\n\n[midi]\nindev=" << probe_->MidiOutName() << "\n";
    app_.environment = {{"QV_D4_ROUTE_LOG", "1"}, {"QV_D4_PERF_PROBE", "1"}, {"QV_D4_CTL_GEO", "0.5"}};
    app_.start({}, xserver_->Display());
    tail_ = std::make_unique<OutputTail>(
        (app_.settingsFolder().parent_path().parent_path() / "stdout.txt").string());

    if (!probe_->WaitForPort("Mirelume:outport 1", 30s)) {
        failure_ = "no audio port: " + app_.errors();
        return;
    }
    // The test makes the audio connection itself; the keyboard's connection it only waits for,
    // since the program has to make that one from its settings.
    if (!WaitWithinAppDeadline([&] { return probe_->Connect("Mirelume:outport 1", probe_->InputName(0)); },
                               10s) ||
        !WaitWithinAppDeadline([&] { return !probe_->Connections(probe_->MidiOutName()).empty(); }, 10s)) {
        failure_ = "the program did not join the keyboard and the listener";
        return;
    }
    const auto layout = tail_->WaitFor("LAYOUTV2 size=(", Clock::time_point(), 60s);
    if (!layout || !WaitWithinAppDeadline([&] { return MainWindow().id != 0; }, 30s)) {
        failure_ = "the main window did not show: " + app_.errors();
        return;
    }
    const auto at = layout->find("size=(");
    const double w = std::strtod(layout->c_str() + at + 6, nullptr);
    const double h = std::strtod(layout->c_str() + layout->find(',', at) + 1, nullptr);
    editorSize_ = QSize(int(w), int(h));
    // The latest size the layout reported wins: the window manager may resize the window once.
    WaitWithinAppDeadline([&] { return Controls().size() > 5; }, 20s);
    // 15 is the length of "LAYOUTV2 size=(", so the width is read from there and the height from
    // after the next comma.
    for (const Printed& p : tail_->Since(Clock::time_point()))
        if (const auto s = p.text.find("LAYOUTV2 size=("); s != std::string::npos)
            editorSize_ = QSize(int(std::strtod(p.text.c_str() + s + 15, nullptr)),
                                int(std::strtod(p.text.c_str() + p.text.find(',', s) + 1, nullptr)));
}

// The program is ended first, while the servers it uses still run; the probe then leaves before
// its JACK server stops.
AppSession::~AppSession() {
    if (!app_.finished()) {
        app_.terminate();
        app_.wait(10s);
    }
    tail_.reset();
    probe_.reset();
    jack_.reset();
    // A failed start leaves -1 here, and kill with -1 would signal every process the user may
    // signal.
    if (windowManager_ > 0) {
        ::kill(windowManager_, SIGTERM);
        ::waitpid(windowManager_, nullptr, 0);
    }
    desktop_.reset();
}

// The child becomes openbox with its own configuration folder; the caller must signal and reap the
// returned process. If openbox cannot be run, the child exits with 127 and the parent notices only
// when its wait runs out.
pid_t StartWindowManager(const std::string& display, const std::filesystem::path& configHome) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("DISPLAY", display.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid < 0) return -1;
    const XDesktop desktop(display);
    const bool up =
        desktop.Ok() && WaitWithinAppDeadline([&] { return desktop.WindowManagerRunning(); }, 20s);
    // The child is reaped here too, so -1 means that no process is left behind.
    if (!up) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

// Looked up afresh on each call, as the window can move or be resized. Without a match the result
// is an empty TopWindow, which the constructor recognises by its id of 0.
TopWindow AppSession::MainWindow() const {
    for (const TopWindow& w : desktop_->Windows())
        if (!w.overrideRedirect && w.name == "Mirelume" && w.frame.width() > 100) return w;
    return {};
}

QRect AppSession::Editor() const {
    // QRect's bottom() is the last row inside, hence the 1 added in the result: a window at top 0
    // with height 790 has bottom 789, and an editor 760 high starts at 789 + 1 - 760 = 30.
    const QRect client = MainWindow().frame;
    // The editor fills the window below the menu bar.
    return QRect(client.left(), client.bottom() + 1 - editorSize_.height(), editorSize_.width(),
                 editorSize_.height());
}

std::multimap<std::string, Control> AppSession::Controls(Clock::time_point from) {
    std::multimap<std::string, Control> controls;
    WaitWithinAppDeadline(
        [&] {
            // Starts a second early because a dump's CTLGEO lines may have been read just before
            // from and its CTLWIN just after.
            const std::vector<Printed> lines = tail_->Since(from - 1s);
            // The first dump that ends after `from`: its CTLGEO lines come just before its CTLWIN.
            for (size_t i = 0; i < lines.size(); ++i) {
                if (lines[i].at < from || lines[i].text.find("CTLWIN ") == std::string::npos) continue;
                // Walks back to the CTLWIN of the previous dump, so controls of two dumps are not
                // mixed.
                for (size_t k = i; k-- > 0;) {
                    const std::string& t = lines[k].text;
                    if (t.find("CTLWIN ") != std::string::npos) break;
                    const auto label = t.find("CTLGEO label=");
                    if (label == std::string::npos) continue;
                    const auto x = t.find(" x=", label);
                    Control c;
                    c.rect = QRectF(NumberAfter(t, " x=").value_or(0), NumberAfter(t, " y=").value_or(0),
                                    NumberAfter(t, " w=").value_or(0), NumberAfter(t, " h=").value_or(0));
                    c.resetTarget = NumberAfter(t, " default=").value_or(0);
                    // The label runs from after "CTLGEO label=", 13 characters, up to " x=", so it
                    // may contain spaces.
                    controls.emplace(t.substr(label + 13, x - label - 13), c);
                }
                return true;
            }
            return false;
        },
        10s);
    return controls;
}

std::optional<Control> AppSession::FindControl(const std::string& label, Clock::time_point from) {
    const auto controls = Controls(from);
    // When several controls share the label, find may return any of them; use Controls to tell
    // them apart.
    const auto it = controls.find(label);
    if (it == controls.end()) return std::nullopt;
    return it->second;
}

Heard AppSession::Play(int note) {
    Heard heard;
    // Both messages are queued ahead of time, so the note lasts exactly 48000 * 2 / 5 = 19200
    // frames, 0.4 s at 48 kHz, however slowly the test runs.
    const uint64_t start = probe_->Now() + 4096;
    const uint64_t length = 48000 * 2 / 5;
    if (!probe_->Schedule(start, {0x90, uint8_t(note), 100}) ||
        !probe_->Schedule(start + length, {0x80, uint8_t(note), 0}))
        return heard;
    if (!probe_->WaitForFrames(start + length + 1024, 20s)) return heard;
    const std::vector<float> sound = probe_->Recorded(0, start, start + length);
    heard.levelDb = testing_support::RmsDbfs(testing_support::FromOnset(sound, 9600));
    heard.pitchHz = testing_support::Fundamental(sound, 48000.0);
    return heard;
}

// Measures a note started by any action, not by a scheduled message: its first frame is unknown,
// so it is searched for in the recording.
Heard AppSession::Hold(const std::function<void()>& press, const std::function<void()>& release) {
    Heard heard;
    constexpr uint64_t kWindow = 4800, kLength = 48000 * 2 / 5;
    // A tail still ringing from an earlier note would be taken for this one's beginning.
    const auto recentPeak = [&] {
        // The frame counter is unsigned, so early on the subtraction would wrap round without this
        // check.
        const uint64_t now = probe_->Now();
        return testing_support::Peak(probe_->Recorded(0, now > kWindow ? now - kWindow : 0, now));
    };
    WaitWithinAppDeadline([&] { return recentPeak() < 5e-4f; }, 15s);
    // If the wait ran out with sound still ringing, the threshold rises above it: a peak of 0.001
    // gives 0.004, while silence gives 0.002.
    const float threshold = std::max(2e-3f, 4.0f * recentPeak());
    const uint64_t pressed = probe_->Now();
    press();
    std::optional<uint64_t> onset;
    WaitWithinAppDeadline(
        [&] {
            const std::vector<float> sound = probe_->Recorded(0, pressed, probe_->Now());
            const auto loud =
                std::find_if(sound.begin(), sound.end(), [&](float x) { return std::abs(x) >= threshold; });
            if (loud != sound.end()) onset = pressed + uint64_t(loud - sound.begin());
            return onset.has_value();
        },
        10s);
    if (onset) probe_->WaitForFrames(*onset + kLength + 1024, 20s);
    // Released even when nothing was heard, so that the note is not left held for the next step.
    release();
    if (!onset) return heard;
    const std::vector<float> sound = probe_->Recorded(0, *onset, *onset + kLength);
    heard.levelDb = testing_support::RmsDbfs(sound);
    heard.pitchHz = testing_support::Fundamental(sound, 48000.0);
    return heard;
}

// A velocity of 0 or less sends a note-off. The call returns without waiting for the message to go
// out.
void AppSession::SendNote(int note, int velocity) {
    probe_->Schedule(probe_->Now() + 512,
                     {uint8_t(velocity > 0 ? 0x90 : 0x80), uint8_t(note), uint8_t(std::max(velocity, 0))});
}

void AppSession::SendCc(int controller, int value) {
    probe_->Schedule(probe_->Now() + 512, {0xB0, uint8_t(controller), uint8_t(value)});
    // Waits past the frame the message was scheduled for, so it has gone out when the call
    // returns.
    probe_->WaitForFrames(probe_->Now() + 1024, 10s);
}

// Takes the longest gap between probe lines less 250 ms, never below zero: gaps of 240 and 900 ms
// give 650 ms.
std::chrono::milliseconds AppSession::LongestStall(Clock::time_point from) const {
    std::optional<Clock::time_point> previous;
    Clock::duration longest{};
    for (const Printed& p : tail_->Since(from)) {
        if (p.text.rfind(kProbeLine, 0) != 0) continue;
        if (previous) longest = std::max(longest, p.at - *previous);
        previous = p.at;
    }
    // Until now: a loop stalled at this moment has not printed its next line yet.
    longest = std::max(longest, Clock::now() - previous.value_or(from));
    const auto stall = std::chrono::duration_cast<std::chrono::milliseconds>(longest) - 250ms;
    return std::max(stall, 0ms);
}

} // namespace journeys
