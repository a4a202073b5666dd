#pragma once
// The particles panel's text: the monospaced fonts and coloured labels its cells, playhead cards,
// preset chips and headers share.
#include "model/OvTheme.h"

#include <QFont>

class QLabel;
class QString;
class QWidget;

namespace MirelumeApp::cloudtext {

QFont monoFont(qreal size, int weight, qreal tracking);
QLabel* textLabel(const QString& text, const QFont& font, OvRgb colour, QWidget* parent);

} // namespace MirelumeApp::cloudtext
