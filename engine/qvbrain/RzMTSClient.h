#pragma once
// One registration with an MTS-ESP master's client library, held for as long as a tuning
// follows the master. Destroying it deregisters. Without the library it stays unconnected.
#include "MtsLibrary.h"

#include <memory>

namespace rz::tuning {

class RzMTSClient {
public:
    RzMTSClient() = default;
    ~RzMTSClient() { disconnect(); }
    RzMTSClient(const RzMTSClient&) = delete;
    RzMTSClient& operator=(const RzMTSClient&) = delete;

    // Registers unless already registered; true when a client is held afterwards.
    bool connect();
    void disconnect();
    bool connected() const { return client_ != nullptr; }

    bool hasMaster() const;
    // The master's raw answer for note & 127 on no particular channel; 0 when unconnected.
    double noteToFrequency(int note) const;

private:
    std::unique_ptr<mts::Library> library_; // declared first so it outlives the client
    MTSClient* client_ = nullptr;
};

} // namespace rz::tuning
