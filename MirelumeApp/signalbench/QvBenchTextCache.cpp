/*
 * Keeps rendered text lines in a fixed set of slots, found through a hash index from key to slot
 * number. A frame runs begin, which empties the cache when the display scale or colour scheme
 * changed, then setTransform, which fixes the scale used in keys, and then lookup for each line. A
 * lookup answers from a slot, renders and inserts a new image, or returns nothing so that the
 * caller draws directly. Index, slot vectors, free list and byte total describe the same entries
 * and must change together.
 */
#include "signalbench/QvBenchTextCache.h"

#include "signalbench/model/QvBenchDiag.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <functional>

namespace MirelumeApp {

namespace {

qreal roundHalfAway(qreal x) { return std::round(x); }

} // namespace

QvBenchEnvironment QvBenchEnvironment::of(const QImage& image) {
    // Qt 6.4 has no colour-scheme query: the window colour's lightness tells dark from light.
    const bool dark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    return {image.devicePixelRatio(), dark};
}

QvBenchTextCache* QvBenchTextCache::active = nullptr;

bool QvBenchTextCache::disabledIn(const QvEnvironment& env) {
    const std::optional<std::string_view> value = envValue(env, "QV_BENCH_TEXT_CACHE");
    return value && *value == "0";
}

bool QvBenchTextCache::disabled() {
    static const bool off = disabledIn(processEnvironment());
    return off;
}

void QvBenchTextCache::publish(QvBenchTextCache* cache, bool off) { active = off ? nullptr : cache; }

std::size_t QvBenchTextCache::KeyHash::operator()(const Key& key) const noexcept {
    std::size_t h = qHash(key.string);
    // Each step folds in the hash so far, so the order of the fields matters. All five fields that
    // equality compares take part.
    const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(std::hash<qreal>{}(key.size));
    mix(static_cast<std::size_t>(key.weight));
    mix(static_cast<std::size_t>(key.color));
    mix(std::hash<qreal>{}(key.scale));
    return h;
}

void QvBenchTextCache::begin(const QvBenchEnvironment& environment) {
    missesThisFrame = 0;
    // The scale starts at 0 and the scheme unset, so the first frame also passes through here.
    if (environment.displayScale != displayScale || colorSchemeDark != environment.dark) {
        removeAll();
        displayScale = environment.displayScale;
        colorSchemeDark = environment.dark;
    }
}

void QvBenchTextCache::removeAll() {
    index.clear();
    for (auto& e : slotEntries) e.reset();
    for (auto& k : slotKeys) k.reset();
    std::fill(referenced.begin(), referenced.end(), false);
    freeSlots.clear();
    // Filled from the top down so that pop_back hands out slot 0 first.
    for (int i = static_cast<int>(slotEntries.size()) - 1; i >= 0; --i) freeSlots.push_back(i);
    hand = 0;
    bytes = 0;
}

void QvBenchTextCache::setTransform(qreal scale, QPointF o) {
    frameScale = scale;
    origin = o;
    // The floor keeps the scale positive, because render later divides by it.
    renderScale = std::max(scale * displayScale, qreal(0.01));
    // Keys use the scale rounded to eighths, so tiny changes reuse existing images: 1.30 * 8 =
    // 10.4 rounds to 10 and gives 1.25. Rendering itself uses the unrounded renderScale.
    const qreal k = roundHalfAway(renderScale * 8) / 8;
    scaleChanged = k != keyScale;
    keyScale = k;
}

QPointF QvBenchTextCache::snap(QPointF p) const {
    // Maps the point to device pixels, rounds, and maps back. With a frame scale of 1.5, a display
    // scale of 2 and the origin at 0, x = 10.1 becomes 30.3, rounds to 30 and returns as 10. A
    // scale product that is not positive leaves the point alone, which avoids dividing by zero.
    const qreal s = frameScale, d = displayScale;
    if (!(s * d > 0)) return p;
    const qreal qx = roundHalfAway((p.x() * s + origin.x()) * d);
    const qreal qy = roundHalfAway((p.y() * s + origin.y()) * d);
    return {(qx / d - origin.x()) / s, (qy / d - origin.y()) / s};
}

std::optional<QvBenchTextCache::Entry>
QvBenchTextCache::lookup(const QString& string, const QvBenchFont& font, const QColor& color) {
    Key key{string, font.size, font.weight, color.rgba(), keyScale};
    QvBenchDiag* diag = QvBenchDiag::active();
    if (const auto it = index.find(key); it != index.end()) {
        const auto slot = static_cast<std::size_t>(it->second);
        if (slotEntries[slot]) {
            // Marks the slot as recently used, which earns it one pass of the clock hand.
            referenced[slot] = true;
            if (diag) diag->countTextHit();
            return slotEntries[slot];
        }
    }
    if (scaleChanged || missesThisFrame >= kRendersPerFrame) return std::nullopt;
    // Counted before rendering, so a failed attempt also uses up part of the frame's allowance;
    // renders counts successes only.
    ++missesThisFrame;
    std::optional<Entry> entry = render(key, font, color);
    if (!entry) return std::nullopt;
    ++renders;
    insert(key, *entry);
    if (diag) diag->countTextMiss();
    return entry;
}

void QvBenchTextCache::insert(const Key& key, Entry entry) {
    // An oversized entry is not stored, but lookup still returns it for the current draw.
    if (entry.bytes > kLargestEntry) return;
    if (slotEntries.empty()) {
        slotEntries.assign(kSlots, std::nullopt);
        slotKeys.assign(kSlots, std::nullopt);
        referenced.assign(kSlots, false);
        freeSlots.reserve(kSlots);
        for (int i = kSlots - 1; i >= 0; --i) freeSlots.push_back(i);
    }
    // Evicts until there is both a free slot and room in the budget; many small entries run out of
    // slots first, large ones out of bytes.
    while (!(!freeSlots.empty() && bytes + entry.bytes <= kByteBudget)) {
        if (!evictOne()) break;
    }
    // Declines rather than exceeds its budget.
    if (freeSlots.empty() || bytes + entry.bytes > kByteBudget) return;
    const int slot = freeSlots.back();
    freeSlots.pop_back();
    const auto s = static_cast<std::size_t>(slot);
    bytes += entry.bytes;
    slotEntries[s] = std::move(entry);
    slotKeys[s] = key;
    // A new entry starts unmarked, so without a later hit it goes the first time the hand reaches
    // it.
    referenced[s] = false;
    index[key] = slot;
}

bool QvBenchTextCache::evictOne() {
    if (index.empty()) return false;
    // Ends within two rounds: a non-empty index means some slot is filled, and the first round
    // clears the marks it passes.
    for (;;) {
        const int i = hand;
        hand = (i + 1) % kSlots;
        const auto s = static_cast<std::size_t>(i);
        if (!slotEntries[s]) continue;
        if (referenced[s]) {
            referenced[s] = false;
            continue;
        }
        if (slotKeys[s]) index.erase(*slotKeys[s]);
        bytes -= slotEntries[s]->bytes;
        slotEntries[s].reset();
        slotKeys[s].reset();
        freeSlots.push_back(i);
        return true;
    }
}

std::optional<QvBenchTextCache::Entry> QvBenchTextCache::render(const Key& key, const QvBenchFont& font,
                                                                const QColor& color) const {
    const QFontMetricsF metrics(font.font);
    const qreal advance = metrics.horizontalAdvance(key.string);
    const qreal ascent = metrics.ascent(), descent = metrics.descent();
    const qreal rs = renderScale;
    // For an advance of 30, ascent plus descent of 12 and a scale of 2, the image is 68 by 32
    // pixels, 34 by 16 points, and takes 8704 bytes.
    const qreal w = std::ceil((advance + 2 * kPadding) * rs);
    const qreal h = std::ceil((ascent + descent + 2 * kPadding) * rs);
    // The negated comparisons also reject NaN, before the casts to int.
    if (!(w > 0) || !(h > 0) || w > 32767 || h > 32767) return std::nullopt;
    QImage image(static_cast<int>(w), static_cast<int>(h), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return std::nullopt;
    image.fill(Qt::transparent);
    {
        // Scaled by hand: a painter applies an image's device pixel ratio only above 1, and the
        // full layout renders below 1 on a small canvas of a 1x screen.
        QPainter p(&image);
        p.scale(rs, rs);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setFont(font.font);
        p.setPen(color);
        p.drawText(QPointF(kPadding, kPadding + ascent), key.string);
    }
    // Set only after painting, so the ratio cannot add to the manual scaling above.
    image.setDevicePixelRatio(rs);
    Entry entry;
    entry.width = advance;
    entry.baselineFromBottom = 0.24 * font.size;
    entry.advance = advance;
    entry.baselineInImage = ascent + kPadding;
    entry.size = QSizeF(w / rs, h / rs);
    entry.bytes = static_cast<std::int64_t>(w) * static_cast<std::int64_t>(h) * 4;
    entry.image = std::move(image);
    return entry;
}

} // namespace MirelumeApp
