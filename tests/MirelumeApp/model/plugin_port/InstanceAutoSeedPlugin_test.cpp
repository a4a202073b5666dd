// The auto-player seed read from the real plug-in object (made through MakePlug as the application
// host makes it, or in the hosted edition): its shadows written through the flat functions, its
// parameters through the framework's parameter calls, and the seed read over the flat port.
#include "PluginFixture.h"
#include "model/QvAutoSeed.h"
#include "model/QvInstanceAutoSeed.h"
#include "model/plugin_port/FlatPluginPort.h"
#include "qv_bridge.h"

#include <gtest/gtest.h>

namespace {

using MirelumeApp::FlatPluginPort;
using MirelumeApp::instanceAutoSeed;
using MirelumeApp::QvAutoSeed;
using OrvaneKit::ArpPattern;
using OrvaneKit::AutoDivision;
using OrvaneKit::AutoMode;

class InstanceAutoSeedPlugin : public host_test::PluginFixture {
protected:
    InstanceAutoSeedPlugin() {
        // The editor suite of this test's own config folder, holding a seed the instance must win over.
        suite = foundation::PreferenceSuite::open(foundation::PreferenceSuite::kEditorSuite);
        EXPECT_TRUE(suite);
        if (suite) {
            suite->set(QvAutoSeed::modeKey, "drift");
            suite->set(QvAutoSeed::rateKey, 2.0);
            suite->set(QvAutoSeed::moveDepthKey, 0.4);
        }
    }
    // A plain value through the framework's own parameter call, as host automation sets it.
    void setPlain(int index, double plain) {
        plug->GetParam(index)->Set(plain);
        plug->OnParamChange(index, iplug::EParamSource::kHost, 0);
    }

    std::shared_ptr<foundation::PreferenceSuite> suite;
};

TEST_F(InstanceAutoSeedPlugin, TheApplicationWithoutAShadowSeedsFromTheSuite) {
    start(iplug::EEdition::kApplication);
    ASSERT_TRUE(suite);
    const auto seed = instanceAutoSeed(&FlatPluginPort::shared(), p(), *suite);
    EXPECT_TRUE(seed.fromSuite);
    EXPECT_EQ(seed.config.mode, AutoMode::drift());
    EXPECT_FALSE(seed.config.sync);
    EXPECT_EQ(seed.config.stepSeconds, 2.0);
    EXPECT_EQ(seed.movementDepth, 0.4f);
}

TEST_F(InstanceAutoSeedPlugin, TheApplicationWithAShadowSeedsFromItsInstance) {
    start(iplug::EEdition::kApplication);
    ASSERT_TRUE(suite);
    qv_set_auto_shadow(p(), 8, 0.2f, 0.5f, 0.75f);
    qv_set_auto_gate(p(), 0.3f);
    qv_set_auto_accent(p(), 40);
    setPlain(18, 0.0);  // sync off
    setPlain(20, 1.5);  // seconds
    setPlain(57, 6.0);  // twelve steps
    setPlain(58, 0.25); // lock
    setPlain(61, 0.5);  // density
    const auto seed = instanceAutoSeed(&FlatPluginPort::shared(), p(), *suite);
    EXPECT_FALSE(seed.fromSuite);
    EXPECT_EQ(seed.config.mode, AutoMode::arp(ArpPattern::pedal));
    EXPECT_EQ(seed.config.probability, 0.5f);
    EXPECT_EQ(seed.movementDepth, 0.75f);
    EXPECT_FLOAT_EQ(static_cast<float>(seed.config.gateFraction), 0.3f);
    EXPECT_EQ(seed.config.velocityJitter, 40);
    EXPECT_FALSE(seed.config.sync);
    EXPECT_EQ(seed.config.stepSeconds, 1.5);
    EXPECT_EQ(seed.config.steps, 12);
    EXPECT_EQ(seed.config.lock, 0.25f);
    EXPECT_EQ(seed.config.restProb, 0.5f);
}

TEST_F(InstanceAutoSeedPlugin, AHostedPlugInWithoutAShadowSeedsFromItsParameters) {
    start(iplug::EEdition::kHostedEffect);
    ASSERT_TRUE(suite);
    ASSERT_TRUE(qv_is_hosted_format(p()));
    const auto defaults = instanceAutoSeed(&FlatPluginPort::shared(), p(), *suite);
    EXPECT_FALSE(defaults.fromSuite);
    EXPECT_EQ(defaults.config.mode, AutoMode::turing());
    EXPECT_EQ(defaults.config.probability, 1.0f);
    EXPECT_EQ(defaults.movementDepth, 0.25f);
    EXPECT_TRUE(defaults.config.sync);
    EXPECT_EQ(defaults.config.division, AutoDivision::quarter);
    EXPECT_EQ(defaults.config.steps, 8);

    hostEdit(19, 10.0 / 15.0); // eighth
    setPlain(59, 0.5);         // gate lock
    const auto seed = instanceAutoSeed(&FlatPluginPort::shared(), p(), *suite);
    EXPECT_EQ(seed.config.division, AutoDivision::eighth);
    EXPECT_EQ(seed.config.gateLock, 0.5f);
}

} // namespace
