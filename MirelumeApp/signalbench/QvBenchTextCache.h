#pragma once
// Rendered text lines for the bench: each distinct short line is rendered once into a small image
// and afterwards only blitted, snapped to whole device pixels. 1024 slots with clock (second-
// chance) replacement, never more than 8 MiB of pixels, at most 32 new lines rendered a frame; in
// the frame whose key scale changed nothing is rendered. Lines the cache declines are drawn
// directly by the painter (QvBenchPainter.h).
//
// Per frame: `begin` with the frame's environment, `publish` the cache as `active` (unless the
// process switched the cache off with QV_BENCH_TEXT_CACHE=0), the layout calls `setTransform` and
// draws, then `publish(nullptr)`. Main thread only.
#include "signalbench/QvBenchFont.h"
#include "model/QvEnvironment.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace MirelumeApp {

// What a frame is drawn into: the image's device pixel ratio and the colour scheme.
struct QvBenchEnvironment {
    qreal displayScale = 1;
    bool dark = true;

    // The device pixel ratio of `image`; dark or light from the lightness of the application
    // palette's window colour.
    static QvBenchEnvironment of(const QImage& image);
};

class QvBenchTextCache {
public:
    static constexpr int kSlots = 1024;
    static constexpr std::int64_t kByteBudget = 8388608;
    static constexpr std::int64_t kLargestEntry = 524288;
    static constexpr int kRendersPerFrame = 32;
    static constexpr qreal kPadding = 2;

    struct Key {
        QString string;
        qreal size = 0;
        int weight = 400;
        QRgb color = 0; // 8-bit RGBA
        qreal scale = 0;

        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept;
    };
    struct Entry {
        QImage image;
        // The line's advance in points (Qt measures width and advance alike).
        qreal width = 0;
        // The text box's bottom below the baseline: 0.24 x size.
        qreal baselineFromBottom = 0;
        qreal advance = 0;
        // From the image's top edge down to the baseline: ascent + 2.
        qreal baselineInImage = 0;
        // In points: pixel size over the render scale.
        QSizeF size;
        std::int64_t bytes = 0;
    };

    // The cache of the frame being drawn, or none; valid only during that frame's drawing.
    static QvBenchTextCache* active;
    // QV_BENCH_TEXT_CACHE is exactly "0" in this environment.
    static bool disabledIn(const QvEnvironment& env);
    // The process's switch, read once.
    static bool disabled();
    // Makes `cache` the active one, unless the cache is switched off; null ends the frame.
    static void publish(QvBenchTextCache* cache, bool off = disabled());

    void begin(const QvBenchEnvironment& environment);
    void removeAll();
    void setTransform(qreal scale, QPointF origin);
    // The entry to blit for a line, or none (draw it directly). A copy: the image is shared, not
    // copied.
    std::optional<Entry> lookup(const QString& string, const QvBenchFont& font, const QColor& color);
    // A layout point moved to the nearest whole device pixel.
    QPointF snap(QPointF p) const;

    // ---- state (read by tests and diagnostics) ----
    std::unordered_map<Key, int, KeyHash> index;
    std::vector<std::optional<Entry>> slotEntries;
    std::vector<std::optional<Key>> slotKeys;
    std::vector<bool> referenced;
    std::vector<int> freeSlots;
    int hand = 0;
    std::int64_t bytes = 0;
    qreal displayScale = 0;
    std::optional<bool> colorSchemeDark;
    qreal frameScale = 1;
    QPointF origin;
    qreal renderScale = 1;
    qreal keyScale = 0;
    bool scaleChanged = true;
    int missesThisFrame = 0;
    // Lines rendered since creation (tests count renders with it).
    std::int64_t renders = 0;

    void insert(const Key& key, Entry entry);
    bool evictOne();
    std::optional<Entry> render(const Key& key, const QvBenchFont& font, const QColor& color) const;
};

} // namespace MirelumeApp
