#pragma once
// A MIDI service for tests: counts what the input asks of it and delivers packets and source
// changes from a thread of the test, as a system MIDI thread would.
#include "midiservice/MidiInputService.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

class FakeMidiBackend final : public midiservice::MidiInputService {
public:
    struct Counts {
        std::atomic<int> opens{0};
        std::atomic<int> connects{0};
        std::atomic<int> closes{0};
        std::string client;
        std::string port;
    };

    explicit FakeMidiBackend(Counts& counts) : counts_(counts) {}

    bool open(std::string_view client, std::string_view port, Receiver& receiver) override {
        ++counts_.opens;
        counts_.client = client;
        counts_.port = port;
        receiver_ = &receiver;
        return true;
    }
    void connectAllSources() override { ++counts_.connects; }
    void close() override {
        ++counts_.closes;
        receiver_ = nullptr;
    }

    // Each packet in turn, on a thread of its own, as the service would.
    void deliver(const std::vector<std::vector<std::uint8_t>>& packets) {
        std::thread midi([&] {
            for (const auto& p : packets) {
                if (receiver_ != nullptr) {
                    receiver_->receivePacket(p);
                }
            }
        });
        midi.join();
    }
    void announceSourceChange() {
        std::thread notifier([&] {
            if (receiver_ != nullptr) {
                receiver_->sourcesChanged();
            }
        });
        notifier.join();
    }

private:
    Counts& counts_;
    Receiver* receiver_ = nullptr;
};
