/*
 * Doubles each ampersand in a string, decoding UTF-8 input first, so both overloads share one
 * replacement.
 */
#include "kit/PlainText.h"

namespace MirelumeApp {

QString plainText(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return out;
}

QString plainText(std::string_view utf8) {
    return plainText(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

} // namespace MirelumeApp
