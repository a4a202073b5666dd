/*
 * Keeps its own handle to the library and calls its control functions by name. Loading the same
 * path again yields the same loaded library, so a state set here is what the code under test
 * meets, and the constructor resets it for each test. Both that state and the environment belong
 * to the whole process, so objects of this class should not overlap.
 */
#pragma once
// Test side of the stand-in MTS-ESP library: points the loader at it through the environment
// for the lifetime of the object, keeps it loaded and drives its controls.
#include "MtsLibrary.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#ifndef MIRELUME_FAKE_MTS_PATH
#error "MIRELUME_FAKE_MTS_PATH must name the stand-in MTS-ESP library"
#endif

class FakeMtsControl {
public:
    static constexpr const char* kPath = MIRELUME_FAKE_MTS_PATH;

    FakeMtsControl() {
        if (const char* old = std::getenv(mts::Library::kPathVariable)) {
            // Copied, because the setenv below may invalidate the pointer getenv returned.
            previous_ = old;
            // Tells a variable that was set but empty from one that was not set, which the
            // destructor has to remove again.
            hadPrevious_ = true;
        }
        setenv(mts::Library::kPathVariable, kPath, 1);
        handle_ = dlopen(kPath, RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(handle_, nullptr) << dlerror();
        call<void (*)()>("fake_mts_reset")();
    }
    ~FakeMtsControl() {
        if (hadPrevious_)
            setenv(mts::Library::kPathVariable, previous_.c_str(), 1);
        else
            unsetenv(mts::Library::kPathVariable);
        if (handle_) dlclose(handle_);
    }
    // A copy would restore the variable and close the handle twice.
    FakeMtsControl(const FakeMtsControl&) = delete;
    FakeMtsControl& operator=(const FakeMtsControl&) = delete;

    void setMaster(bool present, double frequency = 0.0) {
        call<void (*)(bool, double)>("fake_mts_set_master")(present, frequency);
    }
    void refuseClients(bool refuse) { call<void (*)(bool)>("fake_mts_refuse_clients")(refuse); }
    int liveClients() { return call<int (*)()>("fake_mts_live_clients")(); }
    int lastNote() { return call<int (*)()>("fake_mts_last_note")(); }
    int lastChannel() { return call<int (*)()>("fake_mts_last_channel")(); }

private:
    template <typename Fn> Fn call(const char* name) {
        void* symbol = handle_ ? dlsym(handle_, name) : nullptr;
        if (!symbol) {
            ADD_FAILURE() << "stand-in MTS-ESP library lacks " << name;
            // There is no usable function pointer to return, and the callers call the result at
            // once.
            std::abort();
        }
        return reinterpret_cast<Fn>(symbol);
    }

    void* handle_ = nullptr;
    std::string previous_;
    bool hadPrevious_ = false;
};
