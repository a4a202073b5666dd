// The plug-in port over the real plug-in object (made through MakePlug as the application host
// makes it): each call reaches the object, and the fake plug-in the model's unit tests use answers
// every scenario here exactly as the real object does.
#include "PluginFixture.h"
#include "model/FakePluginPort.h"
#include "model/plugin_port/FlatPluginPort.h"
#include "qv_bridge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using MirelumeApp::FlatPluginPort;
using MirelumeApp::QvPluginPort;
using MirelumeTest::FakePluginPort;

// The port is one object for the whole process and takes the plug-in pointer on each call, so the
// tests always hand it the fixture's current p().
class FlatPluginPortTest : public host_test::PluginFixture {
protected:
    QvPluginPort& port = FlatPluginPort::shared();
};

// Values written through the port are read back partly through the port and partly through the
// flat qv_ functions. A port that merely remembered its own writes would fail the second kind of
// read.
TEST_F(FlatPluginPortTest, ShadowsAndSendsReachTheObject) {
    start();
    port.setExciterModeShadow(p(), 9);
    port.setExciterSlotAKindShadow(p(), 5);
    port.setExciterSlotBKindShadow(p(), 3);
    EXPECT_EQ(port.getExciterModeShadow(p()), 9);
    EXPECT_EQ(qv_get_exciter_slot_a_kind_shadow(p()), 5);
    EXPECT_EQ(qv_get_exciter_slot_b_kind_shadow(p()), 3);

    port.setToResonatorSend(p(), 0.25f);
    port.setToParticlesSend(p(), 0.75f);
    // The particles-to-resonator send has a floor: -2 is stored as 0, which the read below
    // expects.
    port.setParticlesResonatorSend(p(), -2.0f);
    EXPECT_EQ(port.getToResonatorSend(p()), 0.25f);
    EXPECT_EQ(port.getToParticlesSend(p()), 0.75f);
    EXPECT_EQ(port.getParticlesResonatorSend(p()), 0.0f);
    EXPECT_FALSE(port.isHostedFormat(p()));
}

TEST_F(FlatPluginPortTest, HostParametersAndTheirDirtyBits) {
    start();
    EXPECT_EQ(port.getParamValue(p(), 0), plug->GetParam(0)->Value());
    // hostEdit takes a normalized value, so 0.5 on a 0 to 200 range reads back through the port as
    // the plain value 100.
    hostEdit(15, 0.5); // reverb pre-delay, 0..200 ms
    EXPECT_EQ(port.getParamValue(p(), 15), 100.0);
    EXPECT_TRUE(port.isParamHostDirty(p(), 15));
    EXPECT_FALSE(port.isParamHostDirty(p(), 14));
    const std::string doc = R"({"bloom":0.5})";
    // Storing an editor document also clears the host-dirty bits: parameter 15 is dirty before
    // this call and no longer dirty after it.
    port.storeEditorState(p(), reinterpret_cast<const std::uint8_t*>(doc.data()),
                          static_cast<int>(doc.size()));
    EXPECT_FALSE(port.isParamHostDirty(p(), 15));
    EXPECT_EQ(port.editorStateSize(p()), static_cast<int>(doc.size()));
    // The buffer is larger than the 13-byte document, so the returned count must be the document's
    // length and not the capacity.
    std::vector<std::uint8_t> out(64);
    ASSERT_EQ(port.copyEditorState(p(), out.data(), 64), static_cast<int>(doc.size()));
    EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(doc.size())), doc);
}

TEST_F(FlatPluginPortTest, AutoShadowsAndDiagnostics) {
    start();
    int mode = -1;
    // Until a shadow has been set the call returns false. Null is accepted for each output the
    // caller does not want.
    EXPECT_FALSE(port.getAutoShadow(p(), &mode, nullptr, nullptr, nullptr));
    port.setAutoShadow(p(), 4, 0.5f, 0.25f, 0.125f);
    float lock = 0, probability = 0, depth = 0;
    ASSERT_TRUE(port.getAutoShadow(p(), &mode, &lock, &probability, &depth));
    EXPECT_EQ(mode, 4);
    EXPECT_EQ(depth, 0.125f);
    port.setAutoGate(p(), 0.6f);
    port.setAutoAccent(p(), 18);
    float gate = 0;
    int accent = 0;
    ASSERT_TRUE(port.getAutoGate(p(), &gate));
    ASSERT_TRUE(port.getAutoAccent(p(), &accent));
    EXPECT_EQ(gate, 0.6f);
    EXPECT_EQ(accent, 18);
    qv_set_preset_name_shadow(p(), "Glass Harp");
    EXPECT_STREQ(port.getPresetNameShadow(p()), "Glass Harp");

    blocks(3);
    std::uint64_t blocksSeen = 0;
    double rate = 0;
    port.perfBlockStats(p(), &blocksSeen, nullptr, &rate, nullptr);
    std::uint64_t cursor = 0;
    std::int32_t costs[8] = {};
    // The cursor starts at 0 and moves on by the number of costs handed out, so after a first
    // drain both are equal. This holds even when nothing was recorded and the drain returns 0.
    const int drained = port.perfDrainBlockCosts(p(), &cursor, costs, 8);
    EXPECT_EQ(cursor, static_cast<std::uint64_t>(drained));
    EXPECT_EQ(port.perfDiagEnabled(p()), qv_perf_diag_enabled(p()));
}

// One scenario, answered by a port for one plug-in pointer: a list of observed values.
using Scenario = std::function<std::vector<double>(QvPluginPort&, void*)>;

// Widens bytes to doubles so that buffer contents can join a scenario's list of answers.
std::vector<double> asBytes(const std::vector<std::uint8_t>& v) { return {v.begin(), v.end()}; }

// Each scenario sees only a port and a pointer, so the same lambda runs against the real object
// and the fake. Flags and sizes are turned into doubles to give one comparable list, and the table
// is built once, on first use.
const std::vector<std::pair<const char*, Scenario>>& scenarios() {
    static const std::vector<std::pair<const char*, Scenario>> all = {
        {"neutral values",
         [](QvPluginPort& port, void* p) -> std::vector<double> {
             float f = -1;
             int i = -1;
             // The outputs start at values other than zero, so an implementation that writes a
             // zero can be told from one that leaves the variable alone.
             std::uint64_t cursor = 7, blocks = 9;
             std::int32_t dst[2] = {};
             port.perfBlockStats(p, &blocks, nullptr, nullptr, nullptr);
             // A mismatch is reported by its position in this list. Index 1u << 31 does not fit a
             // signed 32-bit int, so it tests how a port treats a huge index. The block count is
             // compared only for a null plug-in; for a live one the constant 9 takes its place.
             return {double(port.isHostedFormat(p)),
                     double(port.getExciterModeShadow(p)),
                     port.getToResonatorSend(p),
                     port.getToParticlesSend(p),
                     port.getParticlesResonatorSend(p),
                     port.getParamValue(p, 71),
                     port.getParamValue(p, 1u << 31),
                     double(port.isParamHostDirty(p, 71)),
                     double(port.getAutoShadow(p, nullptr, nullptr, nullptr, nullptr)),
                     double(port.getAutoGate(p, &f)),
                     double(port.getAutoAccent(p, &i)),
                     f,
                     double(i),
                     double(std::string(port.getPresetNameShadow(p)).size()),
                     double(port.editorStateSize(p)),
                     double(port.perfDrainBlockCosts(p, &cursor, dst, 0)),
                     double(cursor),
                     double(p ? 9 : blocks)};
         }},
        {"every default",
         [](QvPluginPort& port, void* p) {
             std::vector<double> out;
             // One answer per host parameter, in index order, so the position in a failure message
             // is the parameter index itself.
             for (unsigned i = 0; i < MirelumeApp::kHostParamCount; ++i)
                 out.push_back(port.getParamValue(p, i));
             return out;
         }},
        {"particles send clamp",
         [](QvPluginPort& port, void* p) {
             std::vector<double> out;
             // The values lie inside, above and below 0 to 1, then come NaN and the upper end
             // itself. Ending on 1.0 shows that a port still takes a normal value after a NaN.
             for (float v : {0.5f, 1.5f, -0.25f, NAN, 1.0f}) {
                 port.setParticlesResonatorSend(p, v);
                 out.push_back(port.getParticlesResonatorSend(p));
             }
             return out;
         }},
        {"preset name shadow",
         [](QvPluginPort& port, void* p) {
             std::vector<double> out;
             // The cast gives the braced list a single element type; a bare nullptr among string
             // literals would not compile here. In UTF-8 the one-letter name takes two bytes, so
             // the size below counts bytes and not letters.
             for (const char* name : {"Night Bells", static_cast<const char*>(nullptr), "Ä", ""}) {
                 port.setPresetNameShadow(p, name);
                 const std::string back = port.getPresetNameShadow(p);
                 out.push_back(double(back.size()));
                 // A null name is compared as the empty string, and the answer is 1 when the
                 // stored text equals what was set.
                 out.push_back(double(back == (name ? name : "")));
             }
             return out;
         }},
        {"document sizes",
         [](QvPluginPort& port, void* p) {
             // One byte more than the limit. The same buffer serves again at the end with exactly
             // the limit as its size, so both sides of the boundary are compared.
             std::vector<std::uint8_t> big(MirelumeApp::kMaxEditorStateBytes + 1, '{');
             const std::vector<std::uint8_t> doc{'{', '}'};
             std::vector<double> out;
             port.storeEditorState(p, doc.data(), 2);
             out.push_back(port.editorStateSize(p));
             port.storeEditorState(p, big.data(), static_cast<int>(big.size()));
             out.push_back(port.editorStateSize(p));
             // Four zero bytes receive a copy with capacity 1 and then one with capacity -3. All
             // four are added to the answers, so a write beyond the given capacity shows up as a
             // difference.
             std::vector<std::uint8_t> copy(4, 0);
             out.push_back(port.copyEditorState(p, copy.data(), 1));
             out.push_back(port.copyEditorState(p, copy.data(), -3));
             const auto bytes = asBytes(copy);
             out.insert(out.end(), bytes.begin(), bytes.end());
             // A null pointer with a positive size: the document size afterwards tells whether
             // both ports treat it alike.
             port.storeEditorState(p, nullptr, 5);
             out.push_back(port.editorStateSize(p));
             port.storeEditorState(p, big.data(), MirelumeApp::kMaxEditorStateBytes);
             out.push_back(port.editorStateSize(p));
             return out;
         }},
    };
    return all;
}

TEST_F(FlatPluginPortTest, FakeAnswersEveryScenarioAsTheRealObject) {
    for (const auto& [name, run] : scenarios()) {
        // Each scenario runs once with a live plug-in and once with a null pointer, since callers
        // may get an answer in both cases and the fake has to match both.
        for (bool null : {false, true}) {
            // The effect edition starts at the parameter table's defaults, as the fake does (the
            // application starts at its own starting patch).
            start(iplug::EEdition::kHostedEffect);
            // A new fake for each round keeps values stored by one scenario out of the next.
            FakePluginPort fake;
            // Matches the hosted edition started above; otherwise the format answer in the neutral
            // values would differ.
            fake.setHostedFormat(true);
            fake.setParamValueQuietly(7, 0.0); // the effect edition starts without bloom
            const auto real = run(port, null ? nullptr : p());
            const auto faked = run(fake, null ? nullptr : fake.plugin());
            // This must stop the test on failure, because the loop below indexes both lists up to
            // the size of the first.
            ASSERT_EQ(real.size(), faked.size()) << name;
            for (std::size_t i = 0; i < real.size(); ++i) {
                // NaN never equals NaN, so a pair of them is accepted here before the equality
                // check would reject it.
                if (std::isnan(real[i]) && std::isnan(faked[i])) continue;
                EXPECT_EQ(real[i], faked[i]) << name << (null ? " (null plug-in)" : "") << ", value " << i;
            }
        }
    }
}

} // namespace

namespace {

// The bench's capture through the port: the reference count, the MIDI records in order across the
// port's chunked copy (more than one chunk in one drain), the input level and the null answers.
TEST_F(FlatPluginPortTest, TheBenchCaptureReachesTheObject) {
    start();
    EXPECT_EQ(port.drainMidiActivity(p(), nullptr, 4), 0);
    // Enabling is counted and not just switched: two calls leave two references on the object.
    port.setBenchTelemetryEnabled(p(), true);
    port.setBenchTelemetryEnabled(p(), true);
    EXPECT_EQ(plug->benchReferenceCount(), 2);
    // 150 control changes whose last byte counts 0 to 127 and then starts again at 0, so message
    // 149 carries 21. The value shows the order in which the records come out.
    for (int i = 0; i < 150; ++i)
        plug->ProcessMidiMsg(iplug::IMidiMsg(0, 0xB0, 7, static_cast<std::uint8_t>(i % 128)));
    block();
    std::vector<MirelumeApp::MidiActivityRecord> records(100);
    ASSERT_EQ(port.drainMidiActivity(p(), records.data(), 100), 100);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(records[static_cast<std::size_t>(i)].data2, i % 128) << i;
    // The second drain goes on where the first stopped: 150 less 100 leaves 50, and a third finds
    // nothing.
    ASSERT_EQ(port.drainMidiActivity(p(), records.data(), 100), 50);
    // Index 49 of the second drain is message 100 + 49 = 149. Entries from 50 on still hold the
    // first drain's records.
    EXPECT_EQ(records[49].data2, 149 % 128);
    EXPECT_EQ(records[49].status, 0xB0);
    EXPECT_EQ(port.drainMidiActivity(p(), records.data(), 100), 0);
    EXPECT_EQ(port.midiActivityDropped(p()), qv_midi_activity_dropped(p()));
    EXPECT_EQ(port.inputLevel(p()), qv_get_input_level(p()));
    // Three disables against two enables: the count stops at 0 and does not become negative.
    port.setBenchTelemetryEnabled(p(), false);
    port.setBenchTelemetryEnabled(p(), false);
    port.setBenchTelemetryEnabled(p(), false);
    EXPECT_EQ(plug->benchReferenceCount(), 0);

    EXPECT_EQ(port.drainMidiActivity(nullptr, records.data(), 4), 0);
    EXPECT_EQ(port.midiActivityDropped(nullptr), 0u);
    EXPECT_EQ(port.inputLevel(nullptr), 0.0f);
    // There is nothing to read back for a null plug-in; the call only has to return.
    port.setBenchTelemetryEnabled(nullptr, true);
}

} // namespace
