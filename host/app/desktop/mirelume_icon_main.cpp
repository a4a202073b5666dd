// Writes the desktop icons of the application into a folder: mirelume.svg and mirelume-<n>.png
// for each size given after the folder.

#include "MirelumeMark.h"

#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [size ...]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    // The folder must already exist: opening the stream creates the file but not its directories.
    std::ofstream svg(folder + "/mirelume.svg", std::ios::binary | std::ios::trunc);
    svg << mirelume_desktop::markSvg();
    svg.close();
    // Tested after close(), because buffered bytes may be written only then; a failed open, write
    // or close leaves the stream in a failed state.
    if (!svg) {
        std::fprintf(stderr, "Failed to write %s/mirelume.svg\n", folder.c_str());
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const int pixels = std::atoi(argv[i]);
        // atoi gives 0 for text that does not start with a number, so such an argument is refused
        // here too. Files written for earlier arguments stay.
        if (pixels < 16 || pixels > 1024) {
            std::fprintf(stderr, "Unusable icon size: %s\n", argv[i]);
            return 2;
        }
        const std::string path = folder + "/mirelume-" + std::to_string(pixels) + ".png";
        if (!mirelume_desktop::markImage(pixels).save(QString::fromStdString(path), "PNG")) {
            std::fprintf(stderr, "Failed to write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
