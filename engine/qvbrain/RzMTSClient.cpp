/*
 * Pairs a library with one registered client; client_ being set implies library_ is too, which the
 * queries rely on.
 */
#include "RzMTSClient.h"

namespace rz::tuning {

bool RzMTSClient::connect() {
    if (client_) return true;
    std::unique_ptr<mts::Library> library = mts::Library::openConfigured();
    if (!library) return false;
    client_ = library->registerClient();
    // If registration fails, the local pointer drops the library and a later call starts afresh.
    if (client_) library_ = std::move(library);
    return client_ != nullptr;
}

void RzMTSClient::disconnect() {
    if (!client_) return;
    // Must precede the reset, which destroys the library object.
    library_->deregisterClient(client_);
    client_ = nullptr;
    library_.reset();
}

bool RzMTSClient::hasMaster() const { return client_ && library_->hasMaster(client_); }

double RzMTSClient::noteToFrequency(int note) const {
    if (!client_) return 0.0;
    // Out-of-range notes wrap: 128 asks for 0, -1 for 127.
    return library_->noteToFrequency(client_, static_cast<char>(note & 127), static_cast<char>(-1));
}

} // namespace rz::tuning
