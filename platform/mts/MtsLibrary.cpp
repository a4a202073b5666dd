/*
 * Loads a shared library, looks up four functions in it by name and forwards each call through the
 * pointers found. A Library leaves open() only with all four pointers set, so the forwarding
 * methods check the client but not the pointers. The destructor closes the handle, so calls must
 * have finished and clients be deregistered before the object goes.
 */
#include "MtsLibrary.h"

#include <dlfcn.h>

#include <cstdlib>
#include <new>

namespace mts {

namespace {

template <typename Fn> Fn resolve(void* handle, const char* name) noexcept {
    return reinterpret_cast<Fn>(dlsym(handle, name));
}

} // namespace

std::unique_ptr<Library> Library::open(const char* path) noexcept {
    if (!path || !*path) return nullptr;
    // RTLD_NOW makes an unresolved symbol fail here instead of at some later call; RTLD_LOCAL
    // keeps the library's symbols out of the lookups of libraries loaded afterwards.
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    std::unique_ptr<Library> library(new (std::nothrow) Library());
    if (!library) {
        dlclose(handle);
        return nullptr;
    }
    library->handle_ = handle; // closed by the destructor from here on
    library->register_ = resolve<decltype(&MTS_RegisterClient)>(handle, "MTS_RegisterClient");
    library->deregister_ = resolve<decltype(&MTS_DeregisterClient)>(handle, "MTS_DeregisterClient");
    library->hasMaster_ = resolve<decltype(&MTS_HasMaster)>(handle, "MTS_HasMaster");
    library->noteToFrequency_ = resolve<decltype(&MTS_NoteToFrequency)>(handle, "MTS_NoteToFrequency");
    // A library missing any call is not the one we expect; using half of it would be guesswork.
    if (!library->register_ || !library->deregister_ || !library->hasMaster_ || !library->noteToFrequency_)
        return nullptr;
    return library;
}

std::unique_ptr<Library> Library::openConfigured() noexcept {
    const char* configured = std::getenv(kPathVariable);
    // An empty variable counts as unset. A configured path that fails to load gives null; the
    // default name is not tried after it.
    return open(configured && *configured ? configured : kDefaultName);
}

Library::~Library() {
    if (handle_) dlclose(handle_);
}

MTSClient* Library::registerClient() const noexcept { return register_(); }

void Library::deregisterClient(MTSClient* client) const noexcept {
    if (client) deregister_(client);
}

bool Library::hasMaster(MTSClient* client) const noexcept { return client && hasMaster_(client); }

double Library::noteToFrequency(MTSClient* client, char note, char channel) const noexcept {
    return client ? noteToFrequency_(client, note, channel) : 0.0;
}

} // namespace mts
