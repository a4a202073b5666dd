// The tuning model's engine calls, in order, against the recording fake: a composed push sends the
// auto-player's table, the layer's and the ladder; the driver's own push, while a tuning is in
// force, ends with the tuned auto-player table instead of its equal-tempered one.
#include "model/AutoPlayerDriver.h"
#include "model/TuningModel.h"

#include "FlatRecorder.h"

#include <OrvaneKit/OrvanePatch.h>

#include <foundation/MainQueue.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using MirelumeApp::AutoPlayerDriver;
using MirelumeApp::TuningModel;
namespace fs = std::filesystem;

// The table-setting calls of the log, by name.
std::vector<std::string> tableCalls() {
    std::vector<std::string> names;
    for (const auto& call : flat_recorder::calls()) {
        for (const char* name :
             {"orve_auto_set_freq_table", "orve_auto_set_note_table", "orve_layer_set_freq_table",
              "orve_layer_set_note_table", "orve_set_tuning_ladder", "orve_set_resonator_note"})
            if (call.name == name) names.push_back(call.name);
    }
    return names;
}

TEST(TuningModelRecorded, PushesGoOutInOrderAndReplaceTheEqualTemperedTable) {
    flat_recorder::reset();
    foundation::ManualDriver clock;
    const fs::path bank = fs::temp_directory_path() / ("tuning-recorded-" + std::to_string(::getpid()));
    fs::create_directories(bank);
    std::ofstream(bank / "manifest.txt") << "Equal|19-EDO|edo19.scl\n";
    std::ofstream(bank / "edo19.scl") << "! edo19.scl\n19 tones\n1\n2/1\n";

    auto prefs = foundation::PreferenceSuite::inMemory("tuning-recorded");
    auto engine = std::make_shared<OrvaneKit::OrvaneEngine>(OrvaneKit::OrvaneEngine::adopting,
                                                            flat_recorder::dummyHandle(), 48000.0, 512);
    AutoPlayerDriver::Setup setup;
    setup.engine = engine;
    setup.patch = std::make_shared<OrvaneKit::OrvanePatch>();
    setup.preferences = prefs;
    auto driver = AutoPlayerDriver::make(setup);
    TuningModel::Services services;
    services.preferences = prefs;
    services.scalesFolder = bank;
    auto model = TuningModel::make(engine, driver, {}, nullptr, services);

    flat_recorder::reset();
    model->selectBankScale(1);
    EXPECT_EQ(tableCalls(), (std::vector<std::string>{"orve_auto_set_freq_table", "orve_layer_set_freq_table",
                                                      "orve_set_tuning_ladder", "orve_set_resonator_note"}));

    flat_recorder::reset();
    driver->pushNoteTable();
    // The driver's layer table first, then the hook's three tuned tables and no equal-tempered one.
    EXPECT_EQ(tableCalls(),
              (std::vector<std::string>{"orve_layer_set_note_table", "orve_auto_set_freq_table",
                                        "orve_layer_set_freq_table", "orve_set_tuning_ladder"}));

    flat_recorder::reset();
    clock.advance(1.0);
    EXPECT_EQ(tableCalls(), (std::vector<std::string>{"orve_auto_set_freq_table", "orve_layer_set_freq_table",
                                                      "orve_set_tuning_ladder"}));

    flat_recorder::reset();
    model->selectBankScale(0);
    EXPECT_EQ(tableCalls(), (std::vector<std::string>{"orve_layer_set_note_table", "orve_auto_set_note_table",
                                                      "orve_set_resonator_note", "orve_set_tuning_ladder"}));
    const auto ladders = flat_recorder::callsTo("orve_set_tuning_ladder");
    ASSERT_EQ(ladders.size(), 1u);
    EXPECT_EQ(ladders[0].args.back(), "0");

    // Once the model is gone the driver's push is its own again.
    model.reset();
    flat_recorder::reset();
    driver->pushNoteTable();
    EXPECT_EQ(tableCalls(),
              (std::vector<std::string>{"orve_layer_set_note_table", "orve_auto_set_note_table"}));
    fs::remove_all(bank);
}

} // namespace
