// The custom scale editor over the real standard preference suite in a temporary config folder,
// pressed through the window: chip names on any root, the root chip that cannot be pressed, the
// toggle that keeps two notes, CLEAR and the copy menu stored at once (the test reads the JSON
// file back), loading that cleans and falls back without writing, a slot change, a slot outside
// the four, and the chip grid's columns. Pictures on two roots, after CLEAR and after copying, at
// two widths.
#include "KitPictures.h"
#include "panels/PanelFixture.h"

#include "OrvaneKit/CustomScaleStore.h"
#include "kit/OrvaneChip.h"
#include "panels/tuning/CustomScaleEditor.h"

#include <foundation/PreferenceSuite.h>

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include <unistd.h>

namespace {

using namespace MirelumeTest;
using namespace MirelumeApp;
namespace Ev = MirelumeTest::KitEvents;
namespace Pic = MirelumeTest::KitPictures;
using Ints = std::vector<std::int64_t>;
using nlohmann::json;

// Drives a real CustomScaleEditor with synthetic mouse events and compares what the chips and
// labels show, what the model holds and what the JSON file on disk says. The fixture points
// XDG_CONFIG_HOME at a fresh folder before it opens the suite, then builds the store on that suite
// and hands it to the editor. Tests seed preferences before make(), because a new editor loads its
// slot at once. The saved counter records how often the editor reported a change, which is checked
// apart from the file.
class ScaleEditor : public PanelFixture {
protected:
    ScaleEditor() {
        std::string pattern = (std::filesystem::temp_directory_path() / "scale-editor-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        root = pattern;
        // The pointer from getenv need not survive the setenv below, so the old value is copied
        // first. The suite is opened after setenv because its folder follows from this variable.
        const char* old = std::getenv("XDG_CONFIG_HOME");
        if (old) previousConfig = old;
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        prefs = foundation::PreferenceSuite::open(foundation::PreferenceSuite::kStandardSuite);
        store = std::make_unique<OrvaneKit::CustomScaleStore>(prefs);
    }
    ~ScaleEditor() override {
        // The editor is a child of the base class's window but uses this class's store. Members go
        // before the base class does, so leaving the editor to the window would let it outlive its
        // store.
        delete editor;
        if (previousConfig)
            setenv("XDG_CONFIG_HOME", previousConfig->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        // With an error_code a failed removal does not throw; an exception leaving a destructor
        // would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    CustomScaleEditor* make(std::int64_t slot, std::int64_t rootPc = 0, int width = 300) {
        CustomScaleEditorInputs in;
        in.slot = slot;
        in.store = store.get();
        in.rootPitchClass = rootPc;
        in.onSaved = [this] { ++saved; };
        editor = new CustomScaleEditor(in, window.get());
        host(editor, QRect(10, 10, width, editor->heightForWidth(width)));
        return editor;
    }
    void setInputs(std::int64_t slot, std::int64_t rootPc) {
        // Starting from the current inputs carries the store pointer and the onSaved callback
        // over.
        CustomScaleEditorInputs in = editor->inputs();
        in.slot = slot;
        in.rootPitchClass = rootPc;
        editor->setInputs(in);
        turn();
    }
    void click(QWidget* w) {
        const QPointF at = Ev::centreInWindow(w);
        Ev::press(qwindow(), at);
        Ev::release(qwindow(), at);
        turn();
    }
    // What the file holds now (absent when it was never written).
    std::optional<json> file() const {
        std::ifstream in(prefs->file());
        if (!in) return std::nullopt;
        // With exceptions off, malformed text gives a discarded value instead of a throw, so it
        // stays distinct from nullopt, the missing file.
        return json::parse(in, nullptr, false);
    }
    std::vector<bool> lit() const {
        std::vector<bool> out;
        for (int i = 0; i < 12; ++i) out.push_back(editor->chip(i)->isOn());
        return out;
    }

    std::filesystem::path root;
    std::optional<std::string> previousConfig;
    std::shared_ptr<foundation::PreferenceSuite> prefs;
    std::unique_ptr<OrvaneKit::CustomScaleStore> store;
    CustomScaleEditor* editor = nullptr;
    int saved = 0;
};

TEST_F(ScaleEditor, ChipsReadTheNotesOfTheRoot) {
    ASSERT_NE(prefs, nullptr);
    EXPECT_EQ(prefs->file().parent_path().parent_path(), root / "config")
        << "the suite in the temporary folder";
    // Root 2 is D, and chip 11 lies eleven semitones higher: 2 + 11 = 13 wraps to 1, C sharp.
    // Nothing is stored, so the five notes are slot 0's defaults. Roots outside 0 to 11 wrap as
    // well: below, -1 becomes 11 (B) and 14 becomes 2 (D).
    make(0, 2);
    EXPECT_EQ(editor->chip(0)->text(), "D");
    EXPECT_EQ(editor->chip(11)->text(), "C\u266f");
    EXPECT_EQ(editor->header()->text(), "CUSTOM 1 \u00b7 D");
    EXPECT_EQ(editor->noteCount()->text(), "5 notes");
    setInputs(0, -1);
    EXPECT_EQ(editor->chip(0)->text(), "B");
    setInputs(0, 14);
    EXPECT_TRUE(editor->header()->text().endsWith("D"));
    EXPECT_EQ(saved, 0);
    EXPECT_FALSE(file().has_value()) << "showing writes nothing";
}

TEST_F(ScaleEditor, TheRootChipCannotBePressed) {
    make(0);
    EXPECT_FALSE(editor->chip(0)->isEnabled());
    const std::vector<bool> before = lit();
    click(editor->chip(0));
    EXPECT_EQ(lit(), before);
    EXPECT_EQ(saved, 0);
    EXPECT_FALSE(file().has_value());
}

TEST_F(ScaleEditor, ToggleKeepsTwoNotesAndStoresAtOnce) {
    // Slots count from 0 but keys from 1, so this fills scale.custom.1. Taking 4 out of {0, 4}
    // would leave the root alone, so that press is refused.
    store->save({0, 4}, 0);
    const std::optional<json> start = file();
    ASSERT_TRUE(start.has_value());
    make(0);
    click(editor->chip(4));
    EXPECT_EQ(editor->model().selection(), (Ints{0, 4}));
    EXPECT_EQ(file(), start) << "a refused removal writes nothing";
    EXPECT_EQ(saved, 0);

    // Adding 7 first gives {0, 4, 7}; now 4 may go and {0, 7} remains.
    click(editor->chip(7));
    EXPECT_EQ(saved, 1);
    click(editor->chip(4));
    EXPECT_EQ(saved, 2);
    EXPECT_EQ(editor->model().selection(), (Ints{0, 7}));
    EXPECT_EQ(file()->at("scale.custom.1"), json::array({0, 7}));
    EXPECT_EQ(editor->noteCount()->text(), "2 notes");
}

TEST_F(ScaleEditor, ClearAndTheCopyMenu) {
    make(2);
    click(editor->clearButton());
    // CLEAR leaves the root and the fifth, not an empty set, so the two-note minimum still holds.
    EXPECT_EQ(file()->at("scale.custom.3"), json::array({0, 7}));
    EXPECT_EQ(editor->noteCount()->text(), "2 notes");
    EXPECT_EQ(saved, 1);

    QStringList items;
    for (QAction* a : editor->copyMenu()->actions()) items << a->text();
    ASSERT_EQ(items.size(), 23);
    EXPECT_EQ(items.front(), "Pent\u2212");
    EXPECT_EQ(items.back(), "Phryg dom");
    for (const QString& item : items) EXPECT_FALSE(item.startsWith("CUSTOM")) << item.toStdString();

    click(editor->copyButton());
    EXPECT_TRUE(editor->copyMenu()->isVisible()) << "the button opens the menu";
    ASSERT_TRUE(Ev::chooseMenuItem(editor->copyMenu(), "Maj"));
    turn();
    EXPECT_EQ(editor->model().selection(), (Ints{0, 2, 4, 5, 7, 9, 11}));
    EXPECT_EQ(editor->noteCount()->text(), "7 notes");
    EXPECT_EQ(file()->at("scale.custom.3"), json::array({0, 2, 4, 5, 7, 9, 11}));
    ASSERT_TRUE(Ev::chooseMenuItem(editor->copyMenu(), "Chrom"));
    turn();
    EXPECT_EQ(lit(), std::vector<bool>(12, true));
    EXPECT_EQ(saved, 3);
}

TEST_F(ScaleEditor, LoadingCleansAndFallsBackWithoutWriting) {
    // 15 wraps to 3, the repeated 3s merge and the root is added though it was not stored, which
    // gives {0, 3}.
    prefs->set("scale.custom.1", json::array({3, 15, 3}));
    make(0);
    EXPECT_EQ(editor->model().selection(), (Ints{0, 3}));
    delete editor;
    // Nulled after the delete because the fixture's destructor deletes whatever the pointer still
    // holds.
    editor = nullptr;
    // One bad entry drops the whole list: ["x", 4] gives the defaults, not {0, 4}.
    for (const std::optional<json>& stored :
         std::vector<std::optional<json>>{std::nullopt, json::array(), json::array({"x", 4}), json(2.5)}) {
        if (stored)
            prefs->set("scale.custom.1", *stored);
        else
            prefs->remove("scale.custom.1");
        const std::optional<json> before = file();
        make(0);
        EXPECT_EQ(editor->model().selection(), (Ints{0, 2, 4, 7, 11}))
            << (stored ? stored->dump() : "absent");
        EXPECT_EQ(file(), before);
        delete editor;
        editor = nullptr;
    }
    prefs->set("scale.custom.3", json::array({0, 5, 9}));
    make(0);
    const std::optional<json> before = file();
    setInputs(2, 0);
    EXPECT_EQ(editor->model().selection(), (Ints{0, 5, 9}));
    EXPECT_EQ(editor->header()->text(), "CUSTOM 3 \u00b7 C");
    EXPECT_EQ(file(), before);
    EXPECT_EQ(saved, 0);
}

TEST_F(ScaleEditor, ASlotOutsideTheFourSavesNothingAndStillReports) {
    make(5);
    EXPECT_EQ(editor->header()->text(), "CUSTOM 6 \u00b7 C");
    click(editor->clearButton());
    // onSaved reports that the selection changed, not that anything was written, so it is no proof
    // of a stored scale.
    EXPECT_EQ(saved, 1);
    EXPECT_FALSE(file().has_value());
}

TEST_F(ScaleEditor, TheGridAt300PointsHasSixColumnsOf45) {
    make(0, 0, 300);
    // Six columns of 45 and five gaps of 6 make 270 + 30 = 300, which puts the left edges 51
    // apart.
    EXPECT_EQ(editor->grid()->width(), 300);
    EXPECT_EQ(editor->grid()->columns(), 6);
    std::set<int> lefts, tops;
    for (int i = 0; i < 12; ++i) {
        const QRect g = editor->chip(i)->geometry();
        EXPECT_EQ(g.width(), 45) << i;
        lefts.insert(g.left());
        tops.insert(g.top());
    }
    EXPECT_EQ(lefts, (std::set<int>{0, 51, 102, 153, 204, 255}));
    EXPECT_EQ(tops.size(), 2u);
    // QRect::bottom() is top + height - 1, so one more is taken off to get the true gap between
    // the rows.
    EXPECT_EQ(editor->chip(6)->geometry().top() - editor->chip(0)->geometry().bottom() - 1, 6);
}

TEST_F(ScaleEditor, Pictures) {
    struct Shot {
        const char* name;
        std::int64_t root;
        int width;
        int action; // 0 none, 1 CLEAR, 2 copy "Maj"
    };
    for (const Shot& s : std::vector<Shot>{{"_slot1_C_300", 0, 300, 0},
                                           {"_slot1_D_300", 2, 300, 0},
                                           {"_slot1_C_clear_300", 0, 300, 1},
                                           {"_slot1_D_maj_300", 2, 300, 2},
                                           {"_slot1_D_maj_200", 2, 200, 2},
                                           {"_slot1_C_480", 0, 480, 0}}) {
        // CLEAR and copying store their result under this key, so without the removal a later shot
        // would start from an earlier shot's notes.
        prefs->remove("scale.custom.1");
        make(0, s.root, s.width);
        if (s.action == 1) click(editor->clearButton());
        if (s.action == 2) {
            ASSERT_TRUE(Ev::chooseMenuItem(editor->copyMenu(), "Maj"));
        }
        editor->resize(s.width, editor->heightForWidth(s.width));
        turn();
        Pic::save(Pic::widget(editor, 16, 2), QString::fromUtf8(s.name));
        delete editor;
        editor = nullptr;
    }
}

} // namespace
