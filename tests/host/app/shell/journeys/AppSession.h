#pragma once
// One desktop session with the application in it, as a musician has one: an X server of the
// test's own at a given size with a window manager (openbox), a private JACK server, a keyboard
// and a listener on it (one JACK client of the test's own), and the real `mirelume` program on
// them with private settings, data and cache folders. Everything the journeys learn comes from
// outside the program: the X server, the JACK graph, the lines the program prints with its
// developer switches on (routing trace, main-loop probe, controls' geometry) and its files.
#include "AppProcess.h"
#include "JackServer.h"
#include "JackTestClient.h"
#include "XDesktop.h"
#include "XvfbServer.h"

#include <QRect>
#include <QRectF>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace journeys {

using Clock = std::chrono::steady_clock;

// A line of the program's standard output and when the test saw it.
struct Printed {
    Clock::time_point at;
    std::string text;
};

// Follows a file another process appends to, stamping each complete line as it appears.
class OutputTail {
public:
    explicit OutputTail(std::string path);
    ~OutputTail();
    std::vector<Printed> Since(Clock::time_point from) const;
    // Waits for a line holding `text` printed at or after `from`; its text, or none.
    std::optional<std::string> WaitFor(const std::string& text, Clock::time_point from,
                                       std::chrono::milliseconds limit) const;

private:
    void Follow();
    std::string path_;
    mutable std::mutex mutex_;
    std::vector<Printed> lines_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A control as the program's geometry dump reports it, on the screen.
struct Control {
    QRectF rect;
    double resetTarget = 0;
    QPoint Centre() const { return rect.center().toPoint(); }
};

// What a note played from the keyboard sounded like on the program's output.
struct Heard {
    double levelDb = -400;
    double pitchHz = 0;
};

// Starts openbox on the display (its settings read from `configHome`) and waits until it manages
// the screen; its process id, or -1.
pid_t StartWindowManager(const std::string& display, const std::filesystem::path& configHome);

class AppSession {
public:
    explicit AppSession(QSize screen);
    ~AppSession();

    // Empty when the session is up: the window mapped, the ports joined, the layout reported.
    const std::string& Failure() const { return failure_; }
    QSize Screen() const { return screen_; }
    XDesktop& Desktop() { return *desktop_; }
    app_testing::AppProcess& App() { return app_; }
    OutputTail& Output() { return *tail_; }
    bool Running() { return !app_.finished(); }

    // The main window's client area on the screen and the editor inside it (below the menu bar).
    TopWindow MainWindow() const;
    QRect Editor() const;
    // A point given in the editor's own coordinates, on the screen.
    QPoint AtEditor(QPoint p) const { return Editor().topLeft() + p; }

    // The controls of the most recent complete geometry dump after `from`, by label.
    std::multimap<std::string, Control> Controls(Clock::time_point from = Clock::now());
    std::optional<Control> FindControl(const std::string& label, Clock::time_point from = Clock::now());

    // Plays a note at velocity 100 for 0.4 s and listens.
    Heard Play(int note);
    Heard PlayA4() { return Play(69); }
    // Listens to a note the test plays on the screen: once the output is quiet, `press` starts the
    // note (a touch held down); it is held for 0.4 s of sound from its onset, then `release` lets go.
    Heard Hold(const std::function<void()>& press, const std::function<void()>& release);
    // Sends a note on (velocity above 0) or note off (velocity 0) on channel 1.
    void SendNote(int note, int velocity);
    // Sends a control change on channel 1.
    void SendCc(int controller, int value);

    // The longest time the main loop went without its 0.25 s probe line since `from`, less the
    // probe's own interval: how long the main loop stalled.
    std::chrono::milliseconds LongestStall(Clock::time_point from) const;

private:
    QSize screen_;
    std::string failure_;
    std::unique_ptr<testsupport::XvfbServer> xserver_;
    pid_t windowManager_ = -1;
    std::unique_ptr<XDesktop> desktop_;
    std::unique_ptr<testing_support::JackServer> jack_;
    std::unique_ptr<testing_support::JackTestClient> probe_;
    app_testing::AppProcess app_;
    std::unique_ptr<OutputTail> tail_;
    QSize editorSize_;
};

} // namespace journeys
