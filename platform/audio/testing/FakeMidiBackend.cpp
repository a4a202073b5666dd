/*
 * Stands in for MIDI inputs and outputs by reading and writing one shared FakeMidiSystem. The two
 * factories either fail on request or make a port object, which records opens, callbacks and sent
 * bytes in that system. Messages travel inward when the test calls Deliver, which uses the
 * callback an input stored there, and outward through sendMessage into the sent list. Because the
 * state sits in the system, a test can still read it after a port object is destroyed.
 */
#include "FakeMidiBackend.h"

namespace mirelume::audio::testing {
namespace {

// The two member pointers pick which port list and which open text of the system this port uses,
// so one template serves both directions.
template <typename Base> class FakePort : public Base {
public:
    FakePort(std::shared_ptr<FakeMidiSystem> system, std::vector<std::string> FakeMidiSystem::*ports,
             std::string FakeMidiSystem::*open)
        : system_(std::move(system)), ports_(ports), open_(open) {}
    ~FakePort() override {
        if (!abandoned_) closePort();
    }

    unsigned getPortCount() override { return unsigned((*system_.*ports_).size()); }
    std::string getPortName(unsigned index) override {
        return index < getPortCount() ? (*system_.*ports_)[index] : std::string();
    }
    bool openPort(unsigned index, const std::string& name) override {
        // A refused index leaves the earlier open text as it was; index 1 with the name In records
        // "port 1:In".
        if (index >= getPortCount()) return false;
        *system_.*open_ = "port " + std::to_string(index) + ":" + name;
        return true;
    }
    bool openVirtualPort(const std::string& name) override {
        *system_.*open_ = "virtual:" + name;
        return true;
    }
    void closePort() override { (*system_.*open_).clear(); }
    // The text doubles as the open flag, and the prefixes keep it non-empty even for an empty port
    // name.
    bool isPortOpen() const override { return !(*system_.*open_).empty(); }
    void abandon() override {
        // Makes the destructor skip closePort, so the open text stays behind as for a port that
        // was never closed.
        abandoned_ = true;
        ++system_->abandoned;
    }

protected:
    std::shared_ptr<FakeMidiSystem> system_;
    std::vector<std::string> FakeMidiSystem::*ports_;
    std::string FakeMidiSystem::*open_;
    bool abandoned_ = false;
};

class FakeInput final : public FakePort<MidiInput> {
public:
    explicit FakeInput(std::shared_ptr<FakeMidiSystem> s)
        : FakePort(std::move(s), &FakeMidiSystem::inputPorts, &FakeMidiSystem::inputOpen) {
        // Goes through system_ because s has already been moved from.
        ++system_->inputsAlive;
    }
    ~FakeInput() override {
        // Clears the callback in the system, so a Deliver after this object is gone does nothing
        // rather than use stale user data.
        cancelCallback();
        --system_->inputsAlive;
    }
    void setCallback(MidiInputCallback callback, void* userData) override {
        system_->callback = callback;
        system_->userData = userData;
    }
    void cancelCallback() override {
        system_->callback = nullptr;
        system_->userData = nullptr;
    }
    void ignoreTypes(bool sysex, bool timing, bool sense) override {
        system_->sysexIgnored = sysex;
        system_->timingIgnored = timing;
        system_->senseIgnored = sense;
    }
};

class FakeOutput final : public FakePort<MidiOutput> {
public:
    explicit FakeOutput(std::shared_ptr<FakeMidiSystem> s)
        : FakePort(std::move(s), &FakeMidiSystem::outputPorts, &FakeMidiSystem::outputOpen) {
        ++system_->outputsAlive;
    }
    ~FakeOutput() override { --system_->outputsAlive; }
    bool sendMessage(const uint8_t* bytes, size_t size) override {
        // Copies the bytes, so the caller may reuse its buffer at once.
        system_->sent.emplace_back(bytes, bytes + size);
        return true;
    }
};

} // namespace

std::unique_ptr<MidiInput> MakeFakeMidiInput(std::shared_ptr<FakeMidiSystem> system,
                                             const std::string& client, unsigned queueLimit,
                                             std::string* error) {
    // Checked before anything is recorded, which keeps inputClients at one name per object made.
    if (system->createFails) {
        if (error) *error = "fake MIDI input could not be created";
        return nullptr;
    }
    system->inputClients.push_back(client);
    system->inputQueueLimit = queueLimit;
    return std::make_unique<FakeInput>(std::move(system));
}

std::unique_ptr<MidiOutput> MakeFakeMidiOutput(std::shared_ptr<FakeMidiSystem> system,
                                               const std::string& client, std::string* error) {
    if (system->createFails) {
        if (error) *error = "fake MIDI output could not be created";
        return nullptr;
    }
    system->outputClients.push_back(client);
    return std::make_unique<FakeOutput>(std::move(system));
}

} // namespace mirelume::audio::testing
