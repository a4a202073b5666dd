/*
 * Tries the file manager's own selection call first and falls back to opening the parent folder,
 * blocking the calling thread for up to three seconds while it waits.
 */
#include "export/QvDesktopReveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QUrl>

namespace MirelumeApp {

namespace {

constexpr int kCallTimeoutMs = 3000;

bool showItemsOnBus(const QString& uri) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{uri} << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    // A timeout or a missing service comes back as an error message, which counts as not shown and
    // leads to the folder.
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace

void revealInFileManager(const std::filesystem::path& file) {
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(file.string()));
    if (showItemsOnBus(url.toString(QUrl::FullyEncoded))) return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.parent_path().string())));
}

} // namespace MirelumeApp
