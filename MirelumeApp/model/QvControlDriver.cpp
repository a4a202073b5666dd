/*
 * Runs a scripted self-test of the editor's parameter routing, one step for each timer tick. A
 * step either changes something through the target or prints what the engine and patch now hold,
 * and a change is read back on a later tick, so main-queue work can run in between. The steps
 * build on each other: the race starts from the bloom that the sweep wrote, and the reseed
 * verdicts compare tokens saved by earlier steps. Reordering steps therefore changes what the
 * verdicts mean.
 */
#include "model/QvControlDriver.h"

#include "model/QvDevSwitches.h"

#include <utility>

namespace MirelumeApp {

namespace {

// Host indices of the fields the race and the reseed probe touch.
constexpr int kTextureMixIndex = 16;
// The trace texts of the race and reseed steps spell these indices out as 16 and 12, so change
// both together.
constexpr int kReverbMixIndex = 12;

} // namespace

QvControlDriver::QvControlDriver(std::weak_ptr<QvDriveTarget> target, QvRouteTrace trace)
    : target_(std::move(target)), trace_(std::move(trace)) {}

// The step count is not reset here, so a second start carries on from where the first one stopped.
void QvControlDriver::start() {
    trace_.line("DRIVE start");
    // The timer dies with the driver, so its job never outlives it.
    timer_ = foundation::MainQueue::main().startTimer(kStepInterval, [this] { advance(); });
}

// Takes one step per tick. The locked pointer is held until the step returns, which keeps the
// target, and the patch reference taken from it, alive throughout.
void QvControlDriver::advance() {
    const auto target = target_.lock();
    if (!target) {
        timer_.cancel();
        return;
    }
    const int taken = step_++;
    auto& patch = target->patch();
    switch (taken) {
        case 0:
            trace_.line("DRIVE baseline  " + target->readbackLine());
            break;
        case 1:
            trace_.line("DRIVE sweep: all 17 automatable fields");
            patch.edit([](OrvaneKit::OrvanePresetParams& p) {
                p.resonatorModel = 3;
                p.resonatorStructure = 0.87f;
                p.resonatorBrightness = 0.71f;
                p.resonatorDamping = 0.22f;
                p.resonatorPosition = 0.66f;
                p.resonatorPolyphony = 4;
                p.resonatorChord = 5;
                p.bloom = 0.81f;
                p.cloudTexture = 0.33f;
                p.cloudSize = 0.44f;
                p.cloudDensity = 0.29f;
                p.cloudSpread = 0.91f;
                p.reverbMix = 0.55f;
                p.reverbSize = 0.77f;
                p.reverbDamping = 0.12f;
                p.reverbPredelayMs = 120.0f;
                p.textureMix = 0.4f;
            });
            break;
        case 2:
            trace_.line("DRIVE after-sweep " + target->readbackLine());
            break;
        case 3:
            trace_.line("DRIVE UI-only: delay x6 + buffer length + head position");
            patch.edit([](OrvaneKit::OrvanePresetParams& p) {
                p.delayMix = 0.62f;
                p.delayFeedback = 0.72f;
                p.delayTime = 0.3f;
                p.delaySync = true;
                p.delayPingPong = true;
                p.delayTone = 0.8f;
                p.bufferLengthSeconds = 3.5f;
                // A patch with fewer than two heads keeps its positions; indexing without this
                // check would run past the end.
                if (p.headPosition.size() > 1) p.headPosition[1] = 0.25f;
            });
            break;
        case 4:
            trace_.line("DRIVE after-uionly " + target->readbackLine());
            break;
        case 5:
            trace_.line("DRIVE freeze = true (engine-only, no patch field)");
            target->setFreeze(true);
            break;
        case 6:
            trace_.line("DRIVE after-freeze " + target->readbackLine());
            // No step writes the head flags, so this shows whether the earlier edits left them
            // alone.
            trace_.line(QvDriveLines::headEnable(patch.params.get().headEnabled));
            break;
        case 7:
            trace_.line(
                "DRIVE race: pending UI edit bloom 0.810 -> 0.330, then a HOST frame for textureMix (idx 16) "
                "in the same run loop turn");
            // Edit and host frame must stay in one step: on separate ticks the edit would no
            // longer be pending when the frame arrives. Bloom goes from the sweep's 0.81 to 0.33,
            // the value that the verdict expects of the engine.
            patch.edit([](OrvaneKit::OrvanePresetParams& p) { p.bloom = 0.33f; });
            target->hostDidChange(kTextureMixIndex, 0.9);
            break;
        case 8: {
            const float engineBloom = target->engineBloom();
            trace_.line("DRIVE after-race  " + target->readbackLine());
            trace_.line(QvDriveLines::raceResult(patch.params.get().bloom, engineBloom));
            break;
        }
        case 9:
            // Read before the gesture opens, since both later verdicts count from this token.
            reseedProbeTokenBefore_ = target->loadToken();
            trace_.line("DRIVE reseed-pending: opening gesture scope + a HARMONICS write (as if a knob were "
                        "mid-drag), token=" +
                        std::to_string(reseedProbeTokenBefore_));
            target->simulateGestureOpen();
            patch.edit([](OrvaneKit::OrvanePresetParams& p) { p.resonatorStructure = 0.15f; });
            break;
        case 10:
            trace_.line("DRIVE reseed-pending: HOST frame for reverbMix (idx 12) while the HARMONICS gesture "
                        "is open");
            target->hostDidChange(kReverbMixIndex, 0.5);
            break;
        case 11:
            // Read before the gesture closes, or a reseed let through by the close would look like
            // one that broke the hold. With tokens 4 before, 4 here and 5 on the next tick, both
            // verdicts pass.
            reseedProbeTokenWhileOpen_ = target->loadToken();
            trace_.line(QvDriveLines::held(reseedProbeTokenBefore_, reseedProbeTokenWhileOpen_));
            trace_.line("DRIVE reseed-pending: closing the gesture scope");
            target->simulateGestureClose();
            break;
        case 12:
            trace_.line(QvDriveLines::reseedResult(reseedProbeTokenBefore_, reseedProbeTokenWhileOpen_,
                                                   target->loadToken()));
            trace_.line("DRIVE done");
            break;
        // The tick after step 12 lands here and ends the timer, so `running()` turns false one
        // tick after "DRIVE done".
        default:
            timer_.cancel();
            break;
    }
}

} // namespace MirelumeApp
