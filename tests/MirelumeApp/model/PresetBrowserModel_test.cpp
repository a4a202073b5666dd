// The preset name model over a real engine and facade with the fake plug-in behind the port: the
// name taken from and mirrored into the plug-in's shadow, host restores, the debounced edited
// marker on the fake clock, loads and stepping through the factory bank, and the preset folder.
#include "FacadeFixture.h"

#include "model/QvPresetBrowserModel.h"
#include "model/QvPresetBrowserStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using MirelumeApp::QvPresetBrowserModel;
using MirelumeApp::QvPresetBrowserStore;
using OrvaneKit::OrvanePresetParams;

// A fresh folder of its own, removed afterwards.
struct TempFolder {
    TempFolder() {
        // mkdtemp replaces the X characters inside the buffer it is given, so the pattern has to
        // be a writable string and not a literal.
        std::string pattern = (fs::temp_directory_path() / "qv-presets-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

// One environment variable set (or unset) for the test's duration.
struct ScopedEnv {
    // The old value is copied into a string at once, because a later setenv or unsetenv may
    // invalidate the pointer that getenv returned.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // A variable that was unset before is unset again, and one that was set but empty comes back
    // as empty; the optional tells the two apart.
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    // Only the pointer is kept, so the name must outlive this object; the tests pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

// The path is captured by value, so the provider stays valid after the argument is gone. This
// provider never reports a failure.
QvPresetBrowserStore::DirectoryProvider folderAt(fs::path path) {
    return [path]() -> OrvaneKit::Expected<fs::path> { return path; };
}

// The temporary stream is closed at the end of the statement, so the file is complete when the
// function returns.
void touch(const fs::path& file) { std::ofstream(file) << "{}"; }

// A test calls open() before make(), since the model is built on the facade. It then reads the
// marker through isDirty and counts its assignments through dirtyDeliveries, usually after
// settle() so that deliveries from the creation are not counted.
class PresetModelTest : public MirelumeTest::FacadeTest {
protected:
    std::unique_ptr<QvPresetBrowserModel> make() {
        auto model =
            std::make_unique<QvPresetBrowserModel>(facade, QvPresetBrowserStore(folderAt(folder.path)));
        dirtyDeliveries = 0;
        // dropFirst skips the value delivered on subscribing, so the counter starts with the first
        // assignment made after creation.
        dirty = model->isDirty.subscribe([this](const bool&) { ++dirtyDeliveries; }, {.dropFirst = 1});
        return model;
    }
    // Lets the creation's own patch delivery settle, so each test starts from a quiet queue.
    void settle() {
        // One second is well past the quiet period of about 0.25 s, so a comparison still waiting
        // runs here. The counter is cleared last for that reason.
        turn();
        advance(1.0);
        dirtyDeliveries = 0;
    }
    // Only this one field changes, so setting it back to its former value makes the whole patch
    // equal to the baseline again.
    void knob(float value) {
        edit([value](OrvanePresetParams& p) { p.resonatorBrightness = value; });
    }
    // Gives the names in call order; the name is the argument at position 1 of the recorded call.
    std::vector<std::string> shadowWrites() const {
        std::vector<std::string> out;
        for (const auto& c : port.callsTo("qv_set_preset_name_shadow")) out.push_back(c.args.at(1));
        return out;
    }

    TempFolder folder;
    int dirtyDeliveries = 0;
    foundation::Subscription dirty;
};

TEST_F(PresetModelTest, CreationTakesTheShadowsNameCleanAndMirrorsIt) {
    struct Case {
        std::string shadow;
        std::optional<std::string> name;
    };
    // An empty shadow means no name: the model reports nullopt but still writes the empty string
    // back.
    for (const Case& c : {Case{"Night Bells", "Night Bells"}, Case{"", std::nullopt}}) {
        SCOPED_TRACE(c.shadow);
        open();
        port.setPresetName(c.shadow);
        // The recorded calls are cleared after the shadow is set up, so exactly one write, the
        // model's own, is expected below.
        port.clearCalls();
        auto model = make();
        EXPECT_EQ(model->currentName(), c.name);
        EXPECT_FALSE(model->isDirty.get());
        EXPECT_EQ(shadowWrites(), std::vector<std::string>{c.shadow});
        EXPECT_EQ(port.presetName(), c.shadow);
        settle();
        EXPECT_FALSE(model->isDirty.get());
        model.reset();
        facade.reset();
    }
}

TEST_F(PresetModelTest, ADetachedOrMissingPluginIsNeitherReadNorWritten) {
    for (bool detach : {true, false}) {
        SCOPED_TRACE(detach);
        // The flag picks the way the plug-in is missing: true opens with one and then detaches it,
        // false opens without one.
        open(/*withPlugin=*/detach);
        if (detach) facade->detachPlugin();
        port.setPresetName("Night Bells");
        port.clearCalls();
        auto model = make();
        EXPECT_EQ(model->currentName(), std::nullopt);
        model->setCurrentName("Glass Choir");
        model->syncAfterExternalApply("Warm Pad");
        // The name still changes inside the model, while the port sees no call and keeps "Night
        // Bells".
        EXPECT_EQ(model->currentName(), "Warm Pad");
        EXPECT_TRUE(port.callsTo("qv_get_preset_name_shadow").empty());
        EXPECT_TRUE(port.callsTo("qv_set_preset_name_shadow").empty());
        EXPECT_EQ(port.presetName(), "Night Bells");
        model.reset();
        facade.reset();
    }
}

TEST_F(PresetModelTest, AHostRestoreAfterCreationReplacesTheNameAndClearsTheMarker) {
    open();
    keepDocument(facade->patch().params.get());
    facade->hostRestoredPresetName.set("Held Before"); // the value held when the model subscribes
    port.setPresetName("Night Bells");
    auto model = make();
    // The name comes from the plug-in's shadow; the restored name the facade already held at
    // subscription must not replace it.
    EXPECT_EQ(model->currentName(), "Night Bells");
    settle();

    knob(0.91f);
    advance(0.3);
    ASSERT_TRUE(model->isDirty.get());

    port.setPresetName("Glass Choir");
    facade->reseedFromHostRestoredState();
    EXPECT_EQ(model->currentName(), "Glass Choir");
    EXPECT_FALSE(model->isDirty.get());
    // The restore moves the baseline to the new patch as well. Without that, the comparison that
    // runs in settle() would mark the restored sound as edited.
    EXPECT_EQ(model->dirtyTracker().baseline, facade->patch().params.get());
    settle();
    EXPECT_FALSE(model->isDirty.get());

    port.setPresetName("");
    port.clearCalls();
    facade->reseedFromHostRestoredState();
    // An empty restored name clears the model's name, and the one mirrored write is the empty
    // string.
    EXPECT_EQ(model->currentName(), std::nullopt);
    EXPECT_EQ(shadowWrites(), std::vector<std::string>{""});
}

TEST_F(PresetModelTest, AnEditMarksDirtyOnlyAfterAQuietPeriodAndMovingBackCleansIt) {
    open();
    auto model = make();
    settle();
    const float loaded = facade->patch().params.get().resonatorBrightness;

    knob(0.9f);
    // 0.249 s and then 0.002 s more bracket a quiet period of 0.25 s: nothing before it, exactly
    // one delivery after it.
    advance(0.249);
    EXPECT_FALSE(model->isDirty.get());
    EXPECT_EQ(dirtyDeliveries, 0);
    advance(0.002);
    EXPECT_TRUE(model->isDirty.get());
    EXPECT_TRUE(model->dirtyTracker().isDirty);
    EXPECT_EQ(dirtyDeliveries, 1);

    // A burst: each change restarts the wait, and the burst is compared once.
    dirtyDeliveries = 0;
    // Each step waits 0.2 s, less than the quiet period, so 0.8 s pass without a comparison and
    // the marker keeps its earlier true. The 0.06 s that follow bring the wait since the last
    // change to 0.26 s, and the one comparison sees only the final value.
    for (float v : {0.8f, 0.7f, 0.6f, loaded}) {
        knob(v);
        advance(0.2);
    }
    EXPECT_EQ(dirtyDeliveries, 0);
    EXPECT_TRUE(model->isDirty.get());
    advance(0.06);
    EXPECT_EQ(dirtyDeliveries, 1);
    EXPECT_FALSE(model->isDirty.get()); // back at exactly the loaded value

    // Every comparison assigns the marker, even when it does not change.
    knob(loaded);
    advance(0.3);
    // The count goes from 1 to 2 although the marker was already false, so subscribers must expect
    // repeated values.
    EXPECT_EQ(dirtyDeliveries, 2);
    EXPECT_FALSE(model->isDirty.get());
}

TEST_F(PresetModelTest, LoadsAndExternalAppliesAreCleanBaselines) {
    open();
    auto model = make();
    settle();
    knob(0.93f);

    // The comparison for the edit above is still pending when the load happens; the load must
    // leave the model clean both at once and after that wait has run out.
    model->loadFactoryPreset(3, "Third");
    EXPECT_EQ(model->currentName(), "Third");
    EXPECT_EQ(port.presetName(), "Third");
    EXPECT_FALSE(model->isDirty.get());
    EXPECT_EQ(model->dirtyTracker().baseline, facade->patch().params.get());
    settle(); // the load changed the patch; the comparison finds it equal to the baseline
    EXPECT_FALSE(model->isDirty.get());

    facade->setModSlotEnabled(0, true);
    facade->setModSlotEnabled(0, false); // slot 0 now remembers its kind
    knob(0.12f);                         // the browser applied a sound
    // Read after the two slot changes, so the increase of one checked below belongs to the sync
    // alone.
    const auto revision = facade->modRevision.get();
    model->syncAfterExternalApply("Warm Pad");
    EXPECT_EQ(model->currentName(), "Warm Pad");
    EXPECT_EQ(port.presetName(), "Warm Pad");
    EXPECT_FALSE(model->isDirty.get());
    EXPECT_EQ(facade->modRevision.get(), revision + 1);
    // Slot 0 had a remembered kind before the sync, so this loop shows that it was dropped and not
    // merely never set.
    for (const auto& kind : facade->rememberedModKind()) EXPECT_EQ(kind, std::nullopt);
    EXPECT_TRUE(facade->reseedScheduled());
    settle();
    EXPECT_FALSE(model->isDirty.get());
}

TEST_F(PresetModelTest, OnceTheFacadeIsGoneEveryOperationDoesNothing) {
    open();
    port.setPresetName("Night Bells");
    auto model = make();
    knob(0.4f); // a comparison is pending
    facade.reset();
    // Cleared after the facade is gone, so calls made while it was torn down do not count.
    port.clearCalls();
    model->loadFactoryPreset(2, "Second");
    model->syncAfterExternalApply("Other");
    model->stepFactoryPreset(1);
    // The time for the pending comparison passes with no facade to compare against, so the marker
    // stays false and the name stays the last one known.
    advance(1.0);
    EXPECT_EQ(model->currentName(), "Night Bells");
    EXPECT_FALSE(model->isDirty.get());
    EXPECT_TRUE(port.calls().empty());
}

TEST_F(PresetModelTest, SteppingWrapsAndStartsFromTheEndsForUnknownNames) {
    struct Case {
        std::vector<std::string> bank;
        std::optional<std::string> from;
        int delta;
        std::optional<int> target; // none: nothing is loaded
    };
    const std::vector<std::string> bank{"Alpha", "Beta", "Alpha", "Gamma"};
    // Positions count from 0. "Beta" is at 1, so +1 gives 2; "Gamma" at 3 wraps to 0, and the
    // first "Alpha" at 0 wraps back to 3. Without a known name, +1 starts at the first preset and
    // -1 at the last. An empty bank has no target.
    const Case cases[] = {
        {bank, "Beta", +1, 2},       {bank, "Gamma", +1, 0},          {bank, "Beta", -1, 0},
        {bank, "Alpha", -1, 3},      {bank, "Alpha", +1, 1}, // the first "Alpha" counts
        {bank, std::nullopt, -1, 3}, {bank, std::nullopt, +1, 0},     {bank, "Nowhere", -1, 3},
        {bank, "Nowhere", +1, 0},    {{}, "Alpha", +1, std::nullopt}, {{}, std::nullopt, -1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from.value_or("(none)") + " " + std::to_string(c.delta) + " in " +
                     std::to_string(c.bank.size()));
        open();
        port.setFactoryBank(c.bank);
        // No name is set up as an empty shadow, which the model reads as nullopt.
        port.setPresetName(c.from.value_or(""));
        auto model = make();
        settle();
        // The patch is made dirty first, so a step that loads must visibly clear the marker and
        // one that does nothing must leave it set.
        knob(0.97f);
        advance(0.3);
        const auto token = facade->loadToken.get();
        port.clearCalls();

        model->stepFactoryPreset(c.delta);
        if (c.target) {
            const std::string name = c.bank[static_cast<std::size_t>(*c.target)];
            EXPECT_EQ(model->currentName(), name);
            EXPECT_FALSE(model->isDirty.get());
            EXPECT_EQ(port.presetName(), name);
            EXPECT_EQ(model->dirtyTracker().baseline, facade->patch().params.get());
        } else {
            EXPECT_EQ(model->currentName(), c.from);
            EXPECT_TRUE(model->isDirty.get());
            EXPECT_TRUE(port.callsTo("qv_set_preset_name_shadow").empty());
            // Queued work gets its turn before the token is compared, so a load that was only
            // scheduled would show too.
            turn();
            EXPECT_EQ(facade->loadToken.get(), token);
        }
        // The model goes before the facade it was built on, and both before the next case opens a
        // new one.
        model.reset();
        facade.reset();
    }
}

TEST(FactoryStepTarget, WrapsWithoutOverflowForAnyDelta) {
    const auto names = [](int i) { return i == 1 ? "B" : "x"; };
    // "B" is at 1 of 5, so 1 + 7 = 8 gives 3, and 1 - 7 = -6 wraps to 4.
    EXPECT_EQ(MirelumeApp::factoryStepTarget(5, names, "B", 7), 3);
    EXPECT_EQ(MirelumeApp::factoryStepTarget(5, names, "B", -7), 4);
    // The delta is reduced before the start is added, because 1 + INT32_MAX would overflow an int.
    // INT32_MIN % 5 is -3 in C++, so adding 5 makes the sum positive: 1 - 3 + 5 = 3. INT32_MAX % 5
    // is 2, which also gives 3.
    EXPECT_EQ(MirelumeApp::factoryStepTarget(5, names, "B", INT32_MIN), (1 + (INT32_MIN % 5) + 5) % 5);
    EXPECT_EQ(MirelumeApp::factoryStepTarget(5, names, "B", INT32_MAX), (1 + INT32_MAX % 5) % 5);
    EXPECT_EQ(MirelumeApp::factoryStepTarget(0, names, "B", 1), std::nullopt);
}

TEST(PresetBrowserStore, ListsExactJsonEntriesInDisplayOrder) {
    TempFolder folder;
    for (const char* f : {"C.JSON", "notes.txt", "b.json", "A.json", "c.json", "a.b.json"})
        touch(folder.path / f);
    fs::create_directory(folder.path / "Folder.json");
    const QvPresetBrowserStore store(folderAt(folder.path));
    // The extension must match in case, so C.JSON is left out, and only the last extension is cut,
    // so a.b.json becomes "a.b". Entries are not checked for being files: the directory
    // Folder.json is listed.
    EXPECT_EQ(store.list(), (std::vector<std::string>{"A", "a.b", "b", "c", "Folder"}));

    TempFolder two;
    touch(two.path / "C.json");
    touch(two.path / "b.json");
    // Byte order would put "C" before "b"; the display order ignores case here.
    EXPECT_EQ(QvPresetBrowserStore(folderAt(two.path)).list(), (std::vector<std::string>{"b", "C"}));
}

TEST(PresetBrowserStore, FailuresListNothing) {
    TempFolder folder;
    touch(folder.path / "file");
    // A file where the folder should be, and a provider that fails.
    EXPECT_TRUE(QvPresetBrowserStore(folderAt(folder.path / "file")).list().empty());
    EXPECT_TRUE(QvPresetBrowserStore(folderAt(folder.path / "file" / "below")).list().empty());
    const QvPresetBrowserStore failing([]() -> OrvaneKit::Expected<fs::path> {
        return OrvaneKit::kitFailure(OrvaneKit::KitError::Layer::directoryProvider, "no folder");
    });
    EXPECT_TRUE(failing.list().empty());
    // The failure is hidden by list(), which just returns nothing, but can still be seen through
    // presetsDirectory().
    EXPECT_FALSE(failing.presetsDirectory());
}

TEST(PresetBrowserStore, TheDefaultFolderIsUnderTheDataHome) {
    TempFolder root;
    {
        // The block ends the override before the next one starts, so each part sees only its own
        // environment.
        const ScopedEnv data("XDG_DATA_HOME", (root.path / "deep" / "data").c_str());
        const auto folder = QvPresetBrowserStore::defaultDirectory();
        ASSERT_TRUE(folder);
        EXPECT_EQ(*folder, root.path / "deep" / "data" / "Mirelume" / "Presets");
        // Looking up the default folder creates the missing parents up to Mirelume but not Presets
        // itself.
        EXPECT_TRUE(fs::is_directory(root.path / "deep" / "data" / "Mirelume"));
        EXPECT_FALSE(fs::exists(*folder));
    }
    {
        // With XDG_DATA_HOME unset the path falls back to .local/share under HOME.
        const ScopedEnv data("XDG_DATA_HOME", nullptr);
        const ScopedEnv home("HOME", root.path.c_str());
        const auto folder = QvPresetBrowserStore::defaultDirectory();
        ASSERT_TRUE(folder);
        EXPECT_EQ(*folder, root.path / ".local" / "share" / "Mirelume" / "Presets");
    }
}

TEST_F(PresetModelTest, MakingTheModelCreatesTheMissingDefaultFolder) {
    TempFolder root;
    const ScopedEnv data("XDG_DATA_HOME", (root.path / "x" / "y").c_str());
    open();
    // The variable has to be set before the model is made, because the default store takes its
    // folder from the environment. Unlike the lookup alone, making the model also creates Presets.
    const QvPresetBrowserModel model(facade, QvPresetBrowserStore());
    EXPECT_TRUE(fs::is_directory(root.path / "x" / "y" / "Mirelume" / "Presets"));
    EXPECT_TRUE(model.userPresetNames.get().empty());

    touch(root.path / "x" / "y" / "Mirelume" / "Presets" / "Mine.json");
    // The file was added after the first model was made; a new model finds it when it reads the
    // folder at creation.
    const QvPresetBrowserModel again(facade, QvPresetBrowserStore());
    EXPECT_EQ(again.userPresetNames.get(), std::vector<std::string>{"Mine"});
}

} // namespace
