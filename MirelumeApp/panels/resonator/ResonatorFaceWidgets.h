#pragma once
// Small widgets the resonator panel's faces share: the accent bar that opens a heading, a coloured
// text label, a one-line caption that shrinks before it is cut, the rounded text button of the
// exciter row and the chain editor (EDIT, RESET, DONE), and the marker that keeps a purely
// decorative view out of the accessibility tree.
#include "kit/model/ExciterContour.h"
#include "model/OvTheme.h"
#include "panels/resonator/model/ResonatorPanelState.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

namespace MirelumeApp {

// The kit's contour stage as the panel's model names it (the same five, in the same order).
inline ExciterEnvelopeStage envelopeStageOf(ExciterContourStage stage) {
    switch (stage) {
        case ExciterContourStage::delay:
            return ExciterEnvelopeStage::delay;
        case ExciterContourStage::attack:
            return ExciterEnvelopeStage::attack;
        case ExciterContourStage::decay:
            return ExciterEnvelopeStage::decay;
        case ExciterContourStage::sustain:
            return ExciterEnvelopeStage::sustain;
        case ExciterContourStage::release:
            break;
    }
    return ExciterEnvelopeStage::release;
}

// The 3 × 11 accent bar, corner radius 1.
class ResonatorAccentBar final : public QWidget {
public:
    explicit ResonatorAccentBar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

QLabel* resonatorText(const QString& text, const QFont& font, OvRgb colour, QWidget* parent);

// One line of text that shrinks down to `minimumScale` of its font before it is cut with an
// ellipsis; the full text stays the tooltip-free `fullText`.
class ResonatorShrinkingLabel final : public QLabel {
public:
    ResonatorShrinkingLabel(const QString& text, QFont font, OvRgb colour, double minimumScale,
                            QWidget* parent = nullptr);
    const QString& fullText() const { return full_; }
    // The scale the font is drawn at now (1 while the text fits).
    double shownScale() const { return scale_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();

    QString full_;
    QFont font_;
    double minimumScale_;
    double scale_ = 1.0;
};

// The exciter row's EDIT and the chain editor's RESET and DONE: the title (9-point bold
// monospaced, tracking 0.5), after an optional glyph, on a rounded plate — accent-filled with the
// text in the scope colour when filled, else the scope colour at 0.6 with dim text — inside an
// accent border (full when filled, 0.4 otherwise). The whole plate takes the press; the accessible
// name is the title.
class ResonatorChainButton final : public QAbstractButton {
public:
    ResonatorChainButton(const QString& title, bool filled, qreal padX, QWidget* parent = nullptr);

    bool isFilled() const { return filled_; }
    void setFilled(bool filled);
    void setTitle(const QString& title);
    // A glyph before the title (10-point bold monospaced, 4 apart); none by default.
    void setGlyph(const QString& glyph);
    const QString& glyph() const { return glyph_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr qreal kPadY = 3;
    static constexpr qreal kRadius = 4;
    static constexpr qreal kBorder = 0.8;
    static constexpr qreal kGlyphGap = 4;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont glyphFont() const;

    bool filled_;
    qreal padX_;
    QString glyph_;
};

// Keeps `widget` out of the accessibility tree: its interface reports no role, no name and the
// invisible state, so assistive tools skip it (it still draws and lays out as before).
void hideFromAccessibility(QWidget* widget);
bool isHiddenFromAccessibility(const QWidget* widget);

} // namespace MirelumeApp
