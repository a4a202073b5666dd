// The text-image cache on real QImage canvases with the shipped JetBrains Mono: the frame
// protocols (nothing rendered in a frame whose key scale changed, 32 renders a frame, oversized
// entries handed out but not kept, clock eviction with a second chance, key scales shared by
// eighths, a new display scale or colour scheme empties it), snapping, the process switch, and a
// long random run in which the byte count always matches the stored entries.
#include "signalbench/QvBenchTextCache.h"
#include "signalbench/model/QvBenchLabels.h"

#include "KitTestApp.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

using namespace MirelumeApp;

// Fixture for the tests below: one cache, one font of size 10 and weight 500, and one opaque
// colour. The helpers read the cache's own fields, such as index and slotEntries, so a test can
// check what is stored without going through lookup, which may render or mark a slot as hit.
class BenchTextCache : public ::testing::Test {
public:
    BenchTextCache() { MirelumeTest::kitApp(); }

    // Starts a frame in the order the tests keep: begin with the display scale and colour scheme,
    // then setTransform with the render scale. The key scale is settled after both, so lookups
    // come after this call.
    void frame(qreal displayScale = 1, qreal scale = 1, bool dark = true) {
        cache.begin({displayScale, dark});
        cache.setTransform(scale, {});
    }
    // Looks in the index with the cache's current key scale. An entry stored under another key
    // scale therefore reads as absent, although it may still hold a slot.
    bool has(const QString& s) const {
        return cache.index.count(
                   QvBenchTextCache::Key{s, font.size, font.weight, color.rgba(), cache.keyScale}) > 0;
    }
    // Adds up the bytes slot by slot instead of reading the running counter, so a comparison with
    // cache.bytes shows a store or an eviction that changed one and not the other.
    std::int64_t storedBytes() const {
        std::int64_t sum = 0;
        for (const auto& e : cache.slotEntries)
            if (e) sum += e->bytes;
        return sum;
    }
    int usedSlots() const {
        int n = 0;
        for (const auto& e : cache.slotEntries) n += e.has_value();
        return n;
    }
    // Gives each number its own text and so its own key; a loop over i produces a miss for each
    // new i.
    static QString line(int i) { return QString("L%1").arg(i); }

    QvBenchTextCache cache;
    QvBenchFont font = QvBenchFont::make(10, 500);
    QColor color{232, 220, 196};
};

TEST_F(BenchTextCache, FrameProtocols) {
    struct Case {
        const char* name;
        std::function<void(BenchTextCache&)> run;
    };
    const Case cases[] = {
        {"the first frame renders nothing, the second at most 32, the 33rd line waits a frame",
         [](BenchTextCache& t) {
             // A fresh cache has not seen this key scale before, so the lookup comes back empty
             // and the render count stays at 0.
             t.frame();
             EXPECT_FALSE(t.cache.lookup("12.5", t.font, t.color));
             EXPECT_EQ(t.cache.renders, 0);
             t.frame();
             int got = 0;
             for (int i = 0; i < 33; ++i) got += t.cache.lookup(line(i), t.font, t.color).has_value();
             EXPECT_EQ(got, 32);
             EXPECT_FALSE(t.has(line(32)));
             t.frame();
             EXPECT_TRUE(t.cache.lookup(line(32), t.font, t.color));
             EXPECT_EQ(t.cache.renders, 33);
             EXPECT_TRUE(t.cache.lookup(line(0), t.font, t.color)) << "a hit needs no render";
             EXPECT_EQ(t.cache.renders, 33);
         }},
        {"an oversized line is handed out but not kept",
         [](BenchTextCache& t) {
             // Two frames are needed: the first at a new key scale renders nothing, and without
             // the second the lookup would be empty for that reason and not because of the size.
             t.frame(2);
             t.frame(2);
             const QvBenchFont huge = QvBenchFont::make(200);
             const auto entry = t.cache.lookup("88", huge, t.color);
             ASSERT_TRUE(entry);
             // The entry must really be above the limit, or the two checks that nothing was stored
             // would prove nothing.
             EXPECT_GT(entry->bytes, QvBenchTextCache::kLargestEntry);
             EXPECT_EQ(t.cache.bytes, 0);
             EXPECT_TRUE(t.cache.index.empty());
         }},
        {"a full cache evicts the first unreferenced slot after the hand",
         [](BenchTextCache& t) {
             t.frame();
             for (int i = 0; i < QvBenchTextCache::kSlots; ++i) {
                 // Each group of 32 lines gets its own frame, because one more miss in the same
                 // frame would come back empty. The frame opened before the loop only settles the
                 // key scale.
                 if (i % 32 == 0) t.frame();
                 ASSERT_TRUE(t.cache.lookup(line(i), t.font, t.color)) << i;
             }
             ASSERT_EQ(t.usedSlots(), QvBenchTextCache::kSlots);
             // Free slots are taken from the back of the free list, where slot 0 stands, so the
             // first line rendered lies in slot 0 and line i in slot i. The eviction checks below
             // depend on that.
             EXPECT_EQ(*t.cache.slotKeys[0], (QvBenchTextCache::Key{line(0), 10, 500, t.color.rgba(), 1}))
                 << "slot 0 went first";
             t.frame();
             ASSERT_TRUE(t.cache.lookup(line(0), t.font, t.color)); // slot 0 hit since the last sweep
             ASSERT_TRUE(t.cache.lookup("new", t.font, t.color));
             EXPECT_TRUE(t.has(line(0))) << "a slot hit since the last sweep survives";
             EXPECT_FALSE(t.has(line(1)));
             EXPECT_TRUE(t.has("new"));
             EXPECT_EQ(t.cache.hand, 2);
             EXPECT_FALSE(t.cache.referenced[0]) << "its second chance is used";
             ASSERT_TRUE(t.cache.lookup("newer", t.font, t.color));
             EXPECT_FALSE(t.has(line(2)));
             EXPECT_EQ(t.cache.bytes, t.storedBytes());
         }},
        {"render scales 1.70 and 1.74 share entries; 1.90 renders nothing in its first frame",
         [](BenchTextCache& t) {
             // The key scale is the nearest eighth: 1.70 x 8 = 13.6 rounds to 14, which gives
             // 1.75. 1.74 x 8 = 13.92 also rounds to 14, so the frame at 1.74 counts as unchanged
             // and finds the same entry.
             t.frame(1, 1.70);
             t.frame(1, 1.70);
             ASSERT_TRUE(t.cache.lookup("x", t.font, t.color));
             EXPECT_EQ(t.cache.keyScale, 1.75);
             t.frame(1, 1.74);
             EXPECT_FALSE(t.cache.scaleChanged);
             ASSERT_TRUE(t.cache.lookup("x", t.font, t.color));
             EXPECT_EQ(t.cache.renders, 1);
             // 1.90 x 8 = 15.2 rounds to 15, which gives 1.875. This is a new key scale, so the
             // stored "x" does not match and nothing may be rendered in this frame; the entry at
             // 1.75 keeps its slot.
             t.frame(1, 1.90);
             EXPECT_EQ(t.cache.keyScale, 1.875);
             EXPECT_FALSE(t.cache.lookup("x", t.font, t.color));
             EXPECT_FALSE(t.cache.lookup("y", t.font, t.color));
             EXPECT_EQ(t.cache.renders, 1);
             EXPECT_EQ(t.cache.index.size(), 1u) << "old entries are not flushed, they age out";
         }},
        {"a new display scale or colour scheme empties everything",
         [](BenchTextCache& t) {
             t.frame();
             t.frame();
             for (int i = 0; i < 5; ++i) ASSERT_TRUE(t.cache.lookup(line(i), t.font, t.color));
             // Five stores into free slots leave the hand alone, so it is moved by hand to make
             // its return to 0 visible.
             t.cache.hand = 7;
             t.frame(1, 1, false);
             EXPECT_TRUE(t.cache.index.empty());
             EXPECT_EQ(t.cache.bytes, 0);
             EXPECT_EQ(t.cache.hand, 0);
             // All slots are free again, with slot 0 at the back, so the refill starts in the same
             // order as in a new cache.
             EXPECT_EQ(t.cache.freeSlots.size(), static_cast<std::size_t>(QvBenchTextCache::kSlots));
             EXPECT_EQ(t.cache.freeSlots.back(), 0);
             // A new colour scheme leaves the key scale at 1, so this frame may render at once.
             // The stored line also gives the following change of display scale something to
             // empty.
             ASSERT_TRUE(t.cache.lookup(line(0), t.font, t.color));
             t.frame(2, 1, false);
             EXPECT_TRUE(t.cache.index.empty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so each starts with a new cache; render counts, the hand
        // and the last key scale would otherwise carry over. A failed ASSERT inside a case leaves
        // that case's function only, and the loop goes on.
        cache = QvBenchTextCache();
        c.run(*this);
    }
}

TEST_F(BenchTextCache, SnapLandsOnWholeDevicePixels) {
    cache.begin({2, true});
    cache.setTransform(0.5, QPointF(10.25, 0));
    // Traced in device pixels: 2 x (0.5 x 3.3 + 10.25) = 23.8 rounds to 24, and back again (24 / 2
    // - 10.25) / 0.5 = 3.5. The offset takes part in the rounding, so the result need not be a
    // whole number itself.
    EXPECT_DOUBLE_EQ(cache.snap(QPointF(3.3, 0)).x(), 3.5);
    cache.begin({1, true});
    cache.setTransform(1, {});
    EXPECT_EQ(cache.snap(QPointF(4.5, 2.49)), QPointF(5, 2));
}

TEST_F(BenchTextCache, OnlyZeroSwitchesTheCacheOff) {
    EXPECT_TRUE(QvBenchTextCache::disabledIn({{"QV_BENCH_TEXT_CACHE", "0"}}));
    EXPECT_FALSE(QvBenchTextCache::disabledIn({{"QV_BENCH_TEXT_CACHE", "1"}}));
    EXPECT_FALSE(QvBenchTextCache::disabledIn({{"QV_BENCH_TEXT_CACHE", ""}}));
    EXPECT_FALSE(QvBenchTextCache::disabledIn({}));
    // The second argument is the off switch: with true the active pointer stays null even though a
    // cache is given.
    QvBenchTextCache::publish(&cache, true);
    EXPECT_EQ(QvBenchTextCache::active, nullptr);
    QvBenchTextCache::publish(&cache, false);
    EXPECT_EQ(QvBenchTextCache::active, &cache);
    // The active pointer is static while the cache belongs to this fixture, so it is cleared
    // before the fixture goes away and later tests do not find a dangling pointer.
    QvBenchTextCache::publish(nullptr, false);
    EXPECT_EQ(QvBenchTextCache::active, nullptr);
}

TEST_F(BenchTextCache, TheByteCountMatchesTheStoredEntriesThroughALongRun) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> number(-130.0f, 310.0f);
    const QString names[] = {"RES A", "CLOUD", "OUTPUT", "p99", "BPM", "GRAINS"};
    const QString units[] = {"dB", "ms", "%", "Hz", "µs"};
    const QvBenchFont fonts[] = {QvBenchFont::make(9), QvBenchFont::make(11, 600),
                                 QvBenchFont::make(24, 700)};
    int lookups = 0;
    for (int f = 0; f < 600; ++f) {
        cache.begin({2, true});
        cache.setTransform(1, {});
        // 200 frames of 34 and 400 of 33 make exactly 20000 lookups. Both counts lie above the 32
        // renders of a frame, so a frame of misses runs into the limit as well.
        const int perFrame = f % 3 == 0 ? 34 : 33;
        for (int i = 0; i < perFrame && lookups < 20000; ++i, ++lookups) {
            // Seven texts in ten are numbers from a wide range, which keep bringing new keys; the
            // rest are a few names and units that come back often and produce hits.
            const int pick = static_cast<int>(random() % 10);
            QString s = pick < 7   ? QString::fromStdString(QvBenchLabels::tenths(number(random)))
                        : pick < 9 ? names[random() % 6]
                                   : units[random() % 5];
            cache.lookup(s, fonts[random() % 3], color);
        }
        ASSERT_EQ(cache.bytes, storedBytes()) << "frame " << f;
        ASSERT_LE(cache.bytes, QvBenchTextCache::kByteBudget);
        ASSERT_LE(usedSlots(), QvBenchTextCache::kSlots);
        // One key for each used slot: an eviction that left its key in the index would show here.
        ASSERT_EQ(static_cast<int>(cache.index.size()), usedSlots());
    }
    EXPECT_EQ(lookups, 20000);
    EXPECT_GT(cache.renders, 1024) << "the run went past the slots";
}

TEST_F(BenchTextCache, TheBudgetIsNeverExceeded) {
    frame(2);
    frame(2);
    QvBenchTextCache::Entry big;
    big.bytes = QvBenchTextCache::kLargestEntry;
    // Entries without an image go straight into insert, so the sizes are exact and no rendering is
    // involved. Sixteen of the largest allowed size fill the budget to the byte.
    for (int i = 0; i < 16; ++i) cache.insert({line(i), 10, 400, 0, 2}, big);
    EXPECT_EQ(cache.bytes, QvBenchTextCache::kByteBudget) << "exactly the budget is allowed";
    // The seventeenth entry fits only after another has gone, so both the byte count and the 16
    // keys stay as they were.
    cache.insert({"one more", 10, 400, 0, 2}, big);
    EXPECT_EQ(cache.bytes, QvBenchTextCache::kByteBudget);
    EXPECT_EQ(cache.bytes, storedBytes());
    EXPECT_EQ(cache.index.size(), 16u);
}

} // namespace

namespace {

// The lowest row of an image with any ink.
int lastInkedRow(const QImage& image) {
    // Stays -1 for an image with no ink at all; rows are scanned downwards, so the last one
    // assigned is the lowest.
    int last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) last = y;
    return last;
}

// A small canvas of a 1x screen renders below scale 1: the glyphs shrink with the image, so the
// letters stand on the baseline with the descent's blank rows below them.
TEST_F(BenchTextCache, LinesRenderAtScalesBelowOne) {
    // 0.703125 x 8 = 5.625 lies between two eighths, so the size check below is also made at a
    // scale that is not a multiple of an eighth.
    for (qreal scale : {0.5, 0.703125, 1.0}) {
        SCOPED_TRACE(scale);
        QvBenchTextCache fresh;
        for (int f = 0; f < 2; ++f) {
            fresh.begin({1, true});
            fresh.setTransform(scale, {});
        }
        const std::optional<QvBenchTextCache::Entry> entry = fresh.lookup("WWWW", font, color);
        ASSERT_TRUE(entry);
        // The entry's size is in drawing units; times the scale it must give the image's width in
        // pixels, or the line would be stretched when drawn.
        EXPECT_NEAR(entry->size.width() * scale, entry->image.width(), 1e-9);
        // A W has no descender, so its lowest ink belongs at the baseline; 1.5 rows are left for
        // rounding and soft edges.
        EXPECT_NEAR(lastInkedRow(entry->image), entry->baselineInImage * scale, 1.5);
        EXPECT_LT(lastInkedRow(entry->image), entry->image.height() - 1);
    }
}

} // namespace
