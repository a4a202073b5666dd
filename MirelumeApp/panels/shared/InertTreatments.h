#pragma once
// The two ways the exciter panels show a control or section that has no effect. Both keep the
// widget's place in its layout, and both reach what a control draws outside its frame: a knob
// draws its whole dial, caption and readout in a bleed layer beside it, so treating the knob
// widget alone would leave the dial bright.
//
// `inertControl`: dimmed to 0.55, no pointer input, disabled (in that order).
// `exciterInertCollapse`: the section hidden with its size kept (no input, no accessible
// presence), and over its rectangle the centred caption "Envelope inactive", the note as tooltip.
#include <QString>

class QLabel;
class QWidget;

namespace MirelumeApp {

inline constexpr double kInertOpacity = 0.55;
inline constexpr double kDimmedOpacity = 0.35;

void inertControl(QWidget* control, bool inert);
// A single knob or picker that does not apply: disabled and drawn at 0.35 (its bleed layer too).
void dimmedControl(QWidget* control, bool dimmed);
// The inert treatment with a further fade multiplied in (the particles panel's freeze dimming):
// opacity (inert ? 0.55 : 1) × `fade`; input and enabled state follow `inert` alone.
void fadedControl(QWidget* control, bool inert, double fade);
// Disabled and drawn at `opacity` (its bleed layers too) while `disabled`; whole otherwise. The
// simple face's exciter rows while the chain editor is open.
void disabledControl(QWidget* control, bool disabled, double opacity);
// The opacity a treatment gave the control (1 when untreated).
double treatedOpacity(const QWidget* control);

void exciterInertCollapse(QWidget* section, bool inert, const QString& note);
// The caption shown over a collapsed section (empty and hidden while the section is live); null
// before the first call for that section.
QLabel* exciterInertCaption(const QWidget* section);

} // namespace MirelumeApp
