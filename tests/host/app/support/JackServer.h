#pragma once
// A private JACK server for one test: `jackd -t 10000 -n mirelume-test-<pid> -d dummy -r 48000 -p 256`,
// reached by everything in this process through JACK_DEFAULT_SERVER. A fresh server per test,
// because a long-lived one can start refusing clients after others were killed under it.
#include <string>
#include <sys/types.h>

namespace testing_support {

class JackServer {
public:
    JackServer();
    ~JackServer(); // stops the server by its process id
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    bool Running() const { return ready_; }
    // Whether the server's process still runs (it may have ended on its own).
    bool Alive() const;
    // Ends the server at once, as `kill -9` does: its clients are left to find out for themselves.
    // A server made afterwards in the same process takes the same name.
    void Kill();
    const std::string& Name() const { return name_; }

private:
    // Stops the server (a polite stop, then a kill after 3 s) and forgets it.
    void Stop();

    std::string name_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

} // namespace testing_support
