#pragma once
// The MTS-ESP client library, loaded at run time when it is installed. Without it there is no
// library object and callers answer from their own tuning.
//
// The library comes only from its fixed name or from a path the user set in the environment
// variable MIRELUME_MTS_LIBRARY; no other outside input ever chooses what gets loaded.
#include "MtsApi.h"

#include <memory>

namespace mts {

class Library {
public:
    static constexpr const char* kDefaultName = "libMTS.so";
    static constexpr const char* kPathVariable = "MIRELUME_MTS_LIBRARY";

    // The library at an explicit path; null when it cannot be loaded or lacks one of the four calls.
    static std::unique_ptr<Library> open(const char* path) noexcept;
    // The library the user configured through kPathVariable, else the one under kDefaultName.
    static std::unique_ptr<Library> openConfigured() noexcept;

    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Null when the library hands out no client.
    MTSClient* registerClient() const noexcept;
    // A null client is ignored by all three.
    void deregisterClient(MTSClient* client) const noexcept;
    bool hasMaster(MTSClient* client) const noexcept;
    // The master's raw answer (unchecked); 0 for a null client.
    double noteToFrequency(MTSClient* client, char note, char channel) const noexcept;

private:
    Library() = default;

    void* handle_ = nullptr;
    decltype(&MTS_RegisterClient) register_ = nullptr;
    decltype(&MTS_DeregisterClient) deregister_ = nullptr;
    decltype(&MTS_HasMaster) hasMaster_ = nullptr;
    decltype(&MTS_NoteToFrequency) noteToFrequency_ = nullptr;
};

} // namespace mts
