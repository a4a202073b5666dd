/*
 * Turns touches on the ribbon into notes, and keeps the strip's mode, pitch and panel state. A
 * drag goes through handleDrag, which reads the settings from the host's bindings or local values,
 * builds a fresh grid and plays through the GlissNotes seam. Sounding pitches are remembered in
 * the gate fields, so the release methods can end exactly what was started. Host bindings are
 * polled, not observed: noticeHostChanges compares them with the last seen values and must run
 * before code that relies on them. The file also holds the weak engine seam and a diagnostic line
 * sink.
 */
#include "gliss/model/GlissStripModel.h"

#include "model/AutoPlayerDriver.h"
#include "autoplay/model/VelocityBrightnessSetting.h"
#include "model/TuningModel.h"

#include <OrvaneKit/CustomScaleStore.h>
#include <OrvaneKit/MidiNoteNames.h>
#include <OrvaneKit/OrvaneEngine.h>
#include <OrvaneKit/OrvanePatch.h>

#include <foundation/MainQueue.h>
#include <foundation/PreferenceSuite.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace MirelumeApp {

using OrvaneKit::GlissGrid;

std::optional<GlissMode> glissModeFromRaw(int raw) {
    switch (raw) {
        case 0:
            return GlissMode::notes;
        case 1:
            return GlissMode::free;
        case 2:
            return GlissMode::texture;
        // An unknown number gives no mode at all, leaving the fallback to the caller.
        default:
            return std::nullopt;
    }
}

std::string_view glissModeName(GlissMode mode) {
    switch (mode) {
        case GlissMode::notes:
            return "NOTES";
        case GlissMode::free:
            return "FREE";
        case GlissMode::texture:
            return "TEXTURE";
    }
    // Reached only by a value outside the enumerators, which a cast could produce.
    return "NOTES";
}

// ---- the engine seam ----

namespace {

// Locks the engine anew for each call and keeps it alive just for that call. Once the engine is
// gone, notes are dropped, vocalSynthOn answers false and velocityToBrightness answers nothing,
// which appeared() takes as no reason to push the stored value.
class EngineNotes final : public GlissNotes {
public:
    explicit EngineNotes(std::weak_ptr<OrvaneKit::OrvaneEngine> engine) : engine_(std::move(engine)) {}
    void noteOn(float note, std::int64_t velocity) override {
        if (auto e = engine_.lock()) e->noteOn(note, velocity);
    }
    void noteOff(float note) override {
        if (auto e = engine_.lock()) e->noteOff(note);
    }
    void allNotesOff() override {
        if (auto e = engine_.lock()) e->allNotesOff();
    }
    void setResonatorNote(float note) override {
        if (auto e = engine_.lock()) e->setResonatorNote(note);
    }
    bool vocalSynthOn() const override {
        const auto e = engine_.lock();
        return e && e->vocalSynthOn();
    }
    std::optional<bool> velocityToBrightness() const override {
        if (auto e = engine_.lock()) return e->velocityToBrightness();
        return std::nullopt;
    }
    void setVelocityToBrightness(bool on) override {
        if (auto e = engine_.lock()) e->setVelocityToBrightness(on);
    }

private:
    std::weak_ptr<OrvaneKit::OrvaneEngine> engine_;
};

} // namespace

std::shared_ptr<GlissNotes> glissNotesOver(std::weak_ptr<OrvaneKit::OrvaneEngine> engine) {
    return std::make_shared<EngineNotes>(std::move(engine));
}

// ---- the probe ----

namespace GlissDesktopProbe {
namespace {
// Function-local statics are made on first use, so the probe works whatever the order in which
// other static objects are initialised.
std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}
GlissDesktopProbe::Sink& sinkSlot() {
    static GlissDesktopProbe::Sink s;
    return s;
}
// A separate flag lets handleDrag ask on each movement whether someone listens without taking the
// mutex.
std::atomic<bool>& sinkSet() {
    static std::atomic<bool> set{false};
    return set;
}
} // namespace

void setSink(Sink sink) {
    std::lock_guard lock(sinkMutex());
    // The flag is read from the sink before the move below empties it.
    sinkSet().store(static_cast<bool>(sink));
    sinkSlot() = std::move(sink);
}

bool hasSink() { return sinkSet().load(); }

void emit(const std::string& line) {
    Sink sink;
    {
        // The sink is copied under the lock and called outside it, so a sink may itself call
        // setSink without deadlock. A sink that is replaced meanwhile can still receive this one
        // line.
        std::lock_guard lock(sinkMutex());
        sink = sinkSlot();
    }
    if (sink) sink(line);
}
} // namespace GlissDesktopProbe

// ---- the model ----

GlissStripModel::GlissStripModel(GlissStripModelInputs inputs)
    : in_(std::move(inputs)), random_(in_.randomSeed) {
    // The store is never null from here on; velToBright and velocitySetting dereference it
    // unchecked. The seen values below start from the current settings, so the first
    // noticeHostChanges does not report a change that never happened.
    if (!in_.customScales) in_.customScales = std::make_shared<OrvaneKit::CustomScaleStore>();
    seenMode_ = mode();
    seenFixed_ = fixed();
    if (in_.scale.get) seenScale_ = in_.scale.get();
}

bool GlissStripModel::velToBright() const {
    const auto& prefs = in_.customScales->defaults();
    // Missing preferences and a switch that was never stored both read as off.
    return prefs && prefs->boolean(OrvaneKit::OrvaneEngine::velocityToBrightnessKey).value_or(false);
}

void GlissStripModel::setVelToBright(bool on) {
    if (const auto& prefs = in_.customScales->defaults())
        prefs->set(OrvaneKit::OrvaneEngine::velocityToBrightnessKey, on);
}

std::shared_ptr<VelocityBrightnessSetting> GlissStripModel::velocitySetting() const {
    return VelocityBrightnessSetting::shared(in_.customScales->defaults());
}

void GlissStripModel::setVelocityBinding(bool on) {
    // The preference first: whoever reads it at the engine's next start agrees with the switch.
    velocitySetting()->set(on);
    if (in_.notes) in_.notes->setVelocityToBrightness(on);
}

void GlissStripModel::setMode(GlissMode mode) {
    if (!in_.externalMode) return setLocalMode(mode);
    // Settles a change the host made on its own first, so the comparison below is against a mode
    // already dealt with. Setting seenMode_ before the reaction means that a host which takes the
    // value at once does not trigger it a second time.
    noticeHostChanges();
    // A host may take the value in later (a published field): the strip is silenced now, once.
    const bool changes = mode != this->mode();
    in_.externalMode->set(mode);
    if (changes) {
        seenMode_ = mode;
        effectiveModeChanged();
    }
}

void GlissStripModel::setFixed(bool fixed) {
    if (!in_.externalFixed) return setLocalFixed(fixed);
    // The same order as in setMode: settle, compare, write, react.
    noticeHostChanges();
    const bool changes = fixed != this->fixed();
    in_.externalFixed->set(fixed);
    if (changes) {
        seenFixed_ = fixed;
        effectiveFixedChanged();
    }
}

// Density has no seen value and releases nothing; the next drag event simply builds its grid with
// the new one.
void GlissStripModel::setDensity(OrvaneKit::RidgeDensity density) {
    if (in_.externalDensity)
        in_.externalDensity->set(density);
    else
        localDensity_ = density;
}

bool GlissStripModel::tuningReplacesScale() const {
    const TuningModel* t = in_.tuningModel;
    // A tuning with 12 degrees per period leaves the scale in force, since the scale can still
    // pick among its degrees; one with 19, say, replaces it.
    return t && t->isActive() && t->tuning() && t->tuning()->degreesPerPeriod() != 12;
}

std::optional<std::int64_t> GlissStripModel::editedCustomSlot() const {
    if (!in_.scale.get) return std::nullopt;
    const auto raw = static_cast<std::int64_t>(in_.scale.get());
    constexpr auto first = static_cast<std::int64_t>(OrvaneKit::GlissScale::custom1);
    constexpr auto last = static_cast<std::int64_t>(OrvaneKit::GlissScale::custom4);
    // The test relies on the custom scales being consecutive enumerators. The answer counts from
    // zero, so custom1 gives slot 0, and there is no slot while a tuning replaces the scale.
    if (raw < first || raw > last || tuningReplacesScale()) return std::nullopt;
    return raw - first;
}

void GlissStripModel::customScaleSaved() {
    AutoPlayerDriver* driver = in_.autoDriver.get();
    if (!driver) {
        // Without a driver there is no patch or note table to bring up to date, so only the
        // revision moves.
        ++scaleRevision_;
        return;
    }
    // The driver's scale, not the strip's: the layout copies each scale change into the driver, and
    // the note tables pushed below are built from it.
    const auto raw = static_cast<std::int64_t>(driver->scale());
    constexpr auto first = static_cast<std::int64_t>(OrvaneKit::GlissScale::custom1);
    constexpr auto last = static_cast<std::int64_t>(OrvaneKit::GlissScale::custom4);
    std::optional<std::vector<std::int64_t>> intervals;
    // The store never answers an empty list: an unusable slot reads its default.
    if (raw >= first && raw <= last) intervals = driver->customScales().intervals(raw - first);
    // The patch must hold the new intervals before pushNoteTable runs. If the driver's scale is
    // not a custom one, the empty optional clears intervals left from an earlier choice. grid()
    // reads the same patch field, so the ribbon follows too.
    driver->patch().edit(
        [&intervals](OrvaneKit::OrvanePresetParams& p) { p.customScaleIntervals = intervals; });
    ++scaleRevision_;
    driver->pushNoteTable();
}

GlissMode GlissStripModel::mode() const { return in_.externalMode ? in_.externalMode->get() : localMode_; }
bool GlissStripModel::fixed() const { return in_.externalFixed ? in_.externalFixed->get() : localFixed_; }
OrvaneKit::RidgeDensity GlissStripModel::density() const {
    return in_.externalDensity ? in_.externalDensity->get() : localDensity_;
}

// Built anew on each call, so it cannot go stale when the key, scale, density or tuning changes.
// Custom intervals are resolved from the driver's scale and patch; without a driver the grid gets
// none.
GlissGrid GlissStripModel::grid() const {
    const std::int64_t base = in_.baseNote.get();
    const OrvaneKit::GlissScale scale = in_.scale.get();
    std::optional<std::vector<float>> table;
    if (in_.tuningModel) table = in_.tuningModel->gridTable(base, scale, in_.spanOctaves);
    std::optional<std::vector<std::int64_t>> custom;
    if (in_.autoDriver) {
        custom = in_.autoDriver->customScales().resolvedIntervals(
            in_.autoDriver->scale(), in_.autoDriver->patch().params.get().customScaleIntervals);
    }
    return GlissGrid(base, scale, in_.spanOctaves, density(), std::move(table), std::move(custom));
}

void GlissStripModel::setLocalMode(GlissMode mode) {
    // The first call settles changes already pending from the host; the second finds the value
    // just written and reacts to it.
    noticeHostChanges();
    localMode_ = mode;
    noticeHostChanges();
}

void GlissStripModel::setLocalFixed(bool fixed) {
    noticeHostChanges();
    localFixed_ = fixed;
    noticeHostChanges();
}

void GlissStripModel::noticeHostChanges() {
    if (const GlissMode m = mode(); m != seenMode_) {
        // The seen value is updated before the reaction, so a nested call from inside it finds
        // nothing new and does not recurse.
        seenMode_ = m;
        effectiveModeChanged();
    }
    if (const bool f = fixed(); f != seenFixed_) {
        seenFixed_ = f;
        effectiveFixedChanged();
    }
    if (in_.scale.get) {
        if (const OrvaneKit::GlissScale s = in_.scale.get(); s != seenScale_) {
            seenScale_ = s;
            scaleChanged();
        }
    }
}

// ---- octave and key ----

std::int64_t GlissStripModel::rootPC() const {
    const std::int64_t pc = in_.baseNote.get() % 12;
    // The remainder keeps the sign of the base note in C++: -1 % 12 is -1, which becomes pitch
    // class 11.
    return pc < 0 ? pc + 12 : pc;
}

void GlissStripModel::setRootPC(std::int64_t pitchClass) {
    // The octave of the base note (truncated toward zero), the new pitch class.
    in_.baseNote.set((in_.baseNote.get() / 12) * 12 + pitchClass);
}

void GlissStripModel::shiftOctave(std::int64_t delta) {
    // Notes are released while the old base is still in force. The clamp applies to the result, so
    // a shift that would pass a bound lands on the bound.
    releaseAll();
    in_.baseNote.set(std::clamp<std::int64_t>(in_.baseNote.get() + 12 * delta, lowestBase, highestBase));
}

std::string GlissStripModel::keyNoteText() const { return OrvaneKit::midiNoteNameGlyph(in_.baseNote.get()); }

std::string GlissStripModel::keyAccessibilityLabel() const {
    std::string label = "Key: ";
    label += OrvaneKit::midiPitchClassNameGlyph(rootPC());
    label += " ";
    label += OrvaneKit::label(in_.scale.get());
    label += ". Opens root and scale picker.";
    return label;
}

void GlissStripModel::pressKey() {
    // The panel opens without the family that was last browsed. This only sets the anchor;
    // GlissStrip calls syncPopovers afterwards to show it.
    browsingFamily_.reset();
    anchor_ = AutoPanelAnchor::key;
}

// ---- touch play ----

float GlissStripModel::ridgePitch(const GlissGrid& grid, std::int64_t ridge) const {
    // With fixed pitch a sweep still plucks ridge by ridge, but each ridge sounds degree 0.
    return fixed() ? grid.degreeMidiF(0) : grid.pitchForRidgeF(ridge);
}

void GlissStripModel::schedulePluck(float pitch, std::int64_t velocity, double delay) {
    // The job holds only the seam, which holds the engine weakly.
    foundation::MainQueue::main().postAfter(delay, [notes = in_.notes, pitch, velocity] {
        if (!notes) return;
        // On and off follow each other directly, so a pluck leaves no gate behind for the release
        // methods to end.
        notes->noteOn(pitch, velocity);
        notes->noteOff(pitch);
    });
}

void GlissStripModel::handleDrag(double x, double width) {
    noticeHostChanges();
    GlissNotes* notes = in_.notes.get();
    // 1 to 3: position and raw movement.
    const bool newTouch = !touchNorm_.has_value();
    // An empty touchNorm_ marks a new touch, since handleRelease clears it. Starting lastX_ at x
    // makes the first movement zero instead of a jump from where the last touch ended.
    if (newTouch) lastX_ = x;
    // A width of 1 or less cannot be divided by sensibly, so x is then taken as already
    // normalised. NaN has to be caught separately because std::clamp would let it through.
    const double p = width > 1 ? x / width : x;
    const double norm = std::isnan(p) ? 0.0 : std::clamp(p, 0.0, 1.0);
    const double dx = x - lastX_;
    lastX_ = x;
    touchNorm_ = norm;
    // 4: speed as movement per 1/120 s, dt held between 1/480 s and 0.05 s.
    const double now = static_cast<double>(foundation::uptime()) * 1e-9;
    double speed = dx;
    if (!newTouch) {
        const double dt = now - lastEventTime_;
        // Scales the movement to a 120 Hz event rate. Moving 3 px in 1/60 s gives a factor of 0.5
        // and a speed of 1.5; after a pause of 0.1 s the time counts as 0.05 s, so 3 px give 0.5.
        // The factor 4 for very short times also covers two events with the same timestamp.
        const double f = dt <= 1.0 / 480.0 ? 4.0 : (1.0 / 120.0) / std::min(dt, 0.05);
        speed = dx * f;
    }
    lastEventTime_ = now;
    // 5: velocity.
    std::int64_t v = 0;
    // With the vocal synth on, even a slow or first touch plays at 100 or more. Otherwise a new
    // touch, which has no speed yet, starts at 80.
    if (notes && notes->vocalSynthOn())
        v = std::max<std::int64_t>(100, GlissGrid::velocity(speed));
    else
        v = newTouch ? 80 : GlissGrid::velocity(speed);
    // 6: the diagnostic line, built only while someone listens.
    const GlissMode m = mode();
    const bool isFixed = fixed();
    if (GlissDesktopProbe::hasSink()) {
        char numbers[96];
        std::snprintf(numbers, sizeof numbers, "x=%.1f rawDx=%.2f dx=%.2f vel=%lld", x, dx, speed,
                      static_cast<long long>(v));
        std::string line = "GLISS mode=";
        line += glissModeName(m);
        line += isFixed ? " fixed=true" : " fixed=false";
        line += newTouch ? " down=true " : " down=false ";
        line += numbers;
        GlissDesktopProbe::emit(line);
    }
    // Checked only now, so the touch position and the diagnostic line are kept up even with
    // nothing to play through.
    if (!notes) return;
    // 7: dispatch.
    const GlissGrid g = grid();
    // Fixed pitch holds a single note for the whole touch: the first event starts it at velocity
    // 100 and later movement neither restarts nor bends it. Texture is left out and goes on to
    // pluck.
    if ((m == GlissMode::notes || m == GlissMode::free) && isFixed) {
        if (!fixedGate_) {
            const float pitch = g.degreeMidiF(0);
            notes->noteOn(pitch, 100);
            fixedGate_ = pitch;
        }
        return;
    }
    if (m == GlissMode::notes) {
        const std::int64_t d = g.degreeAt(norm);
        // Moving within one degree does not strike it again.
        if (d == lastDegree_) return;
        const float pitch = g.degreeMidiF(d);
        // The old note ends before the new one starts. The gate keeps the pitch rather than the
        // degree, so the note off still matches if the key or scale has changed in between.
        if (gateNote_) notes->noteOff(*gateNote_);
        notes->noteOn(pitch, v);
        gateNote_ = pitch;
        lastDegree_ = d;
        return;
    }
    if (m == GlissMode::free) {
        // Position maps straight to pitch without steps: base 48, two octaves and norm 0.25 give
        // 48 + 24 * 0.25 = 54.
        const float pitch =
            static_cast<float>(static_cast<double>(g.baseNote) +
                               12.0 * static_cast<double>(g.spanOctaves) * std::min(norm, 1.0));
        // The note starts once per touch and the resonator then follows the finger. gateNote_
        // keeps the starting pitch, because that is the one the note off must name.
        if (!gateNote_) {
            notes->noteOn(pitch, 100);
            gateNote_ = pitch;
        }
        notes->setResonatorNote(pitch);
        return;
    }
    // Texture.
    const std::int64_t r = g.ridgeIndex(norm);
    // The first contact only records where the sweep begins; plucks come from crossing ridges.
    if (lastRidge_ < 0) {
        lastRidge_ = r;
        lastTexPitch_ = ridgePitch(g, r);
        return;
    }
    if (r == lastRidge_) return;
    const std::int64_t s = lastRidge_;
    const std::int64_t distance = r > s ? r - s : s - r;
    // Rounds distance / 8 up, which limits one event to eight plucks. From ridge 0 to 20 the
    // stride is 27 / 8 = 3, giving 3, 6, 9, 12, 15, 18 and 20.
    const std::int64_t stride = (distance + 7) / 8;
    if (const float rp = ridgePitch(g, r); rp != lastTexPitch_) lastTexPitch_ = rp;
    // Softer strokes vary more: v = 80 gives a spread of 27 either way, v = 90 gives 23. At 117 to
    // 119 the formula reaches 14, so it meets the constant without a step.
    const std::int64_t j = v < 120 ? 53 - v / 3 : 14;
    std::uniform_int_distribution<std::int64_t> jitter(-j, j);
    std::uniform_real_distribution<double> delay(0.0, maxPluckDelay);
    for (std::int64_t c = s; c != r;) {
        // The start ridge is skipped, having been handled before. The min and max make the last
        // step land exactly on r, without which the loop would not end.
        c = r > s ? std::min(c + stride, r) : std::max(c - stride, r);
        // Kept within 12 to 127, so jitter neither leaves the MIDI range nor reaches velocity 0,
        // which MIDI treats as a note off.
        const std::int64_t velocity = std::clamp<std::int64_t>(v + jitter(random_), 12, 127);
        schedulePluck(ridgePitch(g, c), velocity, delay(random_));
    }
    lastRidge_ = r;
}

void GlissStripModel::handleRelease() {
    touchNorm_.reset();
    // Plucks have ended themselves, so texture only forgets its ridge; the next touch then starts
    // a new sweep.
    if (mode() == GlissMode::texture) {
        lastRidge_ = -1;
        lastTexPitch_ = -1.0f;
        return;
    }
    if (in_.notes) {
        if (gateNote_) in_.notes->noteOff(*gateNote_);
        if (fixedGate_) in_.notes->noteOff(*fixedGate_);
    }
    gateNote_.reset();
    fixedGate_.reset();
    // Without this, touching the same degree again would count as no movement and stay silent.
    lastDegree_ = -1;
}

void GlissStripModel::releaseParkedFingers() {
    // The note offs go out before the map is cleared, because the pitches are kept in it.
    for (const auto& [id, finger] : parkedFingers_)
        if (finger.gateNote && in_.notes) in_.notes->noteOff(*finger.gateNote);
    parkedFingers_.clear();
    fingerNorms_.clear();
    activeFinger_.reset();
}

// Ends the notes this model remembers without asking the engine for allNotesOff. The texture state
// and the touch position stay, so disappeared() calls handleRelease as well.
void GlissStripModel::releaseGatedNotes() {
    releaseParkedFingers();
    if (in_.notes) {
        if (gateNote_) in_.notes->noteOff(*gateNote_);
        if (fixedGate_) in_.notes->noteOff(*fixedGate_);
    }
    gateNote_.reset();
    fixedGate_.reset();
    lastDegree_ = -1;
}

// The full reset: besides the remembered notes it sends allNotesOff and forgets the degree, the
// ridge and the touch. The next drag event therefore counts as a new touch.
void GlissStripModel::releaseAll() {
    releaseParkedFingers();
    if (in_.notes) {
        if (gateNote_) in_.notes->noteOff(*gateNote_);
        if (fixedGate_) in_.notes->noteOff(*fixedGate_);
    }
    gateNote_.reset();
    fixedGate_.reset();
    if (in_.notes) in_.notes->allNotesOff();
    lastDegree_ = -1;
    lastRidge_ = -1;
    lastTexPitch_ = -1.0f;
    touchNorm_.reset();
}

// ---- hooks ----

void GlissStripModel::appeared() {
    // Unless the host holds the mode, each showing returns to the start mode.
    if (!in_.externalMode) localMode_ = in_.startMode;
    // The engine never reads the stored switch when it is made: a selector showing BRIGHT over an
    // engine playing without brightness would lie, so the engine learns the stored value here.
    if (in_.notes) {
        const bool stored = velToBright();
        if (const auto engine = in_.notes->velocityToBrightness(); engine && *engine != stored)
            in_.notes->setVelocityToBrightness(stored);
    }
}

void GlissStripModel::setRibbonGestureActive(bool active) {
    // Both states are read before the flag changes, since gestureChanged works by comparing them
    // with the states after it.
    const bool wasA = gestureA();
    const bool wasB = gestureB();
    ribbonGestureActive_ = active;
    gestureChanged(wasA, wasB);
}

void GlissStripModel::gestureChanged(bool wasA, bool wasB) {
    const bool a = gestureA();
    const bool b = gestureB();
    // Acts only on a change, and here only on the end of the gesture.
    if (a != wasA && !a) {
        releaseParkedFingers();
        handleRelease();
    }
    if (b != wasB) {
        // Notes are released before the host hears that the gesture is over. If both gestures end
        // together, handleRelease runs twice, and the second run finds the gates already empty.
        if (!b && in_.onGestureActiveChanged) handleRelease();
        if (in_.onGestureActiveChanged) in_.onGestureActiveChanged(b);
    }
}

void GlissStripModel::disappeared() {
    // A host that follows gestures gets only this strip's own notes ended and is then told the
    // gesture is over, even if none was running. Without such a host everything is silenced.
    if (in_.onGestureActiveChanged) {
        releaseGatedNotes();
        handleRelease();
        in_.onGestureActiveChanged(false);
    } else {
        releaseAll();
    }
}

std::vector<double> GlissStripModel::markerNorms() const {
    std::vector<double> out;
    // Tracked fingers take precedence over the single touch position, so one touch is not marked
    // twice. With neither, the list is empty.
    if (!fingerNorms_.empty()) {
        for (const auto& [id, norm] : fingerNorms_) out.push_back(norm);
    } else if (touchNorm_) {
        out.push_back(*touchNorm_);
    }
    return out;
}

} // namespace MirelumeApp
