/*
 * Keeps the chosen scale and reference pitch and carries them to the engine, the auto player and
 * the MIDI input. A choice updates the selection, is written to the preferences, and then
 * activate() or deactivate() runs; both read the selection, so it must be set first. While a
 * tuning is active, pushComposedTable() is the one path that computes the tables, reached from
 * activation, a new reference pitch, the driver's hook and a repeating timer. MIDI notes are
 * answered through a shared box of atomics, so a map handed out earlier can follow later changes.
 */
#include "model/TuningModel.h"

#include "model/AutoPlayerDriver.h"

#include <OrvaneKit/OrvaneMIDIInput.h>
#include <OrvaneKit/ScaleBank.h>

#include <foundation/Uuid.h>

#include <cstring>

#include <cmath>

namespace MirelumeApp {

using OrvaneKit::OrvaneTuning;
namespace ScaleBank = OrvaneKit::ScaleBank;

namespace {

// One more degree than the widest table the engine keeps, so a scale's own 64-note tables fit.
constexpr std::int64_t kTuningDegrees = 14;
// The layer table's span is fixed, while the auto table takes its octaves from the driver's
// configuration.
constexpr std::int64_t kLayerOctaves = 3;
constexpr std::int64_t kLadderPeriods = 2;

// The equal-tempered frequency of the root, with note 69 at a4. For a4 = 440, root 57 gives 440 ×
// 2^(−12/12) = 220 and root 69 gives 440.
double keyReference(double a4, std::int64_t root) {
    return a4 * std::exp2(static_cast<double>(root - 69) / 12.0);
}

} // namespace

// ---- the box ----

MidiTuningBox::MidiTuningBox() {
    // Starts as the identity, so an entry holds its own note number until a tuning is stored.
    for (int n = 0; n < noteCount; ++n) pitch_[static_cast<std::size_t>(n)].store(static_cast<float>(n));
}

// Returns whether readers could notice a difference. An untuned box counts as changed even if the
// pitches are the same, because until now pitch() answered with plain note numbers. Each note is
// atomic by itself, not the table as a whole, so a reader running alongside may meet old and new
// notes together.
bool MidiTuningBox::store(std::span<const float, noteCount> pitches) {
    bool changed = !tuned_.load(std::memory_order_relaxed);
    for (std::size_t n = 0; n < pitch_.size(); ++n) {
        const float old = pitch_[n].load(std::memory_order_relaxed);
        // Bitwise, so a NaN that stays a NaN is no change.
        if (std::memcmp(&old, &pitches[n], sizeof old) != 0) {
            pitch_[n].store(pitches[n], std::memory_order_release);
            changed = true;
        }
    }
    // Raised after the pitches; the release order keeps those writes ahead of the flag.
    tuned_.store(true, std::memory_order_release);
    return changed;
}

// Only the flag falls; the old pitches stay in the array, unread by pitch() until the next store()
// raises it again.
void MidiTuningBox::clear() { tuned_.store(false, std::memory_order_release); }

// A note outside 0 to noteCount − 1 comes back as its own number, before the array is touched, and
// so does any note while the box is untuned.
float MidiTuningBox::pitch(int note) const noexcept {
    if (note < 0 || note >= noteCount || !tuned()) return static_cast<float>(note);
    return pitch_[static_cast<std::size_t>(note)].load(std::memory_order_acquire);
}

// The map shares ownership of the box, so it remains usable after the model is gone. A null box
// gives the identity.
std::function<float(int)> TuningModel::tuningMapOver(std::shared_ptr<const MidiTuningBox> box) {
    return [box = std::move(box)](int note) { return box ? box->pitch(note) : static_cast<float>(note); };
}

// ---- making ----

TuningModel::TuningModel(std::shared_ptr<OrvaneKit::OrvaneEngine> engine,
                         std::weak_ptr<AutoPlayerDriver> driver,
                         std::weak_ptr<OrvaneKit::OrvaneMIDIInput> midiInput, Services services)
    : engine_(std::move(engine)), driver_(std::move(driver)), midiInput_(std::move(midiInput)),
      preferences_(services.preferences ? std::move(services.preferences)
                                        : foundation::PreferenceSuite::standard()),
      scalesFolder_(services.scalesFolder ? std::move(services.scalesFolder)
                                          : ScaleBank::folderOfThisModule()) {}

// The timer's callback holds only a weak reference, so it does not keep the model from reaching
// this point.
TuningModel::~TuningModel() { refreshTimer_.cancel(); }

// The steps depend on their order: the bank is loaded before the selection is restored, because
// saved scales are found by name in it, and activation comes last, once the selection and the
// driver's hook are in place. Activation cannot move into the constructor, since the refresh timer
// uses weak_from_this(), which is empty until a shared_ptr owns the object.
std::shared_ptr<TuningModel> TuningModel::make(std::shared_ptr<OrvaneKit::OrvaneEngine> engine,
                                               std::weak_ptr<AutoPlayerDriver> driver,
                                               std::weak_ptr<OrvaneKit::OrvaneMIDIInput> midiInput,
                                               const OrvaneKit::OrvanePresetParams* restored,
                                               Services services) {
    std::shared_ptr<TuningModel> model(
        new TuningModel(std::move(engine), std::move(driver), std::move(midiInput), std::move(services)));
    TuningModel& m = *model;
    // Every assignment of the reference pitch, from here on, stores and reapplies it.
    foundation::SubscribeOptions later;
    // Skips the value present at subscription, so that subscribing alone writes nothing to the
    // preferences.
    later.dropFirst = 1;
    // Capturing the model by reference is enough because the model itself holds the subscription.
    m.referenceWatch_ = m.referenceA4.subscribe([&m](const double&) { m.persistAndReapply(); }, later);

    m.bankEntries.set(loadBank(m.scalesFolder_));
    if (restored && restored->hasHostTuningState)
        m.restoreFromHostState(*restored);
    else
        m.restore();

    if (auto driverNow = m.driver_.lock()) {
        // Weak, so that the hook stored in the driver does not keep the model alive. The hook
        // answers false when the model is gone or inactive, and true after it has called
        // pushComposedTable().
        const std::weak_ptr<TuningModel> weak = model;
        driverNow->setMicrotonalPush([weak] {
            const auto self = weak.lock();
            if (!self || !self->isActive()) return false;
            self->pushComposedTable();
            return true;
        });
    }
    if (m.isActive()) m.activate();
    return model;
}

std::vector<TuningModel::BankEntry>
TuningModel::loadBank(const std::optional<std::filesystem::path>& folder) {
    // Entry 0 is present even without a folder or a readable manifest, and other methods rely on
    // it: index 0 means standard tuning and files start at index 1. The identifiers are random on
    // each load, so saved selections use the name instead.
    std::vector<BankEntry> entries{{foundation::Uuid::random().text(), "Default", "STANDARD", ""}};
    if (!folder) return entries;
    const std::optional<std::string> text = ScaleBank::readBounded(*folder / ScaleBank::manifestName);
    if (!text || !ScaleBank::isUtf8(*text)) return entries;
    for (auto& line : ScaleBank::parseManifest(*text)) {
        entries.push_back({foundation::Uuid::random().text(), std::move(line.category), std::move(line.name),
                           std::move(line.fileName)});
    }
    return entries;
}

// ---- start state ----

void TuningModel::restore() {
    preferences_->remove(olderRootKey);
    // A missing value reads as 0.0 and goes through the same range check as a stored one; a NaN
    // fails both comparisons and is ignored too.
    const double stored = preferences_->real(refA4Key).value_or(0.0);
    if (stored >= lowestRestoredA4 && stored <= highestRestoredA4) referenceA4.set(stored);

    // A saved custom scale takes precedence: the return keeps the bank name below from being
    // looked up. A name that is stored but empty is kept as it is; only a missing one becomes
    // "Custom".
    if (auto text = preferences_->string(customSclKey); text && !text->empty()) {
        customSclText_ = std::move(*text);
        customScaleName.set(preferences_->contains(customNameKey)
                                ? preferences_->string(customNameKey).value_or(std::string{})
                                : std::string("Custom"));
        selectedIndex.set(-1);
        return;
    }
    if (const auto name = preferences_->string(scaleKey); name && !name->empty()) {
        const auto& entries = bankEntries.get();
        // The first entry with the name wins if the manifest repeats it, and an unknown name
        // leaves the selection as it was.
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].name == *name) {
                selectedIndex.set(static_cast<std::int64_t>(i));
                break;
            }
        }
    }
}

void TuningModel::restoreFromHostState(const OrvaneKit::OrvanePresetParams& params) {
    // The reference pitch is watched, so without this flag setting it from the host's state would
    // overwrite the user's stored preference.
    suppressPersistence_ = true;
    if (params.tuningRefA4 >= lowestRestoredA4 && params.tuningRefA4 <= highestRestoredA4)
        referenceA4.set(params.tuningRefA4);
    if (!params.tuningCustomSclText.empty()) {
        customSclText_ = params.tuningCustomSclText;
        customScaleName.set(params.tuningCustomSclName.empty() ? std::string("Custom")
                                                               : params.tuningCustomSclName);
        selectedIndex.set(-1);
    } else if (!params.tuningBankName.empty()) {
        const auto& entries = bankEntries.get();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].name == params.tuningBankName) {
                selectedIndex.set(static_cast<std::int64_t>(i));
                break;
            }
        }
    }
    suppressPersistence_ = false;
}

// ---- actions ----

void TuningModel::selectBankScale(std::int64_t index) {
    // An index outside the bank changes nothing, so the current scale, custom or not, stays
    // selected.
    if (index < 0 || index >= static_cast<std::int64_t>(bankEntries.get().size())) return;
    customSclText_.reset();
    customScaleName.set(std::nullopt);
    selectedIndex.set(index);
    persistSelection();
    if (index >= 1)
        activate();
    else
        deactivate();
}

void TuningModel::loadCustomScl(const std::string& text, const std::string& name) {
    // Checked before anything is assigned, so text without a usable degree count leaves the
    // selection and the preferences untouched.
    if (!OrvaneTuning::sclDegreeCount(text)) return;
    customSclText_ = text;
    customScaleName.set(name);
    selectedIndex.set(-1);
    persistSelection();
    activate();
}

// ---- reading ----

std::string TuningModel::currentLabel() const {
    if (const auto& name = customScaleName.get()) return *name;
    const auto& entries = bankEntries.get();
    const std::int64_t i = selectedIndex.get();
    if (i >= 0 && i < static_cast<std::int64_t>(entries.size()))
        return entries[static_cast<std::size_t>(i)].name;
    return "STANDARD";
}

// Although const, this moves the shared tuning_ to baseNote. pushComposedTable() sets its own key
// before it reads any table, so the move does not leak into what the engine gets.
std::optional<std::vector<float>> TuningModel::gridTable(std::int64_t baseNote, OrvaneKit::GlissScale scale,
                                                         std::int64_t spanOctaves) {
    if (!isActive() || !tuning_) return std::nullopt;
    tuning_->setKey(baseNote, keyReference(referenceA4.get(), baseNote));
    return tuning_->noteTable(baseNote, scale, spanOctaves);
}

// Shifts the note by the reference pitch alone, not by the scale: at 440 the offset is 0, and at
// 432 it is 12 × log2(432 / 440) ≈ −0.32, so note 60 becomes about 59.68.
float TuningModel::resonatorNote(std::int64_t base) const {
    if (!isActive()) return static_cast<float>(base);
    return static_cast<float>(static_cast<double>(base) + 12.0 * std::log2(referenceA4.get() / 440.0));
}

// The bank name is empty for standard tuning (index 0) and for a custom scale (index −1);
// restoreFromHostState() then goes by the custom text.
TuningModel::PersistenceFields TuningModel::hostPersistenceFields() const {
    const auto& entries = bankEntries.get();
    const std::int64_t i = selectedIndex.get();
    std::string bank;
    if (i >= 1 && i < static_cast<std::int64_t>(entries.size()))
        bank = entries[static_cast<std::size_t>(i)].name;
    return {std::move(bank), customScaleName.get().value_or(std::string{}),
            customSclText_.value_or(std::string{}), referenceA4.get()};
}

// ---- activation ----

std::optional<std::string> TuningModel::currentScaleFile() const {
    const auto& entries = bankEntries.get();
    const std::int64_t i = selectedIndex.get();
    if (i >= 1 && i < static_cast<std::int64_t>(entries.size()))
        return entries[static_cast<std::size_t>(i)].fileName;
    return std::nullopt;
}

// The custom text comes first, so the file matters only for a bank scale.
std::optional<std::string> TuningModel::sclText(const std::optional<std::string>& file) const {
    if (customSclText_) return customSclText_;
    if (!file || !scalesFolder_) return std::nullopt;
    // A name from the manifest names a file in the folder, nothing above or beside it.
    const std::filesystem::path name(*file);
    // A name with a directory part differs from its own filename and is refused: for "sub/a.scl"
    // the filename is "a.scl".
    if (name.empty() || name.has_root_path() || name.filename() != name) return std::nullopt;
    std::optional<std::string> text = ScaleBank::readBounded(*scalesFolder_ / name);
    if (!text || !ScaleBank::isUtf8(*text)) return std::nullopt;
    return text;
}

// Order matters: the scale is loaded before the tables are composed, and the box is filled by
// pushComposedTable() before the MIDI map is installed, because the input copies the answers at
// that moment. The resonator note is sent separately, as the push does not include it.
void TuningModel::activate() {
    if (!tuning_) tuning_ = std::make_unique<OrvaneTuning>(engine_, kTuningDegrees, false);
    tuning_->connectMTS();
    if (const auto text = sclText(currentScaleFile())) tuning_->loadScala(*text);
    pushComposedTable();
    if (const auto driver = driver_.lock()) engine_->setResonatorNote(resonatorNote(driver->baseNote()));
    startMtsRefresh();
    if (!midiInput_.expired()) installMidiTuningMap();
}

// Expects the selection to be standard already, since resonatorNote() returns the plain base note
// only when isActive() is false. Clearing the box also returns any map still held elsewhere to
// plain note numbers.
void TuningModel::deactivate() {
    refreshTimer_.cancel();
    if (const auto driver = driver_.lock()) {
        driver->pushNoteTable();
        engine_->setResonatorNote(resonatorNote(driver->baseNote()));
    }
    pushTuningLadder({});
    box_->clear();
    if (const auto input = midiInput_.lock()) input->setTuningMap({});
}

// Does nothing without a tuning or a living driver, as the root and the scale come from the
// driver. The key is set first because the tables and pitches that follow are read relative to it.
void TuningModel::pushComposedTable() {
    const auto driver = driver_.lock();
    if (!tuning_ || !driver) return;
    const std::int64_t root = driver->baseNote();
    tuning_->setKey(root, keyReference(referenceA4.get(), root));
    const std::vector<float> autoTable = tuning_->noteTable(root, driver->scale(), driver->config().octaves);
    engine_->autoSetFreqTable(autoTable);
    notePush(Push::autoTable, autoTable);
    const std::vector<float> layerTable = tuning_->noteTable(root, driver->scale(), kLayerOctaves);
    engine_->layerSetFreqTable(layerTable);
    notePush(Push::layerTable, layerTable);
    pushTuningLadder(tuning_->degreeLadder(kLadderPeriods));

    std::array<float, MidiTuningBox::noteCount> pitches{};
    // fractionalMidi() is asked by distance from the root: with root 57, note 60 asks for 3 and
    // note 50 for −7.
    for (int n = 0; n < MidiTuningBox::noteCount; ++n)
        pitches[static_cast<std::size_t>(n)] = tuning_->fractionalMidi(n - root);
    // The kit's MIDI input takes a copy of the map's answers when it is given one, so a changed
    // tuning is handed over again; an unchanged one (every refresh tick) costs nothing there.
    if (box_->store(pitches)) {
        // Only a map that is already installed is replaced here; the first installation is left to
        // activate().
        if (const auto input = midiInput_.lock(); input && input->tuningMap()) installMidiTuningMap();
    }
}

void TuningModel::pushTuningLadder(std::span<const float> ladder) {
    engine_->setTuningLadder(ladder);
    notePush(Push::ladder, ladder);
}

// Called right after the engine receives the same values, so an observer sees the pushes in the
// engine's order, including the empty ladder of deactivate().
void TuningModel::notePush(Push kind, std::span<const float> values) const {
    if (pushObserver_) pushObserver_(kind, values);
}

void TuningModel::startMtsRefresh() {
    // activate() runs again for each newly chosen scale, so the earlier timer is stopped first and
    // only one keeps running.
    refreshTimer_.cancel();
    const std::weak_ptr<TuningModel> weak = weak_from_this();
    refreshTimer_ = foundation::MainQueue::main().startTimer(refreshInterval, [weak] {
        // Nothing is compared: a master's new tuning reaches the engine within a second.
        if (const auto self = weak.lock(); self && self->isActive()) self->pushComposedTable();
    });
}

void TuningModel::installMidiTuningMap() {
    if (const auto input = midiInput_.lock()) input->setTuningMap(tuningMapOver(box_));
}

// ---- persistence ----

void TuningModel::persistSelection() {
    const auto& entries = bankEntries.get();
    const std::int64_t i = selectedIndex.get();
    // Standard and custom selections store an empty name, which restore() treats as no bank
    // choice.
    preferences_->set(scaleKey, i >= 1 && i < static_cast<std::int64_t>(entries.size())
                                    ? entries[static_cast<std::size_t>(i)].name
                                    : std::string{});
    // Removing the key matters: restore() prefers custom text, so a leftover one would override a
    // bank scale chosen later.
    if (customSclText_)
        preferences_->set(customSclKey, *customSclText_);
    else
        preferences_->remove(customSclKey);
    if (const auto& name = customScaleName.get())
        preferences_->set(customNameKey, *name);
    else
        preferences_->remove(customNameKey);
}

// The pitch is stored even while no tuning is active, so it is there for the next activation; the
// engine is only touched when one is.
void TuningModel::persistAndReapply() {
    if (!suppressPersistence_) preferences_->set(refA4Key, referenceA4.get());
    if (!isActive()) return;
    pushComposedTable();
    if (const auto driver = driver_.lock()) engine_->setResonatorNote(resonatorNote(driver->baseNote()));
    objectWillChange();
}

} // namespace MirelumeApp
