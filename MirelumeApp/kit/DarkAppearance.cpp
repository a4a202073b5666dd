/*
 * Gives widgets and menus one dark look made of a palette, the shared Fusion style and the body
 * font. A widget gets it from a direct call to applyDarkAppearance. Menus get it from an event
 * filter on the application object, installed once by themeEveryMenu, which styles each menu as it
 * is polished.
 */
#include "kit/DarkAppearance.h"

#include "kit/KitFonts.h"
#include "kit/OvColor.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace MirelumeApp {

QPalette ovDarkPalette() {
    QPalette p;
    // Active and inactive share a colour, so a window looks the same when it loses focus; only the
    // disabled state differs, and roles such as the bevel edges pass the same colour for both.
    const auto set = [&p](QPalette::ColorRole role, QColor active, QColor disabled) {
        p.setColor(QPalette::Active, role, active);
        p.setColor(QPalette::Inactive, role, active);
        p.setColor(QPalette::Disabled, role, disabled);
    };
    set(QPalette::Window, ovColor(OvTheme::cardSurface), ovColor(OvTheme::cardSurface));
    set(QPalette::WindowText, ovColor(OvTheme::inkPrimary), ovColor(OvTheme::inkFaint));
    set(QPalette::Base, ovColor(OvTheme::scopeBg), ovColor(OvTheme::cardSurface2));
    set(QPalette::AlternateBase, ovColor(OvTheme::cardSurface2), ovColor(OvTheme::cardSurface2));
    set(QPalette::Text, ovColor(OvTheme::inkPrimary), ovColor(OvTheme::inkFaint));
    set(QPalette::PlaceholderText, ovColor(OvTheme::inkFaint), ovColor(OvTheme::inkFaint));
    set(QPalette::Button, ovColor(OvTheme::knobTopFlat), ovColor(OvTheme::cardSurface2));
    set(QPalette::ButtonText, ovColor(OvTheme::inkPrimary), ovColor(OvTheme::inkFaint));
    set(QPalette::BrightText, ovColor(OvTheme::knobSheen), ovColor(OvTheme::inkFaint));
    set(QPalette::Highlight, ovColor(OvTheme::accent), ovColor(OvTheme::cardEdgeLight));
    set(QPalette::HighlightedText, ovColor(OvTheme::background), ovColor(OvTheme::inkFaint));
    set(QPalette::ToolTipBase, ovColor(OvTheme::scopeBg), ovColor(OvTheme::scopeBg));
    set(QPalette::ToolTipText, ovColor(OvTheme::inkPrimary), ovColor(OvTheme::inkFaint));
    set(QPalette::Link, ovColor(OvTheme::accentSoft), ovColor(OvTheme::inkFaint));
    set(QPalette::Light, ovColor(OvTheme::bevelHi), ovColor(OvTheme::bevelHi));
    set(QPalette::Midlight, ovColor(OvTheme::cardEdgeLight), ovColor(OvTheme::cardEdgeLight));
    set(QPalette::Mid, ovColor(OvTheme::knobWallHi), ovColor(OvTheme::knobWallHi));
    set(QPalette::Dark, ovColor(OvTheme::cardEdgeDark), ovColor(OvTheme::cardEdgeDark));
    set(QPalette::Shadow, ovColor(OvTheme::bevelLo), ovColor(OvTheme::bevelLo));
    return p;
}

namespace {

QStyle* fusionStyle() {
    // One Fusion style object for the process; widgets do not own a style set on them.
    static QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    // Null when the Fusion style cannot be created; callers then keep the style they have and
    // still set palette and font.
    return fusion;
}

// Sees every menu of the process as it is polished, before its first showing.
class MenuTheme final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Polish) return false;
        auto* menu = qobject_cast<QMenu*>(watched);
        if (!menu || menu->property("qvThemed").toBool()) return false;
        // Marked before anything is changed, so a further Polish event returns above and leaves
        // alone whatever was set on the menu since.
        menu->setProperty("qvThemed", true);
        if (QStyle* fusion = fusionStyle(); fusion && menu->style() != fusion) menu->setStyle(fusion);
        menu->setPalette(ovDarkPalette());
        // A font set on the menu beforehand is kept, whereas the palette is always replaced.
        if (!menu->testAttribute(Qt::WA_SetFont)) menu->setFont(ovFont(OvTextStyle::body));
        return false;
    }
};

} // namespace

// Palette and font pass down to child widgets, but Qt does not hand a widget's style to its
// children, so a child that needs Fusion must get its own call.
void applyDarkAppearance(QWidget* widget) {
    if (QStyle* fusion = fusionStyle()) widget->setStyle(fusion);
    widget->setPalette(ovDarkPalette());
    widget->setFont(ovFont(OvTextStyle::body));
}

void themeEveryMenu() {
    static bool installed = false;
    // Without an application object the call returns with the flag still unset, so a later call
    // can install the filter; once it is installed, repeated calls do nothing.
    if (installed || !QCoreApplication::instance()) return;
    installed = true;
    // The application object owns the filter and takes it along when it goes.
    QCoreApplication::instance()->installEventFilter(new MenuTheme(QCoreApplication::instance()));
}

} // namespace MirelumeApp
