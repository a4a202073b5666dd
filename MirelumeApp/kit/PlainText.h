#pragma once
// Model strings on Qt's buttons, menus and labels. Qt reads "&" in such text as a mnemonic marker:
// an exciter kind "S&H" would show as "SH" with the H underlined. Every string that comes from the
// model (names, kinds, titles) goes through here before it becomes a menu entry's or a button's
// text; the editor's fixed texts carry no mnemonics, so they need it only when they may hold "&".
#include <QString>

#include <string>
#include <string_view>

namespace MirelumeApp {

// The text with every "&" doubled, so Qt shows it as written.
QString plainText(const QString& text);
QString plainText(std::string_view utf8);
inline QString plainText(const std::string& utf8) { return plainText(std::string_view(utf8)); }
inline QString plainText(const char* utf8) { return plainText(std::string_view(utf8 ? utf8 : "")); }

} // namespace MirelumeApp
