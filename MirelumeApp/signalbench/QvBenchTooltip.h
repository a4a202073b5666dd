#pragma once
// The hover tooltip on Qt: a cache holding the laid-out text of the current key (rebuilt and
// measured only when the key changes), and the rounded box drawn next to the pointer, kept inside
// the canvas. Lines break only at "\n", and the box is sized from the text as drawn, so a long line
// never runs out of it.
#include "signalbench/model/QvBenchTipKey.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStaticText>
#include <QString>

#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace MirelumeApp {

class QvBenchTooltipCache {
public:
    const QvBenchTipKey& key() const { return key_; }
    const std::optional<QString>& text() const { return text_; }
    QSizeF size() const { return size_; }
    // The text's lines laid out once, drawn every frame; and their pitch.
    const std::vector<QStaticText>& lines() const { return lines_; }
    qreal lineSpacing() const { return lineSpacing_; }
    // Texts built and measured so far (tests read it).
    int builds() const { return builds_; }

    // Keeps the text when `key` equals the held key; otherwise stores the key and, unless it is
    // `none`, builds the text with `build` (a callable returning UTF-8) and measures it.
    template <class Build> void refresh(const QvBenchTipKey& key, Build&& build) {
        if (key == key_) return;
        key_ = key;
        if (key == QvBenchTipKey::none()) {
            drop();
            return;
        }
        store(build());
    }

private:
    void drop();
    void store(const std::string& utf8);

    QvBenchTipKey key_;
    std::optional<QString> text_;
    QSizeF size_{0, 0};
    std::vector<QStaticText> lines_;
    qreal lineSpacing_ = 0;
    int builds_ = 0;
};

namespace QvBenchTips {

// The size of `text` in the tooltip font, lines broken only at "\n".
QSizeF measure(const QString& text);
// The box for a text of `textSize` at hover point `at` on a `canvas`: right of and below the
// pointer, flipped left or up where it would leave the canvas, never closer than 4 points to the
// left or top edge.
QRectF box(QSizeF textSize, QPointF at, QSizeF canvas);
// Draws the cached text's box and text; nothing without a text.
void drawTooltip(QPainter& painter, const QvBenchTooltipCache& cache, QPointF at, QSizeF canvas);

} // namespace QvBenchTips

} // namespace MirelumeApp
