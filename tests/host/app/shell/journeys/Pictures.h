#pragma once
// Pictures of the journeys for people to look at, and the comparison of what the screen shows
// with the picture a view's own test draws offscreen of the same surface.
#include <QImage>
#include <QPoint>
#include <QString>

#include <string>

namespace journeys {

// Writes build/pictures/journeys/<folder>/<name>.png; returns the path.
std::string SavePicture(const QImage& image, const std::string& folder, const std::string& name);

// How closely a reference picture is found on a screen capture: at the offset where it fits best,
// the mean difference per colour channel (0 … 255) and the share of pixels within 32 levels in
// every channel.
struct Resemblance {
    QPoint offset;
    double meanDifference = 255;
    double closeShare = 0;
    bool found = false; // whether most of the reference overlapped the capture at all
};
Resemblance Compare(const QImage& screen, const QImage& reference);

// A reference picture a view test writes under build/pictures: loaded, or drawn first by running
// that test (`program` with `filter`) when the file is not there yet. Null when neither works.
QImage ReferencePicture(const std::string& file, const std::string& program, const std::string& filter);

} // namespace journeys
