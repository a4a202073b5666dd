// The MIDI settings view over the real object's engine: the table follows the live controller map,
// every button rewrites the stored map and counts the change, the reset asks first, the channel
// line takes its three forms.
#include "shell/LearnFixture.h"

#include "kit/KitEvents.h"
#include "kit/KitPictures.h"
#include "model/MidiSettingsModel.h"
#include "model/QvEditorPrefs.h"
#include "shell/MidiSettingsView.h"
#include "shell/SettingsWidgets.h"

#include <OrvaneKit/OrvaneMidiCc.h>

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using MirelumeApp::MidiSettingsModel;
using MirelumeApp::MidiSettingsRow;
using MirelumeApp::MidiSettingsView;
using OrvaneKit::OrvaneMidiCcMap;
using OrvaneKit::OrvaneMidiCcSlot;
using OrvaneKit::OrvaneParamAddress;
namespace Ev = MirelumeTest::KitEvents;
namespace Pic = MirelumeTest::KitPictures;

// Runs on the application edition only. Tests click the view's real buttons, then compare three
// things that have to agree: the view's rows, the stored override text and the session's revision
// count.
class MidiSettings : public MirelumeTest::LearnFixture {
protected:
    void SetUp() override { open(iplug::EEdition::kApplication); }

    // Builds a view inside a scroll area and shows it. A second call replaces the first view, so
    // pointers to the earlier view and its children must not be used afterwards.
    MidiSettingsView* makeView(MidiSettingsView::Inputs inputs = {}) {
        inputs.session = &session();
        // Deleting the scroll area also deletes the view it owns. On the first call the pointer is
        // null and this does nothing.
        delete scroll;
        scroll = new QScrollArea(window());
        scroll->setWidgetResizable(true);
        scroll->setGeometry(0, 0, 520, 700);
        auto* view = new MidiSettingsView(std::move(inputs));
        scroll->setWidget(view);
        window()->resize(520, 700);
        showWindow();
        return view;
    }
    // A failed ASSERT leaves only this helper, not the test that called it.
    void click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        // A button scrolled out of sight can't be hit by a press at its centre. The position is
        // taken after turn(), once the scrolling has settled.
        scroll->ensureWidgetVisible(w);
        turn();
        const QPointF at = Ev::centreInWindow(w);
        Ev::press(Ev::windowOf(w), at);
        Ev::release(Ev::windowOf(w), at);
        turn();
    }
    // Returns a pointer into the view's own row list, or null if the controller has no row. Look
    // the row up again after any change to the map; tests that compare across a change copy the
    // row first.
    const MidiSettingsRow* row(MidiSettingsView* view, std::int64_t cc) {
        for (const auto& r : view->rows())
            if (r.cc == cc) return &r;
        return nullptr;
    }
    std::string stored() {
        return MirelumeApp::QvEditorPrefs::midiCcOverrides(*editorSuite()).value_or("<none>");
    }
    // A controller number the default map does not assign.
    static std::int64_t freeController() {
        // Scans the 128 MIDI controller numbers from 0 and takes the first without a default; -1
        // means that all are assigned.
        for (std::int64_t cc = 0; cc < 128; ++cc)
            if (!MidiSettingsModel::hasDefault(cc)) return cc;
        return -1;
    }
    // Binds directly in the engine with the code and range that learnRow() gives for the address,
    // without arming or polling. The session does not see that call, so mapChanged() has to follow
    // it.
    void learn(std::int64_t cc, OrvaneParamAddress address) {
        const auto [code, min, max] = OrvaneMidiCcMap::learnRow(address);
        orve_midi_cc_learn(engine(), static_cast<int>(cc), static_cast<int>(OrvaneKit::rawValue(address)),
                           code, min, max);
        session().mapChanged();
        turn();
    }
    // The default rows in controller order, as the table lists them.
    static std::vector<OrvaneKit::OrvaneMidiCcEntry> defaultRows() {
        auto entries = OrvaneMidiCcMap::entries();
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.cc < b.cc; });
        return entries;
    }

    QScrollArea* scroll = nullptr;
};

TEST_F(MidiSettings, TheDefaultMapIsOneStandardRowPerDefaultEntry) {
    auto* view = makeView();
    const auto entries = defaultRows();
    // Has to stop the test on a mismatch, since the loop uses one index for both lists.
    ASSERT_EQ(view->rows().size(), entries.size());
    // Proves that the toggle branch ran at least once; without it the check on the off / on text
    // could pass without being reached.
    bool sawToggle = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const MidiSettingsRow& r = view->rows()[i];
        EXPECT_EQ(r.cc, entries[i].cc);
        EXPECT_EQ(r.kind, OrvaneMidiCcSlot::Kind::standard);
        EXPECT_EQ(r.ccText, "CC " + std::to_string(entries[i].cc));
        EXPECT_EQ(r.detail, entries[i].rangeLabel());
        EXPECT_EQ(r.button, "Clear");
        ASSERT_NE(view->rowButton(r.cc), nullptr);
        EXPECT_EQ(view->rowButton(r.cc)->text().toStdString(), "Clear");
        if (entries[i].curve == OrvaneKit::OrvaneMidiCcEntry::Curve::toggle) {
            sawToggle = true;
            EXPECT_EQ(r.detail, "off / on (\u2265 64)");
        }
    }
    EXPECT_TRUE(sawToggle);
    EXPECT_EQ(view->channelPicker(), nullptr);
    EXPECT_EQ(view->findChild<QLabel*>("qv-midi-channel-note"), nullptr);
    // Without binding and note the column starts with the learn line.
    EXPECT_LE(view->learnButton()->y(), 1);
    Pic::save(Pic::widget(view), "_default_map");
}

TEST_F(MidiSettings, ClearThenRestoreGivesBackTheDefaultRow) {
    auto* view = makeView();
    const std::int64_t cc = OrvaneMidiCcMap::entries().front().cc;
    // A copy, because the clicks below change the row list.
    const MidiSettingsRow before = *row(view, cc);
    click(view->rowButton(cc));
    const MidiSettingsRow* cleared = row(view, cc);
    ASSERT_NE(cleared, nullptr);
    EXPECT_EQ(cleared->kind, OrvaneMidiCcSlot::Kind::cleared);
    EXPECT_EQ(cleared->name, "Not mapped");
    EXPECT_EQ(cleared->detail, "cleared");
    EXPECT_EQ(cleared->button, "Restore");
    // A cleared default is stored as its number and "=X;", so controller 7 would give "7=X;".
    // Restoring removes the entry and leaves an empty string, and each click counts as one
    // revision.
    EXPECT_EQ(stored(), std::to_string(cc) + "=X;");
    EXPECT_EQ(session().revision.get(), 1);
    click(view->rowButton(cc));
    EXPECT_EQ(*row(view, cc), before);
    EXPECT_EQ(stored(), "");
    EXPECT_EQ(session().revision.get(), 2);
}

TEST_F(MidiSettings, ALearnedRowsButtonRemovesTheLearnedBinding) {
    auto* view = makeView();
    const std::int64_t withDefault = OrvaneMidiCcMap::entries().back().cc;
    const std::int64_t without = freeController();
    ASSERT_GE(without, 0);
    const MidiSettingsRow standard = *row(view, withDefault);
    // One binding replaces a default and the other fills a free controller. The first row's button
    // then reads "Default" and brings the standard row back; the second reads "Clear" and takes
    // the row away.
    learn(withDefault, OrvaneParamAddress::bloom);
    learn(without, OrvaneParamAddress::cloudSize);
    const MidiSettingsRow* overDefault = row(view, withDefault);
    ASSERT_NE(overDefault, nullptr);
    EXPECT_TRUE(overDefault->learned());
    EXPECT_EQ(overDefault->name, "Bloom");
    EXPECT_EQ(overDefault->detail, "learned \u00b7 0\u20261");
    EXPECT_EQ(overDefault->button, "Default");
    ASSERT_NE(row(view, without), nullptr);
    EXPECT_EQ(row(view, without)->button, "Clear");
    // This third controller stays cleared to the end, so the last comparison of stored and engine
    // text is not one of two empty strings.
    const std::int64_t cleared = OrvaneMidiCcMap::entries().front().cc;
    click(view->rowButton(cleared));
    Pic::save(Pic::widget(view), "_learned_and_cleared");

    click(view->rowButton(withDefault));
    EXPECT_EQ(*row(view, withDefault), standard);
    click(view->rowButton(without));
    EXPECT_EQ(row(view, without), nullptr) << "a controller without a default leaves the table";
    EXPECT_EQ(stored(), facade().engine().midiCcOverrides());
}

TEST_F(MidiSettings, ResetAsksFirstAndCancelChangesNothing) {
    auto* view = makeView();
    const std::int64_t a = OrvaneMidiCcMap::entries().front().cc;
    const std::int64_t free = freeController();
    // One cleared and one learned controller give the reset both kinds of change to undo.
    click(view->rowButton(a));
    learn(free, OrvaneParamAddress::bloom);
    // Rows and revision are taken after the setup, so Cancel is measured against the changed map,
    // not the default one.
    const auto rowsBefore = view->rows();
    const auto revision = session().revision.get();

    click(view->resetButton());
    QMessageBox* box = view->confirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Reset the CC map?");
    EXPECT_EQ(box->informativeText(), "Learned CCs are removed and cleared CCs come back.");
    // Stacked over the settings popover the view lives in, which then stays open under it.
    EXPECT_EQ(box->windowType(), Qt::Popup);
    ASSERT_EQ(box->buttons().size(), 2);
    box->button(QMessageBox::Cancel)->click();
    turn();
    EXPECT_EQ(view->confirmation(), nullptr);
    EXPECT_EQ(view->rows(), rowsBefore);
    EXPECT_EQ(session().revision.get(), revision);

    click(view->resetButton());
    // The first box is gone once it has been answered, so the new one must be fetched again.
    box = view->confirmation();
    ASSERT_NE(box, nullptr);
    QAbstractButton* reset = nullptr;
    for (auto* b : box->buttons())
        if (box->buttonRole(b) == QMessageBox::DestructiveRole) reset = b;
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->text(), "Reset to default map");
    reset->click();
    turn();
    // Two controllers go back to their defaults, but the reset counts as a single change.
    EXPECT_EQ(session().revision.get(), revision + 1);
    EXPECT_EQ(stored(), "");
    ASSERT_EQ(view->rows().size(), OrvaneMidiCcMap::entries().size());
    for (const auto& r : view->rows()) EXPECT_EQ(r.kind, OrvaneMidiCcSlot::Kind::standard);
}

TEST_F(MidiSettings, LearnStartsLearningThenRunsTheLearnAction) {
    int learned = 0;
    MidiSettingsView::Inputs inputs;
    inputs.onLearn = [&] {
        // Checked inside the callback, because after the click the order of the two steps could no
        // longer be told apart.
        EXPECT_TRUE(session().isActive.get()) << "learning starts first";
        ++learned;
    };
    auto* view = makeView(std::move(inputs));
    click(view->learnButton());
    EXPECT_EQ(learned, 1);
    EXPECT_TRUE(session().isActive.get());
    EXPECT_EQ(session().status.get(), "Touch a control, then move a controller.");
}

TEST_F(MidiSettings, TheChannelLineTakesItsThreeForms) {
    // Channels are bound from 0, with -1 for all, while the picker puts "All" first. The index is
    // thus channel + 1: channel 3 selects index 4, shown as "4", and index 16 writes back 15.
    std::int64_t channel = 3;
    MidiSettingsView::Inputs inputs;
    inputs.channel =
        MirelumeApp::OvBinding<std::int64_t>{[&] { return channel; }, [&](std::int64_t c) { channel = c; }};
    // With a channel binding present the picker wins and this note must not appear.
    inputs.channelNote = "not shown";
    auto* view = makeView(std::move(inputs));
    QComboBox* picker = view->channelPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->objectName(), "qv-midi-cc-channel");
    ASSERT_EQ(picker->count(), 17);
    EXPECT_EQ(picker->itemText(0), "All");
    EXPECT_EQ(picker->itemText(16), "16");
    EXPECT_EQ(picker->currentText(), "4");
    EXPECT_EQ(view->findChild<QLabel*>("qv-midi-channel-note"), nullptr);
    for (auto [index, expected] : {std::pair{0, -1}, std::pair{1, 0}, std::pair{16, 15}}) {
        picker->setCurrentIndex(index);
        // Qt emits activated only for a user's choice, not for setCurrentIndex(), so the test
        // sends it by hand.
        Q_EMIT picker->activated(index);
        EXPECT_EQ(channel, expected);
    }

    MidiSettingsView::Inputs noted;
    noted.channelNote = "Every MIDI channel the host sends.";
    // This deletes the first view, and picker with it.
    auto* second = makeView(std::move(noted));
    EXPECT_EQ(second->channelPicker(), nullptr);
    auto* note = second->findChild<QLabel*>("qv-midi-channel-note");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), "Every MIDI channel the host sends.");
}

} // namespace
