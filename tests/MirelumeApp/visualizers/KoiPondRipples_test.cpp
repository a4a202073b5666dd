// The koi pond's ripples without a GPU: amplitudes of notes and chords, the phrase's march with its
// bounces, a new phrase at a hashed place after a pause, the ring of 24, and the pointer's ripples.
#include "visualizers/KoiPondRipples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

using namespace MirelumeApp;

VizFrameInput at(double time, std::vector<VizNoteOnset> onsets = {}) {
    VizFrameInput f;
    f.time = time;
    f.dt = 1.0f / 60.0f;
    f.noteOnsets = std::move(onsets);
    return f;
}

int live(const KoiRippleField& field) {
    int n = 0;
    for (const KoiRipple& r : field.records()) n += r.amp > 0 ? 1 : 0;
    return n;
}

TEST(KoiPondRipples, OnsetsRingByVelocityAndChordSize) {
    struct Case {
        float velocity;
        std::int64_t count;
        float amp;
    } cases[] = {{1, 4, 1.0f},
                 {1, 7, 1.0f},
                 {0, 1, 0.525f},
                 {0.5f, 2, 0.975f},
                 {0.2f, 1, 0.6f * 1.05f},
                 {std::numeric_limits<float>::quiet_NaN(), 1, 0.525f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(KoiRippleField::onsetAmp({0, 60, c.velocity, c.count}), c.amp)
            << c.velocity << " " << c.count;

    // A chord of four in one frame is one ripple of amplitude 1 at the march's start.
    KoiStyle style;
    KoiRippleField field(style);
    field.update(at(5.0, {{0, 60, 1, 1}, {1, 64, 1, 1}, {2, 67, 1, 1}, {3, 71, 1, 1}}), 1.0f / 60,
                 {0.5f, 0.5f});
    EXPECT_EQ(live(field), 1);
    EXPECT_EQ(field.records()[0].amp, 1.0f);
    EXPECT_EQ(field.records()[0].birth, 5.0f);
    EXPECT_EQ(field.records()[0].x, field.marchPos().x);
    EXPECT_EQ(field.writeIndex(), 1);
}

TEST(KoiPondRipples, ANewPhraseStartsAtAHashedPlaceAndItsNotesMarchOnAndBounce) {
    KoiStyle style;
    KoiRippleField field(style);
    const double t0 = 1000.25;
    const float note = 62;
    field.update(at(t0, {{0, note, 0.8f, 1}}), 1.0f / 60, {0.5f, 0.5f});
    const float f971 = static_cast<float>(std::fmod(t0, 971.0)),
                f613 = static_cast<float>(std::fmod(t0, 613.0)),
                f431 = static_cast<float>(std::fmod(t0, 431.0));
    EXPECT_EQ(field.marchPos().x, 0.08f + 0.84f * koiDraw((3.1f * note + 1) * 78.233f + f971 * 12.9898f));
    EXPECT_EQ(field.marchPos().y,
              0.08f + 0.84f * koiDraw(f613 * 1.3f * 78.233f + (1.7f * note + 2) * 12.9898f));
    const float angle = 2 * std::numbers::pi_v<float> * koiDraw(note * 78.233f + f431 * 3 * 12.9898f);
    EXPECT_EQ(field.marchDir().x, std::cos(angle));
    EXPECT_TRUE(field.marchActive());

    // Forty notes 0.1 s apart: every step is 0.06 long unless it met a margin, every ripple stays
    // inside 0.08…0.92, and the march turns back at the margins.
    KoiPoint previous = field.marchPos();
    KoiPoint dir = field.marchDir();
    int bounces = 0;
    for (int k = 1; k <= 40; ++k) {
        field.update(at(t0 + 0.1 * k, {{0, note + static_cast<float>(k), 0.8f, 1}}), 1.0f / 60, {0.5f, 0.5f});
        const KoiPoint p = field.marchPos();
        const KoiPoint free{previous.x + 0.06f * dir.x, previous.y + 0.06f * dir.y};
        const bool clamped = free.x < 0.08f || free.x > 0.92f || free.y < 0.08f || free.y > 0.92f;
        if (!clamped) {
            EXPECT_EQ(p, free) << k;
        }
        bounces += clamped ? 1 : 0;
        EXPECT_GE(std::min(p.x, p.y), 0.08f);
        EXPECT_LE(std::max(p.x, p.y), 0.92f);
        const auto& r = field.records()[static_cast<std::size_t>(k % 24)];
        EXPECT_EQ(r.x, p.x);
        EXPECT_EQ(r.y, p.y);
        previous = p;
        dir = field.marchDir();
    }
    EXPECT_GE(bounces, 1);
    // The 25th ripple overwrote slot 0: 41 were raised, so slot 0 holds the 25th (k = 24) and
    // slot 16 the last.
    EXPECT_EQ(field.records()[0].birth, static_cast<float>(t0 + 0.1 * 24));
    EXPECT_EQ(field.writeIndex(), 41 % 24);

    // A frame without notes 0.6 s after the last ends the phrase; the next note starts a new one.
    const double last = t0 + 4.0;
    field.update(at(last + 0.59), 1.0f / 60, {0.5f, 0.5f});
    EXPECT_TRUE(field.marchActive());
    field.update(at(last + 0.6), 1.0f / 60, {0.5f, 0.5f});
    EXPECT_FALSE(field.marchActive());
    field.update(at(last + 0.7, {{0, note, 0.8f, 1}}), 1.0f / 60, {0.5f, 0.5f});
    const float g971 = static_cast<float>(std::fmod(last + 0.7, 971.0));
    EXPECT_EQ(field.marchPos().x, 0.08f + 0.84f * koiDraw((3.1f * note + 1) * 78.233f + g971 * 12.9898f));
}

TEST(KoiPondRipples, AGapOfAPhraseOrMoreStartsANewMarchEvenWithoutAQuietFrame) {
    KoiStyle style;
    KoiRippleField a(style), b(style);
    a.update(at(10.0, {{0, 60, 1, 1}}), 1.0f / 60, {0.5f, 0.5f});
    a.update(at(10.7, {{0, 60, 1, 1}}), 1.0f / 60, {0.5f, 0.5f});
    b.update(at(10.7, {{0, 60, 1, 1}}), 1.0f / 60, {0.5f, 0.5f});
    EXPECT_EQ(a.marchPos(), b.marchPos());
}

TEST(KoiPondRipples, ThePointerRipplesOnPressAndEvery028SecondsOfDragging) {
    KoiStyle style;
    KoiRippleField field(style);
    const KoiPoint pond{0.3f, 0.4f};
    VizFrameInput f = at(1.0);
    f.touch = {true, {0.3f, 0.6f}, {0, 0}, 0.6f, 1, 5};
    field.update(f, 1.0f / 60, pond);
    ASSERT_EQ(live(field), 1);
    EXPECT_EQ(field.records()[0], (KoiRipple{0.3f, 0.4f, 1.0f, 0.35f}));
    int spawnedAt = -1;
    for (int k = 1; k <= 40 && spawnedAt < 0; ++k) {
        f.time = 1.0 + k / 60.0;
        field.update(f, 1.0f / 60, pond);
        if (live(field) == 2) spawnedAt = k;
    }
    EXPECT_EQ(spawnedAt, 17) << "0.28 s of 60 Hz frames";
    EXPECT_FLOAT_EQ(field.touchTimer(), 0.28f);

    // A slow pointer leaves no more; a release and a new press raise one at once.
    f.touch.speed = 0.01f;
    for (int k = 0; k < 60; ++k) field.update(f, 1.0f / 60, pond);
    EXPECT_EQ(live(field), 2);
    f.touch.active = false;
    field.update(f, 1.0f / 60, pond);
    f.touch.active = true;
    field.update(f, 1.0f / 60, pond);
    EXPECT_EQ(live(field), 2) << "the same touch";
    f.touch.generation = 6;
    field.update(f, 1.0f / 60, pond);
    EXPECT_EQ(live(field), 3);

    field.reset();
    EXPECT_EQ(live(field), 0);
    EXPECT_EQ(field.writeIndex(), 0);
    EXPECT_FALSE(field.marchActive());
    EXPECT_EQ(field.records()[5].birth, -1000.0f);
}

} // namespace
