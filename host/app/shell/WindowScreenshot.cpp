/*
 * Grabs a widget's image and saves it as PNG, replacing the target file only once the whole image
 * has been written.
 */
#include "WindowScreenshot.h"

#include <QPixmap>
#include <QSaveFile>
#include <QString>
#include <QWidget>

namespace mirelume::app {

bool SaveWindowScreenshot(QWidget* widget, const std::string& path) {
    if (!widget || path.empty()) return false;
    const QPixmap image = widget->grab();
    if (image.isNull()) return false;
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (!image.save(&file, "PNG")) {
        // Drops the partial output, so a file already at the path stays as it was.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace mirelume::app
