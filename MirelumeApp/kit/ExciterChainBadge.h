#pragma once
// A compact, text-free button that summarises a two-slot exciter chain in one row of glyphs: slot
// A's dot, the crossfade bar (with a knob at the mix when slot B is armed), slot B's dot, the
// envelope glyph and the filter glyph; parts of the chain not in use are dimmed. The hover tip is
// the summary's text, the accessible name "Exciter chain: " and that text. A click performs the
// panel's action.
#include "kit/model/ExciterChainBadgeModel.h"

#include <QAbstractButton>
#include <QPainterPath>

#include <functional>

namespace MirelumeApp {

// The two line glyphs: an envelope outline and a low-pass curve, drawn from the rectangle's
// top-left corner.
struct ChainGlyphShape {
    enum class Kind { envelope, filter };
    Kind kind = Kind::envelope;
    bool operator==(const ChainGlyphShape&) const = default;
    QPainterPath path(const QRectF& rect) const;
};

class ExciterChainBadge final : public QAbstractButton {
public:
    ExciterChainBadge(ExciterChainSummary summary, std::function<void()> action, QWidget* parent = nullptr);

    const ExciterChainSummary& summary() const { return summary_; }
    void setSummary(ExciterChainSummary summary);
    // The knob's leading offset in the crossfade bar, or none without slot B.
    std::optional<double> knobOffset() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void describe();

    ExciterChainSummary summary_;
    std::function<void()> action_;
};

} // namespace MirelumeApp
