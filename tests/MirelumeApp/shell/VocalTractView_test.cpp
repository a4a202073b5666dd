// The vocal tract view in the hero over a real engine behind a real facade: resting before any
// telemetry, on an engine without sung voices and on no engine at all; the sung voice chosen but
// silent (the hint stays); A4 held, a lyric word, three voices at polyphony 4, and the hint again once the
// last voice stops rendering, the tract keeping its shape. The 1/60 s ticks run on the main-queue clock.
// Pictures at 800 × 520 and 400 × 300, and the skin picker's picture of the skin.
#include "KitPictures.h"
#include "panels/PanelFixture.h"

#include "shell/QvVocalTractView.h"
#include "visualizers/SkinThumbnailName.h"

#include <orvane.h>

#include <QAccessible>

#include <cstdio>

namespace {

using namespace MirelumeTest;
using namespace MirelumeApp;
namespace Pic = MirelumeTest::KitPictures;

constexpr double kTick = 1.0 / 60.0;

class VocalTractView : public PanelFixture {
protected:
    QvVocalTractView* make(OrvaneKit::OrvaneEngine& engine, QSize size = {800, 520}) {
        view = host(new QvVocalTractView(engine, window.get()), QRect(QPoint(0, 0), size));
        window->resize(size);
        turn();
        return view;
    }
    // Sung voice as the exciter, as the exciter menu sets it.
    void singWithTheSungVoice() {
        facade->engine().setVocalSynth(true);
        orve_set_exciter_mode(real.h(), 6);
        real.render(4);
    }
    // Audio for `seconds`, with the view's ticks between the blocks.
    void play(double seconds) {
        const int blocks = static_cast<int>(seconds * RealEngine::kRate / RealEngine::kBlock);
        for (int b = 0; b < blocks; ++b) {
            real.render(1);
            if (b % 2 == 1) advance(kTick);
        }
        advance(kTick);
    }
    bool shows(const std::string& text) const { return view->plan().find(text) != nullptr; }
    std::vector<float> telemetry() {
        std::vector<float> r(336, 0.0f);
        orve_voice_sim_telemetry(real.h(), r.data(), 336);
        return r;
    }
    void picture(const QString& suffix) {
        QImage img(view->size(), QImage::Format_RGBA8888);
        view->render(&img);
        Pic::save(img, suffix);
    }

    QvVocalTractView* view = nullptr;
};

TEST_F(VocalTractView, RestsBeforeTelemetryAndWithoutSungVoices) {
    make(facade->engine());
    EXPECT_EQ(view->objectName(), "qv-vocal-tract-skin");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(view)->text(QAccessible::Name), "Vocal tract visualizer");
    ASSERT_NE(view->tract(), nullptr) << "made when first shown";
    EXPECT_TRUE(view->ticking());
    advance(kTick * 3);
    const VocalTractPlan p = view->plan();
    EXPECT_TRUE(p.resting);
    EXPECT_FALSE(p.active);
    EXPECT_TRUE(shows("VOCAL TRACT"));
    EXPECT_TRUE(shows("Choose Vocal Synth in the EXCITER menu to bring it to life"));
    EXPECT_TRUE(shows("18.5 cm"));
    picture("_800x520_resting");

    // An engine at 22.05 kHz has no sung voices, and no engine at all publishes nothing.
    std::unique_ptr<::OrvaneEngine, void (*)(::OrvaneEngine*)> slow(orve_create(512, 22050.0), &orve_destroy);
    OrvaneKit::OrvaneEngine slowEngine(OrvaneKit::OrvaneEngine::adopting, slow.get(), 22050.0, 512);
    orve_set_voice_sim(slow.get(), true);
    orve_set_exciter_mode(slow.get(), 6);
    OrvaneKit::OrvaneEngine none(OrvaneKit::OrvaneEngine::adopting, nullptr, 48000.0, 512);
    for (OrvaneKit::OrvaneEngine* e : {&slowEngine, &none}) {
        delete view;
        make(*e, {400, 300});
        orve_note_on(slow.get(), 69, 100);
        advance(kTick * 3);
        const VocalTractPlan q = view->plan();
        EXPECT_TRUE(q.resting);
        EXPECT_TRUE(shows("VOCAL TRACT"));
        EXPECT_DOUBLE_EQ(q.s, 0.85);
    }
    picture("_400x300_resting");
}

TEST_F(VocalTractView, TheSungVoiceChosenButSilentKeepsTheHint) {
    make(facade->engine());
    singWithTheSungVoice();
    play(0.2);
    const std::vector<float> r = telemetry();
    EXPECT_EQ(r[0], 1.0f) << "the engine marks the record as filled from a voice";
    EXPECT_EQ(r[1], 0.0f) << "but no voice rendered";
    EXPECT_FALSE(view->plan().active);
    EXPECT_TRUE(shows("VOCAL TRACT"));
}

TEST_F(VocalTractView, SingingA4ThenSilence) {
    make(facade->engine());
    singWithTheSungVoice();
    orve_note_on(real.h(), 69, 110);
    play(1.0);
    const std::vector<float> r = telemetry();
    VocalTractPlan p = view->plan();
    ASSERT_TRUE(p.active);
    EXPECT_EQ(p.sections, 36);
    EXPECT_EQ(p.throat, 18);
    char length[32];
    std::snprintf(length, sizeof length, "%.1f cm", static_cast<double>(r[4]) + static_cast<double>(r[5]));
    EXPECT_TRUE(shows(length)) << length;
    EXPECT_TRUE(shows("A4"));
    bool hz = false;
    for (const auto& t : p.texts) {
        int value = 0;
        if (std::sscanf(t.text.c_str(), "%d Hz", &value) == 1 && t.text.find(" Hz") != std::string::npos) {
            hz = true;
            EXPECT_GE(value, 438);
            EXPECT_LE(value, 446);
        }
    }
    EXPECT_TRUE(hz);
    EXPECT_DOUBLE_EQ(p.outlineOpacity, 1.0);
    double lit = 0;
    for (int i = 0; i < p.sections; ++i) lit = std::max(lit, p.stops[static_cast<std::size_t>(i)].opacity);
    EXPECT_GT(lit, 0.0) << "the pressure lights the tube";
    picture("_800x520_A4");

    orve_note_off(real.h(), 69);
    play(0.5);
    picture("_800x520_after_0_5s");
    play(0.7);
    p = view->plan();
    EXPECT_FALSE(p.active);
    EXPECT_TRUE(shows("Choose Vocal Synth in the EXCITER menu to bring it to life"));
    EXPECT_FALSE(p.resting);
    const auto shape = view->tract()->areas;
    play(0.3);
    EXPECT_EQ(view->tract()->areas, shape) << "silent, the tract keeps its last shape";
}

TEST_F(VocalTractView, ALyricWord) {
    make(facade->engine());
    singWithTheSungVoice();
    facade->engine().setVocalWords("hello bright world");
    real.render(2); // the words reach the voices at a block
    orve_note_on(real.h(), 60, 110);
    play(0.4);
    EXPECT_EQ(telemetry()[10], 1000.0f);
    EXPECT_TRUE(shows("hello"));
    picture("_800x520_word");
}

TEST_F(VocalTractView, ThreeVoices) {
    make(facade->engine());
    singWithTheSungVoice();
    orve_set_resonator_polyphony(real.h(), 4);
    real.render(2); // the polyphony takes effect at a block
    for (int note : {57, 61, 64}) orve_note_on(real.h(), note, 110);
    play(0.5);
    EXPECT_TRUE(shows("LEAD OF 3 VOICES"));
    picture("_800x520_three_voices");
    view->resize(400, 300);
    advance(kTick);
    picture("_400x300_three_voices");
    // The skin picker's picture of this skin: the view drawn in a square, smoothed down.
    view->resize(396, 396);
    advance(kTick);
    QImage square(view->size(), QImage::Format_RGB32);
    view->render(&square);
    Pic::saveThumbnail(
        square, QString::fromStdString(skinThumbnailAssetName(OrvaneKit::VisualizerSkinID::vocalTract)));
}

TEST_F(VocalTractView, TicksOnlyWhileShown) {
    make(facade->engine());
    const int frames = view->frames();
    advance(kTick * 4);
    EXPECT_GE(view->frames(), frames + 1);
    view->hide();
    turn();
    EXPECT_FALSE(view->ticking());
    const int hidden = view->frames();
    advance(kTick * 4);
    EXPECT_EQ(view->frames(), hidden);
}

} // namespace
