// The engine read-back and performance lines of the developer switches.
#include <gtest/gtest.h>

#include "model/QvEngineReadback.h"

#include "orvane.h"

#include <string>

using namespace MirelumeApp;

TEST(QvEngineReadback, ElevenPiecesInOrder) {
    // Parity is left unset and prints as false. The others get values of their own, so that a pair
    // of swapped fields would show in the line.
    QvEngineReadback r;
    r.handle = 0xAB12;
    r.polyphony = 4;
    r.bloom = 0.81f;
    r.textureMode = 2;
    r.freeze = true;
    r.delayMix = 0.62f;
    r.delayFeedback = 0.72f;
    r.delayTime = 0.3f;
    r.delaySync = true;
    r.delayPingPong = true;
    r.delayTone = 0.8f;
    r.bufferLengthSeconds = 3.5f;
    r.headPosition1 = 0.25f;
    r.headActive = {true, false, true};
    r.activeVoices = 3;
    // The handle is padded to sixteen hexadecimal digits and the floats to three decimals. Pieces
    // are separated by two spaces, while the values inside the brackets are separated by one.
    EXPECT_EQ(r.line(),
              "handle=0x000000000000ab12  poly=4  parity=false  bloom=0.810  texMode=2  freeze=true  "
              "delay[mix=0.620 fb=0.720 time=0.300 sync=true pp=true tone=0.800]  bufLen=3.500  "
              "headPos1=0.250  headActive=[true,false,true]  voices=3");
}

TEST(QvEngineReadback, ReadsTheEngineThroughTheFlatInterface) {
    OrvaneEngine* engine = orve_create(512, 48000);
    orve_set_bloom(engine, 0.33f);
    orve_set_delay_mix(engine, 0.5f);
    const QvEngineReadback r = QvEngineReadback::read(engine);
    // The handle is the address of the engine as a number, which lets a reader of the log tell
    // engines apart.
    EXPECT_EQ(r.handle, reinterpret_cast<std::uintptr_t>(engine));
    EXPECT_NEAR(r.bloom, 0.33f, 1e-6f);
    EXPECT_NEAR(r.delayMix, 0.5f, 1e-6f);
    const std::string line = r.line();
    // The spaces on both sides make this match a whole piece and not the beginning of a longer
    // number.
    EXPECT_NE(line.find("  bloom=0.330  "), std::string::npos) << line;
    // The text needs 9 characters for the label, 16 digits, 2 spaces and the closing zero, 28 in
    // all.
    char handle[32];
    std::snprintf(handle, sizeof handle, "handle=0x%016llx  ",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(engine)));
    EXPECT_EQ(line.rfind(handle, 0), 0u) << line;
    // The line was built before this call, so nothing after it touches the engine.
    orve_destroy(engine);

    EXPECT_EQ(QvEngineReadback::read(nullptr).line().rfind("handle=0x0000000000000000  poly=1  ", 0), 0u)
        << "a null handle reads the flat defaults";
}

TEST(QvPerfSample, Line) {
    // Freeze is not set and must print as false; the engine below covers true.
    QvPerfSample s;
    s.activeVoices = 2;
    s.headPositions = {0.1f, 0.25f, 0.5f};
    s.writeHead = 0.125f;
    s.bufferLengthSeconds = 8.0f;
    EXPECT_EQ(s.line(),
              "PERF voices=2 headPos=[0.100,0.250,0.500] writeHead=0.125 freeze=false bufLen=8.000");
    OrvaneEngine* engine = orve_create(512, 48000);
    orve_set_cloud_freeze(engine, true);
    // The sample is read while the engine still exists, so the destroy call has to stay after it.
    EXPECT_NE(QvPerfSample::read(engine).line().find(" freeze=true "), std::string::npos);
    orve_destroy(engine);
}
