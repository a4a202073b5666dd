#pragma once
// The panels' text: the monospaced fonts and coloured labels the particles panel's cells, playhead
// cards, preset chips and headers share, and the buffer, tuning, voice and exciter decks use too.
#include "model/OvTheme.h"

#include <QFont>

class QLabel;
class QString;
class QWidget;

namespace MirelumeApp::cloudtext {

QFont monoFont(qreal size, int weight, qreal tracking);
QLabel* textLabel(const QString& text, const QFont& font, OvRgb colour, QWidget* parent);

} // namespace MirelumeApp::cloudtext
