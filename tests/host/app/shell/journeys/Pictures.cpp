/*
 * Saves screenshots as PNG files and finds where a reference picture sits on a capture. Compare
 * narrows the position in three passes, all scored by ScoreAt: every offset on shrunken copies,
 * then the offsets near the winner using every second pixel, then the chosen offset using every
 * pixel. ReferencePicture supplies a picture to look for, running a test program first if the file
 * is absent. Nothing is kept between calls except the files on disk.
 */
#include "Pictures.h"

#include <QDir>

#include <cstdlib>
#include <filesystem>
#include <limits>

namespace journeys {

namespace {

// The image shrunk by a whole factor, each pixel the mean of its block: the coarse search's view.
QImage Shrunk(const QImage& image, int factor) {
    const QImage in = image.convertToFormat(QImage::Format_RGB32);
    // Whole blocks only: at factor 4 a width of 1283 gives 320 columns, and the last three source
    // columns are ignored.
    QImage out(in.width() / factor, in.height() / factor, QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            int r = 0, g = 0, b = 0;
            for (int v = 0; v < factor; ++v) {
                const auto* row = reinterpret_cast<const QRgb*>(in.constScanLine(y * factor + v));
                for (int u = 0; u < factor; ++u) {
                    const QRgb p = row[x * factor + u];
                    r += qRed(p);
                    g += qGreen(p);
                    b += qBlue(p);
                }
            }
            const int n = factor * factor;
            out.setPixel(x, y, qRgb(r / n, g / n, b / n));
        }
    return out;
}

// The default mean is the largest double, so a score without overlap loses every "smaller than"
// test in Compare.
struct Score {
    double mean = std::numeric_limits<double>::max();
    double close = 0;
    long overlap = 0;
};

// The reference placed at `offset` on the screen, compared where they overlap (every `step`th pixel).
Score ScoreAt(const QImage& screen, const QImage& reference, QPoint offset, int step = 1) {
    Score s;
    // Bounds are in reference coordinates. With offset.x() = -3, a reference 100 wide and a screen
    // 320 wide, x runs from 3 to 99, and adding the offset reads screen columns 0 to 96.
    const int x0 = std::max(0, -offset.x()), y0 = std::max(0, -offset.y());
    const int x1 = std::min(reference.width(), screen.width() - offset.x());
    const int y1 = std::min(reference.height(), screen.height() - offset.y());
    long total = 0, close = 0, n = 0;
    for (int y = y0; y < y1; y += step) {
        const auto* ref = reinterpret_cast<const QRgb*>(reference.constScanLine(y));
        const auto* scr = reinterpret_cast<const QRgb*>(screen.constScanLine(y + offset.y()));
        for (int x = x0; x < x1; x += step) {
            const QRgb a = ref[x], b = scr[x + offset.x()];
            const int dr = std::abs(qRed(a) - qRed(b)), dg = std::abs(qGreen(a) - qGreen(b)),
                      db = std::abs(qBlue(a) - qBlue(b));
            total += dr + dg + db;
            close += dr <= 32 && dg <= 32 && db <= 32;
            ++n;
        }
    }
    // Besides avoiding a division by zero, this keeps two negative extents from multiplying into a
    // positive overlap below.
    if (n == 0) return s;
    s.mean = double(total) / double(3 * n);
    s.close = double(close) / double(n);
    // Taken from the bounds rather than from n, so the area means the same whatever the step.
    s.overlap = long(x1 - x0) * long(y1 - y0);
    return s;
}

} // namespace

std::string SavePicture(const QImage& image, const std::string& folder, const std::string& name) {
    const QString dir = QStringLiteral(MIRELUME_PICTURES_DIR "/journeys/") + QString::fromStdString(folder);
    QDir().mkpath(dir);
    const QString path = dir + "/" + QString::fromStdString(name) + ".png";
    image.save(path);
    return path.toStdString();
}

Resemblance Compare(const QImage& screenImage, const QImage& referenceImage) {
    Resemblance result;
    if (screenImage.isNull() || referenceImage.isNull()) return result;
    const QImage screen = screenImage.convertToFormat(QImage::Format_RGB32);
    const QImage reference = referenceImage.convertToFormat(QImage::Format_RGB32);
    // Coarse search on pictures shrunk four times, a margin of a few pixels around the places where
    // the reference fits wholly; then the best place refined pixel by pixel.
    constexpr int kFactor = 4, kMargin = 3;
    const QImage small = Shrunk(screen, kFactor), smallRef = Shrunk(reference, kFactor);
    // Without a minimum overlap, a sliver at the screen's edge could win by chance. A 400x200
    // reference shrinks to 100x50 and needs 4500 pixels; shifted out by three both ways it still
    // keeps 97 * 47 = 4559.
    const long wanted = long(smallRef.width()) * smallRef.height() * 9 / 10;
    Score best;
    QPoint at;
    for (int dy = -kMargin; dy <= small.height() - smallRef.height() + kMargin; ++dy)
        for (int dx = -kMargin; dx <= small.width() - smallRef.width() + kMargin; ++dx) {
            const Score s = ScoreAt(small, smallRef, {dx, dy});
            if (s.overlap >= wanted && s.mean < best.mean) {
                best = s;
                at = {dx * kFactor, dy * kFactor};
            }
        }
    // Also reached when the reference is so much larger than the screen that the loops never run.
    if (best.overlap == 0) return result;
    Score fine;
    // One coarse pixel spans four real ones, so four pixels each way cover the rounding of the
    // coarse position.
    for (int dy = -kFactor; dy <= kFactor; ++dy)
        for (int dx = -kFactor; dx <= kFactor; ++dx) {
            const Score s = ScoreAt(screen, reference, at + QPoint(dx, dy), 2);
            if (s.mean < fine.mean) {
                fine = s;
                result.offset = at + QPoint(dx, dy);
            }
        }
    const Score final = ScoreAt(screen, reference, result.offset);
    result.meanDifference = final.mean;
    result.closeShare = final.close;
    result.found = final.overlap >= long(reference.width()) * reference.height() * 9 / 10;
    return result;
}

QImage ReferencePicture(const std::string& file, const std::string& program, const std::string& filter) {
    const std::filesystem::path path = std::filesystem::path(MIRELUME_PICTURES_DIR) / file;
    if (!std::filesystem::exists(path)) {
        const std::string command =
            "QT_QPA_PLATFORM=offscreen '" + program + "' --gtest_filter='" + filter + "' > /dev/null 2>&1";
        // A failed run is accepted if the picture was written anyway. A successful run that wrote
        // none falls through to the load, which gives a null image.
        if (std::system(command.c_str()) != 0 && !std::filesystem::exists(path)) return {};
    }
    return QImage(QString::fromStdString(path.string()));
}

} // namespace journeys
