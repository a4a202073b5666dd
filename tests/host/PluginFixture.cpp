/*
 * Sets up and tears down the plug-in object that the host tests drive. The constructor points the
 * XDG folders at a temporary directory before an object exists, because start() makes one that
 * reads its preferences from there. start() then attaches the recording sinks, resets and
 * activates the object, and tests feed it through block() and hostEdit(). The destructor drops the
 * object before it deletes the directory.
 */
#include "PluginFixture.h"

#include <unistd.h>

namespace host_test {

PluginFixture::PluginFixture()
    : inL(kMaxFrames, 0.0), inR(kMaxFrames, 0.0), outL(kMaxFrames, 0.0), outR(kMaxFrames, 0.0) {
    char pattern[] = "/tmp/mirelume-host-XXXXXX";
    const char* dir = mkdtemp(pattern);
    configDir = dir ? dir : "/tmp";
    setenv("XDG_CONFIG_HOME", configDir.c_str(), 1);
    // The editor's user preset folder too stays inside the test's own folder.
    setenv("XDG_DATA_HOME", (configDir / "data").c_str(), 1);
    ins[0] = inL.data();
    ins[1] = inR.data();
    outs[0] = outL.data();
    outs[1] = outR.data();
}

PluginFixture::~PluginFixture() {
    plug.reset();
    std::error_code ec;
    std::filesystem::remove_all(configDir, ec);
}

Mirelume& PluginFixture::start(iplug::EEdition edition) {
    iplug::InstanceInfo info;
    info.edition = edition;
    plug.reset(static_cast<Mirelume*>(iplug::MakePlug(info)));
    plug->SetHostParamSink(&host);
    plug->SetMidiOutputSink(&midiOut);
    plug->SetHost("standalone", 0x10401);
    plug->OnParamReset(iplug::EParamSource::kReset);
    plug->OnActivate(true);
    reset();
    // Startup makes reports of its own; dropping them lets a test count just those it causes.
    host.reports.clear();
    return *plug;
}

void PluginFixture::reset(double rate, int blockSize) {
    plug->SetBlockSize(blockSize);
    plug->SetSampleRate(rate);
    plug->OnReset();
}

void PluginFixture::block(int frames) { plug->AppProcess(ins, outs, frames); }

void PluginFixture::hostEdit(int index, double normalized) {
    plug->GetParam(index)->SetNormalized(normalized);
    plug->OnParamChange(index, iplug::EParamSource::kHost, 0);
}

void PluginFixture::setPreference(const char* suite, const char* key, nlohmann::json value) {
    const auto s = foundation::PreferenceSuite::open(suite);
    // A failed ASSERT leaves this helper, not the calling test.
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->set(key, std::move(value)));
}

} // namespace host_test
