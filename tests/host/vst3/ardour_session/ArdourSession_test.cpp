// MirelumeFX in a real host session: Ardour 7 (its Lua interpreter, headless) on a JACK server of
// the test's own. Ardour scans the bundle in a private home, makes a MIDI track with MirelumeFX as
// its instrument and two audio inputs, and monitors its input while the test feeds noise into both
// audio inputs and a repeated note 69 into the MIDI input and records the track's outputs. The
// session is saved, loaded again and saved once more: the plug-in's stored state must come back
// byte for byte.
//
// Steps that Ardour needs in this order: the module's modification time a few seconds in the past
// (the scanner's cache stamps whole seconds, and a cache not newer than the module is silently
// ignored), one run of the interpreter to write Ardour's configuration, then the scanner.
#include <gtest/gtest.h>
#include <jack/jack.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "JackServer.h"
#include "JackTestClient.h"
#include "Vst3TestHost.h"
#include "pffft.h"
#include "vst3/PluginFactory.h"
#include "vst3/Strings.h"
#include "vst3/Units.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kLua = "/usr/bin/ardour7-lua";
constexpr const char* kArdourLibs = "/usr/lib/ardour7";
constexpr const char* kScanner = "/usr/lib/ardour7/ardour-vst3-scanner";
constexpr double kRate = 48000.0;
constexpr double kPlaySeconds = 6.0;
constexpr double kSettleSeconds = 1.0; // feeds ramp in and the first note sounds
// One Hann frame over nearly the whole recording: the held note is a narrow line that a coarser
// resolution spreads over several bins of the noise floor.
constexpr int kFft = 262144;
constexpr double kNotePeriod = 0.5; // note 69 held for 0.45 s of every 0.5 s

// ---------------------------------------------------------------------------------------------
// Child programs

class Child {
public:
    // Starts argv with its standard output on a pipe we read and its error output in `log`.
    bool start(const std::vector<std::string>& argv, const fs::path& log) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const int r = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (r != 0) {
            close(fds[0]);
            pid_ = -1;
            return false;
        }
        out_ = fds[0];
        return true;
    }
    ~Child() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }

    // Reads output until a line starting with `prefix` (returned), the end of output or the limit.
    std::optional<std::string> waitForLine(const std::string& prefix, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            for (std::size_t nl; (nl = pending_.find('\n')) != std::string::npos;) {
                std::string line = pending_.substr(0, nl);
                pending_.erase(0, nl + 1);
                output_ += line + "\n";
                if (line.rfind(prefix, 0) == 0) return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || out_ < 0) return std::nullopt;
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char buf[4096];
            const ssize_t n = read(out_, buf, sizeof buf);
            if (n <= 0) {
                close(out_);
                out_ = -1;
                return std::nullopt;
            }
            pending_.append(buf, static_cast<std::size_t>(n));
        }
    }

    // The exit status, or -1 when the program ran past the limit (it is then killed).
    int wait(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            int status = 0;
            const pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() > end) return -1;
            if (out_ >= 0)
                waitForLine("\x01", 20ms); // keeps draining the pipe
            else
                std::this_thread::sleep_for(20ms);
        }
    }

    const std::string& output() const { return output_; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string pending_;
    std::string output_;
};

int run(const std::vector<std::string>& argv, const fs::path& log, std::chrono::milliseconds limit,
        std::string* output = nullptr) {
    Child child;
    if (!child.start(argv, log)) return -1;
    const int status = child.wait(limit);
    if (output) *output = child.output();
    return status;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// ---------------------------------------------------------------------------------------------
// White noise on two JACK outputs, uniform with the given peak.

class NoiseSource {
public:
    explicit NoiseSource(float peak) : peak_(peak) {
        client_ = jack_client_open("mirelume-noise", JackNoStartServer, nullptr);
        if (!client_) return;
        for (int c = 0; c < 2; ++c) {
            const std::string name = "out_" + std::to_string(c + 1);
            ports_[c] =
                jack_port_register(client_, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        }
        jack_set_process_callback(client_, &NoiseSource::process, this);
        if (!ports_[0] || !ports_[1] || jack_activate(client_) != 0) {
            jack_client_close(client_);
            client_ = nullptr;
        }
    }
    ~NoiseSource() {
        if (client_) {
            jack_deactivate(client_);
            jack_client_close(client_);
        }
    }
    bool ok() const { return client_ != nullptr; }
    std::string portName(int c) const { return jack_port_name(ports_[c]); }

private:
    static int process(jack_nframes_t frames, void* arg) {
        auto* self = static_cast<NoiseSource*>(arg);
        for (int c = 0; c < 2; ++c) {
            auto* out = static_cast<float*>(jack_port_get_buffer(self->ports_[c], frames));
            for (jack_nframes_t i = 0; i < frames; ++i) {
                // xorshift32: no allocation, no lock on the process thread
                self->state_ ^= self->state_ << 13;
                self->state_ ^= self->state_ >> 17;
                self->state_ ^= self->state_ << 5;
                const float u = static_cast<float>(self->state_) / 4294967296.0f; // 0..1
                out[i] = self->peak_ * (2.0f * u - 1.0f);
            }
        }
        return 0;
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* ports_[2] = {nullptr, nullptr};
    float peak_;
    std::uint32_t state_ = 0x9E3779B9u;
};

// ---------------------------------------------------------------------------------------------
// The stored plug-in state in a session file

std::vector<std::uint8_t> base64Decode(const std::string& text) {
    std::vector<std::uint8_t> out;
    std::uint32_t acc = 0;
    int bits = 0;
    for (char ch : text) {
        int v;
        if (ch >= 'A' && ch <= 'Z')
            v = ch - 'A';
        else if (ch >= 'a' && ch <= 'z')
            v = ch - 'a' + 26;
        else if (ch >= '0' && ch <= '9')
            v = ch - '0' + 52;
        else if (ch == '+')
            v = 62;
        else if (ch == '/')
            v = 63;
        else
            continue; // padding and white space
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
        }
    }
    return out;
}

std::string base64Encode(const std::vector<std::uint8_t>& bytes) {
    static const char* const kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t n = (std::uint32_t{bytes[i]} << 16) |
                                (i + 1 < bytes.size() ? std::uint32_t{bytes[i + 1]} << 8 : 0u) |
                                (i + 2 < bytes.size() ? std::uint32_t{bytes[i + 2]} : 0u);
        out += kDigits[(n >> 18) & 63];
        out += kDigits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
    }
    return out;
}

// The <chunk> of the session's one <vst3> element, decoded; empty when there is none.
std::vector<std::uint8_t> vst3Chunk(const std::string& session) {
    const auto element = session.find("<vst3");
    if (element == std::string::npos) return {};
    const auto open = session.find("<chunk>", element);
    const auto close = session.find("</chunk>", open);
    if (open == std::string::npos || close == std::string::npos) return {};
    return base64Decode(session.substr(open + 7, close - open - 7));
}

template <class T> bool readAt(const std::vector<std::uint8_t>& b, std::size_t at, T& v) {
    if (at > b.size() || b.size() - at < sizeof(T)) return false;
    std::memcpy(&v, b.data() + at, sizeof(T));
    return true;
}

struct HostContainer {
    std::string classId;
    std::optional<std::vector<std::uint8_t>> comp, cont;
};

// "VST3", version, the class id in 32 hex characters, the list's offset (64-bit); at the list:
// "List", a count, then per entry a four-character id, a 64-bit offset and a 64-bit size.
std::optional<HostContainer> parseContainer(const std::vector<std::uint8_t>& b) {
    if (b.size() < 48 || std::memcmp(b.data(), "VST3", 4) != 0) return std::nullopt;
    HostContainer c;
    c.classId.assign(reinterpret_cast<const char*>(b.data() + 8), 32);
    std::int64_t list = 0;
    std::int32_t count = 0;
    if (!readAt(b, 40, list) || list < 48 || !readAt(b, static_cast<std::size_t>(list) + 4, count) ||
        std::memcmp(b.data() + list, "List", 4) != 0)
        return std::nullopt;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::size_t at = static_cast<std::size_t>(list) + 8 + 20 * static_cast<std::size_t>(i);
        std::int64_t offset = 0, size = 0;
        if (at + 20 > b.size() || !readAt(b, at + 4, offset) || !readAt(b, at + 12, size) || offset < 0 ||
            size < 0 || static_cast<std::uint64_t>(offset + size) > b.size())
            return std::nullopt;
        std::vector<std::uint8_t> data(b.begin() + offset, b.begin() + offset + size);
        const std::string id(reinterpret_cast<const char*>(b.data() + at), 4);
        if (id == "Comp") c.comp = std::move(data);
        if (id == "Cont") c.cont = std::move(data);
    }
    return c;
}

// ---------------------------------------------------------------------------------------------
// Spectrum

// Mean magnitude spectrum of Hann-windowed frames of kFft samples, half overlapping.
std::vector<double> spectrum(const std::vector<float>& x) {
    std::vector<double> mag(kFft / 2, 0.0);
    PFFFT_Setup* setup = pffft_new_setup(kFft, PFFFT_REAL);
    auto* buf = static_cast<float*>(pffft_aligned_malloc(sizeof(float) * kFft));
    int frames = 0;
    for (std::size_t start = 0; start + kFft <= x.size(); start += kFft / 2, ++frames) {
        for (int i = 0; i < kFft; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / kFft);
            buf[i] = static_cast<float>(x[start + static_cast<std::size_t>(i)] * w);
        }
        pffft_transform_ordered(setup, buf, buf, nullptr, PFFFT_FORWARD);
        for (int k = 1; k < kFft / 2; ++k)
            mag[static_cast<std::size_t>(k)] += std::hypot(buf[2 * k], buf[2 * k + 1]);
    }
    pffft_aligned_free(buf);
    pffft_destroy_setup(setup);
    if (frames > 0)
        for (double& m : mag) m /= frames;
    return mag;
}

double binHz(std::size_t k) { return static_cast<double>(k) * kRate / kFft; }

// ---------------------------------------------------------------------------------------------

// Ardour's start-up race with JACK (see the test): a transport master's port refused.
bool ardourLostItsStart(const std::string& errors) {
    return errors.find("Failed to register port \"") != std::string::npos;
}

class ArdourSession : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef MIRELUME_VST3_SANITIZED_BUNDLES
        GTEST_SKIP() << "a module built with a sanitizer runtime cannot load into Ardour";
#endif
        for (const char* program : {kLua, kScanner})
            if (access(program, X_OK) != 0)
                GTEST_SKIP() << program << " is not installed (Debian packages ardour, ardour7-lua)";
        char pattern[] = "/tmp/mirelume-ardour-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        home_ = root_ / "home";
        fs::create_directories(home_ / ".vst3");
        fs::create_directories(root_ / "cache");
        setenv("HOME", home_.c_str(), 1);
        setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home_ / ".config").c_str(), 1);
    }
    void TearDown() override {
        if (!root_.empty() && !HasFailure())
            fs::remove_all(root_);
        else if (!root_.empty())
            std::printf("Ardour's files and logs are kept in %s\n", root_.c_str());
    }

    // The bundle in the private home, its module dated ten seconds back, scanned by Ardour.
    void installAndScan() {
        const fs::path bundle = home_ / ".vst3" / "MirelumeFX.vst3";
        fs::copy(MIRELUME_VST3_MIRELUME_FX_BUNDLE, bundle, fs::copy_options::recursive);
        const fs::path module = bundle / "Contents" / "x86_64-linux" / "MirelumeFX.so";
        fs::last_write_time(module, fs::file_time_type::clock::now() - 10s);
        ASSERT_EQ(run({kLua, MIRELUME_ARDOUR_SCRIPTS "/init.lua"}, root_ / "init.log", 60s), 0)
            << readFile(root_ / "init.log");
        setenv("LD_LIBRARY_PATH", kArdourLibs, 1);
        const int scanned = run({kScanner, "-q", "-f", bundle.string()}, root_ / "scan.log", 60s);
        unsetenv("LD_LIBRARY_PATH");
        ASSERT_EQ(scanned, 0) << readFile(root_ / "scan.log");
    }

    std::vector<std::uint8_t> storedState(const std::string& what) {
        const std::string session = readFile(root_ / "session" / "mirelume.ardour");
        const std::vector<std::uint8_t> chunk = vst3Chunk(session);
        EXPECT_FALSE(chunk.empty()) << what << ": no <vst3> <chunk> in the session file";
        const auto container = parseContainer(chunk);
        EXPECT_TRUE(container) << what << ": the chunk is not a host state container";
        if (!container) return {};
        EXPECT_EQ(container->classId, "F2AEE70D00DE4F4E426B576C4D724C46");
        EXPECT_TRUE(!container->cont || container->cont->empty())
            << what << ": the controller stores nothing";
        EXPECT_TRUE(container->comp) << what;
        return container->comp.value_or(std::vector<std::uint8_t>{});
    }

    fs::path root_, home_;
};

TEST_F(ArdourSession, PlaysNotesThroughMirelumeFXAndLoadsItsStateBack) {
    installAndScan();
    if (HasFatalFailure()) return;
    // Ardour 7 sometimes dies while it starts on a loaded machine: when its transport masters
    // are set up from JACK's notification thread, JACK refuses their port ("Failed to register
    // port", "Cannot callback the server in notification thread!") and Ardour
    // then crashes before it has made any track. That race is Ardour's own, not the plug-in's
    // (it happens before the plug-in is instantiated), so a fresh server and session try again;
    // every other failure, and three lost starts in a row, fail the test.
    std::unique_ptr<testing_support::JackServer> server;
    std::unique_ptr<testing_support::JackTestClient> probeOwner;
    std::unique_ptr<NoiseSource> noiseOwner;
    std::unique_ptr<Child> ardourOwner;
    const double sleepSeconds = kSettleSeconds + kPlaySeconds + 1.5;
    // Ardour's client has an empty name in a Lua session.
    const char* const ports[] = {":M/audio_in 1", ":M/audio_in 2", ":M/midi_in 1", ":M/audio_out 1",
                                 ":M/audio_out 2"};
    std::optional<std::string> plugin;
    bool started = false;
    for (int attempt = 1; attempt <= 3 && !started; ++attempt) {
        ardourOwner.reset();
        noiseOwner.reset();
        probeOwner.reset();
        server.reset();
        fs::remove_all(root_ / "session");
        server = std::make_unique<testing_support::JackServer>();
        ASSERT_TRUE(server->Running());
        probeOwner = std::make_unique<testing_support::JackTestClient>("mirelume-ardour-probe", 60.0);
        ASSERT_TRUE(probeOwner->Ok());
        noiseOwner = std::make_unique<NoiseSource>(0.1f); // -20 dBFS
        ASSERT_TRUE(noiseOwner->ok());
        ardourOwner = std::make_unique<Child>();
        ASSERT_TRUE(
            ardourOwner->start({"/usr/bin/stdbuf", "-oL", kLua, MIRELUME_ARDOUR_SCRIPTS "/create_session.lua",
                                (root_ / "session").string(), "mirelume", std::to_string(sleepSeconds)},
                               root_ / "create.log"));
        plugin = ardourOwner->waitForLine("PLUGIN", 40s);
        if (plugin) {
            ASSERT_TRUE(ardourOwner->waitForLine("READY", 10s)) << ardourOwner->output();
            started = true;
            for (const char* port : ports) started = started && probeOwner->WaitForPort(port, 10s);
            if (started) break;
            // Ardour's JACK backend sometimes drops its connection just after the session starts
            // on a loaded machine ("JACK HALTED: JACK server has been closed" while the server
            // itself runs on): its ports go with it. A fresh server and session try again; a
            // missing port for any other reason fails the test.
            const std::string errors = readFile(root_ / "create.log");
            const bool halted = errors.find("JACK HALTED") != std::string::npos;
            std::printf("Ardour start %d lost its ports (%s; the server %s)\n", attempt,
                        halted ? "its JACK connection halted" : "no halt reported",
                        server->Alive() ? "still runs" : "is gone");
            ASSERT_TRUE(halted) << "Ardour's track has no JACK ports:\n"
                                << ardourOwner->output() << "\nits error output:\n"
                                << errors;
            continue;
        }
        const int status = ardourOwner->wait(5s);
        const std::string errors = readFile(root_ / "create.log");
        const bool lostStart = ardourLostItsStart(errors);
        std::printf("Ardour start %d made no MirelumeFX (exit status %d%s)\n", attempt, status,
                    lostStart ? ", its transport-master race" : "");
        ASSERT_TRUE(lostStart) << "Ardour made no MirelumeFX on the track (exit status " << status << "):\n"
                               << ardourOwner->output() << "\nits error output:\n"
                               << errors;
    }
    ASSERT_TRUE(started) << "Ardour lost its start three times in a row";
    testing_support::JackTestClient& probe = *probeOwner;
    NoiseSource& noise = *noiseOwner;
    Child& ardour = *ardourOwner;
    EXPECT_EQ(*plugin, "PLUGIN Mirelume FX");

    ASSERT_TRUE(probe.Connect(noise.portName(0), ":M/audio_in 1"));
    ASSERT_TRUE(probe.Connect(noise.portName(1), ":M/audio_in 2"));
    ASSERT_TRUE(probe.Connect(probe.MidiOutName(), ":M/midi_in 1"));
    ASSERT_TRUE(probe.Connect(":M/audio_out 1", probe.InputName(0)));
    ASSERT_TRUE(probe.Connect(":M/audio_out 2", probe.InputName(1)));

    const std::uint64_t start = probe.Now() + 2048;
    const auto frames = [](double seconds) { return static_cast<std::uint64_t>(seconds * kRate); };
    for (double t = 0; t < kSettleSeconds + kPlaySeconds; t += kNotePeriod) {
        ASSERT_TRUE(probe.Schedule(start + frames(t), {0x90, 69, 64}));
        ASSERT_TRUE(probe.Schedule(start + frames(t + kNotePeriod - 0.05), {0x80, 69, 0}));
    }
    const std::uint64_t from = start + frames(kSettleSeconds);
    const std::uint64_t to = from + frames(kPlaySeconds);
    ASSERT_TRUE(probe.WaitForFrames(to, 20s));

    ASSERT_TRUE(ardour.waitForLine("SAVED", 30s)) << ardour.output() << readFile(root_ / "create.log");
    EXPECT_EQ(ardour.wait(20s), 0) << ardour.output();

    // Both channels: with two voices the first one sounds on the right.
    const std::vector<double> left = spectrum(probe.Recorded(0, from, to));
    const std::vector<double> right = spectrum(probe.Recorded(1, from, to));
    std::vector<double> mag(left.size());
    for (std::size_t k = 0; k < mag.size(); ++k) mag[k] = left[k] + right[k];
    const std::size_t lowest = static_cast<std::size_t>(std::ceil(40.0 * kFft / kRate));
    const auto peak = std::max_element(mag.begin() + static_cast<long>(lowest), mag.end());
    const double peakHz = binHz(static_cast<std::size_t>(peak - mag.begin()));
    std::vector<double> band;
    for (std::size_t k = 0; k < mag.size(); ++k)
        if (binHz(k) >= 300.0 && binHz(k) <= 600.0) band.push_back(mag[k]);
    std::nth_element(band.begin(), band.begin() + static_cast<long>(band.size() / 2), band.end());
    const double median = band[band.size() / 2];
    std::printf("Ardour run: strongest peak %.1f Hz, %.1f times the 300-600 Hz median\n", peakHz,
                *peak / median);
    EXPECT_NEAR(peakHz, 440.0, 440.0 * 0.03);
    EXPECT_GE(*peak / median, 8.0);

    const std::vector<std::uint8_t> first = storedState("first save");
    const std::vector<std::uint8_t> header = {0x51, 0x56, 0x50, 0x48, 1, 0, 0, 0, 0x50, 0, 0, 0};
    ASSERT_GE(first.size(), header.size());
    EXPECT_TRUE(std::equal(header.begin(), header.end(), first.begin()));

    // The same start-up race can hit the loading run (see above). Under heavy parallel load Ardour
    // has also been seen to crash once (signal 11) while loading this session, with nothing in its
    // output; 42 further loads of that very session, alone and four at a time, all went through,
    // so it is taken as timing and tried again. A crash that the saved state causes comes back
    // every time and still fails the test.
    std::string output;
    int loaded = -1;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        loaded =
            run({kLua, MIRELUME_ARDOUR_SCRIPTS "/load_session.lua", (root_ / "session").string(), "mirelume"},
                root_ / "load.log", 40s, &output);
        const bool lostStart = ardourLostItsStart(readFile(root_ / "load.log"));
        const bool crashed = loaded > 128;
        if (loaded == 0 || !(lostStart || crashed)) break;
        std::printf("Ardour load %d ended with status %d (%s); loading again\n", attempt, loaded,
                    lostStart ? "its transport-master race" : "a crash");
    }
    EXPECT_EQ(loaded, 0) << output << readFile(root_ / "load.log");
    EXPECT_NE(output.find("SAVED"), std::string::npos) << output;
    EXPECT_EQ(storedState("second save"), first) << "the state Ardour loaded is the state it saved";

    // The input routing a user sets in the effect's INPUT ROUTING sheet ("Resonator input level"
    // 0.2, "Particles dry input level" 0.6), as the object stores the two sends in its session
    // block, put into the session as MirelumeFX's state: Ardour loads it, runs it and saves it, and
    // the state it saves carries the same bytes.
    constexpr std::size_t kSessionAt = 12 + 8 * 71;
    std::vector<std::uint8_t> routed = first;
    ASSERT_GE(routed.size(), kSessionAt + 16);
    const float toResonator = 0.2f, toParticles = 0.6f;
    std::memcpy(routed.data() + kSessionAt + 8, &toResonator, 4);
    std::memcpy(routed.data() + kSessionAt + 12, &toParticles, 4);
    {
        std::string session = readFile(root_ / "session" / "mirelume.ardour");
        const auto element = session.find("<vst3");
        const auto open = session.find("<chunk>", element);
        const auto close = session.find("</chunk>", open);
        ASSERT_TRUE(element != std::string::npos && open != std::string::npos && close != std::string::npos);
        std::vector<std::uint8_t> chunk = base64Decode(session.substr(open + 7, close - open - 7));
        const auto comp = std::search(chunk.begin(), chunk.end(), first.begin(), first.end());
        ASSERT_NE(comp, chunk.end()) << "the component state is not in the chunk as one piece";
        std::copy(routed.begin(), routed.end(), comp);
        session.replace(open + 7, close - open - 7, base64Encode(chunk));
        std::ofstream(root_ / "session" / "mirelume.ardour", std::ios::trunc) << session;
    }
    for (int attempt = 1; attempt <= 3; ++attempt) {
        output.clear();
        loaded =
            run({kLua, MIRELUME_ARDOUR_SCRIPTS "/load_session.lua", (root_ / "session").string(), "mirelume"},
                root_ / "load-routed.log", 40s, &output);
        const bool lostStart = ardourLostItsStart(readFile(root_ / "load-routed.log"));
        if (loaded == 0 || !(lostStart || loaded > 128)) break;
        std::printf("Ardour load of the routed state %d ended with status %d; loading again\n", attempt,
                    loaded);
    }
    EXPECT_EQ(loaded, 0) << output << readFile(root_ / "load-routed.log");
    const std::vector<std::uint8_t> third = storedState("save after the routed state");
    EXPECT_EQ(third, routed) << "the routed state Ardour loaded is the state it saved";
    float readResonator = 0, readParticles = 0;
    ASSERT_TRUE(readAt(third, kSessionAt + 8, readResonator) &&
                readAt(third, kSessionAt + 12, readParticles));
    EXPECT_EQ(readResonator, 0.2f);
    EXPECT_EQ(readParticles, 0.6f);
}

// ---------------------------------------------------------------------------------------------
// Factory programs through Ardour's preset path

// What our own host sees after choosing program `index`: its name, the 71 values as Ardour shows
// them (plain) and the parameter block of the state the plug-in saves.
struct ExpectedProgram {
    std::string name;
    std::vector<double> plain;
    std::vector<double> tolerance; // Ardour keeps its values in single precision
    std::vector<std::uint8_t> params;
};

std::vector<ExpectedProgram> expectedPrograms() {
    std::vector<ExpectedProgram> programs;
    std::string error;
    auto module = testhost::Module::open(MIRELUME_VST3_MIRELUME_FX_BUNDLE, error);
    EXPECT_NE(module, nullptr) << error;
    if (!module) return programs;
    testhost::HostContext context;
    vst3::PClassInfo info{};
    EXPECT_EQ(module->factory()->getClassInfo(0, &info), vst3::kResultOk);
    for (int k = 0;; ++k) {
        vst3::Iid cid{};
        std::memcpy(cid.bytes, info.cid, 16);
        testhost::Instance inst(module->factory(), cid, context);
        auto units = inst.controller.query<vst3::IUnitInfo>();
        vst3::String128 name{};
        if (!units || units->getProgramName(1, k, name) != vst3::kResultOk) break;
        EXPECT_EQ(inst.controller->setParamNormalized(1000, k / 26.0), vst3::kResultOk);
        ExpectedProgram p;
        p.name = vst3::utf16ToUtf8(name, 128);
        for (vst3::ParamID id = 0; id < 71; ++id) {
            p.plain.push_back(
                inst.controller->normalizedParamToPlain(id, inst.controller->getParamNormalized(id)));
            const double span = inst.controller->normalizedParamToPlain(id, 1.0) -
                                inst.controller->normalizedParamToPlain(id, 0.0);
            p.tolerance.push_back(1e-6 * std::fabs(span) + 1e-6);
        }
        const std::vector<std::uint8_t> state = inst.componentState();
        p.params.assign(state.begin(), state.begin() + std::min<std::size_t>(state.size(), 12 + 8 * 71));
        programs.push_back(std::move(p));
    }
    return programs;
}

// Ardour 7 froze for good when its preset menu chose one of the plug-in's factory programs: it
// sets the program parameter while it holds its processing lock, and the plug-in asked it to
// re-read every value from inside that call, which takes the same lock. Every program is now
// chosen the same way in a playing session: each load returns, Ardour reports the program's
// values, the plug-in keeps playing, and the session saves the last program's state.
TEST_F(ArdourSession, EveryFactoryProgramLoadsThroughArdoursPresetPathWhileItPlays) {
    installAndScan();
    if (HasFatalFailure()) return;
    const std::vector<ExpectedProgram> programs = expectedPrograms();
    ASSERT_EQ(programs.size(), 27u);

    constexpr double kSecondsEach = 0.25;
    const fs::path go = root_ / "go";
    const char* const ports[] = {":M/audio_in 1", ":M/audio_in 2", ":M/audio_out 1", ":M/audio_out 2"};
    std::unique_ptr<testing_support::JackServer> server;
    std::unique_ptr<testing_support::JackTestClient> probeOwner;
    std::unique_ptr<NoiseSource> noiseOwner;
    std::unique_ptr<Child> ardourOwner;
    bool started = false;
    // Ardour's own start-up races with JACK (see the test above) are tried again, up to three.
    for (int attempt = 1; attempt <= 3 && !started; ++attempt) {
        ardourOwner.reset();
        noiseOwner.reset();
        probeOwner.reset();
        server.reset();
        fs::remove_all(root_ / "session");
        server = std::make_unique<testing_support::JackServer>();
        ASSERT_TRUE(server->Running());
        probeOwner = std::make_unique<testing_support::JackTestClient>("mirelume-ardour-probe", 120.0);
        ASSERT_TRUE(probeOwner->Ok());
        noiseOwner = std::make_unique<NoiseSource>(0.1f);
        ASSERT_TRUE(noiseOwner->ok());
        ardourOwner = std::make_unique<Child>();
        std::vector<std::string> argv = {"/usr/bin/stdbuf",
                                         "-oL",
                                         kLua,
                                         MIRELUME_ARDOUR_SCRIPTS "/program_session.lua",
                                         (root_ / "session").string(),
                                         "mirelume",
                                         std::to_string(kSecondsEach),
                                         "71",
                                         go.string()};
        for (const ExpectedProgram& p : programs) argv.push_back(p.name);
        ASSERT_TRUE(ardourOwner->start(argv, root_ / "programs.log"));
        if (ardourOwner->waitForLine("PLUGIN", 40s)) {
            const auto presets = ardourOwner->waitForLine("PRESETS", 20s);
            ASSERT_TRUE(presets) << ardourOwner->output() << readFile(root_ / "programs.log");
            EXPECT_EQ(*presets, "PRESETS 27");
            ASSERT_TRUE(ardourOwner->waitForLine("READY", 10s)) << ardourOwner->output();
            started = true;
            for (const char* port : ports) started = started && probeOwner->WaitForPort(port, 10s);
            if (started) break;
            const std::string errors = readFile(root_ / "programs.log");
            ASSERT_NE(errors.find("JACK HALTED"), std::string::npos) << "Ardour's track has no JACK ports:\n"
                                                                     << errors;
            continue;
        }
        ardourOwner->wait(5s);
        const std::string errors = readFile(root_ / "programs.log");
        ASSERT_TRUE(ardourLostItsStart(errors)) << "Ardour made no MirelumeFX:\n"
                                                << ardourOwner->output() << "\n"
                                                << errors;
    }
    ASSERT_TRUE(started) << "Ardour lost its start three times in a row";
    testing_support::JackTestClient& probe = *probeOwner;
    Child& ardour = *ardourOwner;
    ASSERT_TRUE(probe.Connect(noiseOwner->portName(0), ":M/audio_in 1"));
    ASSERT_TRUE(probe.Connect(noiseOwner->portName(1), ":M/audio_in 2"));
    ASSERT_TRUE(probe.Connect(":M/audio_out 1", probe.InputName(0)));
    ASSERT_TRUE(probe.Connect(":M/audio_out 2", probe.InputName(1)));
    std::ofstream(go.string()) << "go\n";

    std::uint64_t lastFrom = 0;
    for (std::size_t k = 0; k < programs.size(); ++k) {
        const auto loading = ardour.waitForLine("LOADING", 30s);
        ASSERT_TRUE(loading) << ardour.output() << readFile(root_ / "programs.log");
        lastFrom = probe.Now();
        // A load that never returns prints nothing more: the bounded wait fails the test.
        const auto line = ardour.waitForLine("PROGRAM", 30s);
        ASSERT_TRUE(line) << "Ardour hangs in " << *loading << "\n" << readFile(root_ / "programs.log");
        std::istringstream fields(*line);
        std::string word, loaded;
        std::size_t index = 0;
        fields >> word >> index >> loaded;
        const std::string label = loading->substr(loading->find(' ', 8) + 1);
        const auto program = std::find_if(programs.begin(), programs.end(),
                                          [&](const ExpectedProgram& p) { return p.name == label; });
        ASSERT_NE(program, programs.end()) << label;
        EXPECT_EQ(loaded, "true") << label;
        for (std::size_t i = 0; i < 71; ++i) {
            double reported = 0.0;
            ASSERT_TRUE(fields >> reported) << label << " " << i;
            const double want = program->plain[i];
            EXPECT_NEAR(reported, want, program->tolerance[i]) << label << ", parameter " << i;
        }
    }
    const std::uint64_t lastTo = probe.Now();
    ASSERT_TRUE(ardour.waitForLine("SAVED", 30s)) << ardour.output() << readFile(root_ / "programs.log");
    EXPECT_EQ(ardour.wait(20s), 0) << ardour.output();

    // The last program played: its output is finite and not silent.
    double energy = 0.0;
    bool finite = true;
    for (int c = 0; c < 2; ++c)
        for (const float v : probe.Recorded(c, lastFrom, lastTo)) {
            finite = finite && std::isfinite(v);
            energy += static_cast<double>(v) * v;
        }
    EXPECT_TRUE(finite);
    EXPECT_GT(energy, 0.0) << "the plug-in plays on after the last program";

    // And it is what the plug-in saved: the last program's parameter block.
    const auto lastLabel = [&] {
        const std::string& out = ardour.output();
        const auto at = out.rfind("LOADING ");
        const auto end = out.find('\n', at);
        const std::string line = out.substr(at, end - at);
        return line.substr(line.find(' ', 8) + 1);
    }();
    const auto last = std::find_if(programs.begin(), programs.end(),
                                   [&](const ExpectedProgram& p) { return p.name == lastLabel; });
    ASSERT_NE(last, programs.end()) << lastLabel;
    const std::vector<std::uint8_t> saved = storedState("save after the programs");
    ASSERT_GE(saved.size(), last->params.size());
    for (std::size_t i = 0; i < 71; ++i) {
        double stored = 0.0, want = 0.0;
        std::memcpy(&stored, saved.data() + 12 + 8 * i, 8);
        std::memcpy(&want, last->params.data() + 12 + 8 * i, 8);
        EXPECT_NEAR(stored, want, last->tolerance[i]) << lastLabel << ", parameter " << i;
    }
}

} // namespace
