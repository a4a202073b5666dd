#pragma once
// Small plain widgets of the settings views: a text in one font and colour, a text button (plain,
// or filled on a rounded shape) and a hairline divider.
#include "model/OvTheme.h"

#include <QAbstractButton>
#include <QFont>
#include <QLabel>

#include <optional>

namespace MirelumeApp {

// A label in a font and colour; `wraps` lets it flow over as many lines as its width needs.
QLabel* settingsLabel(const QString& text, const QFont& font, OvRgb colour, QWidget* parent,
                      bool wraps = false);

class SettingsTextButton final : public QAbstractButton {
public:
    struct Look {
        QFont font;
        OvRgb colour = OvTheme::inkDim;
        std::optional<OvRgb> fill; // a rounded shape behind the text
        qreal radius = 0;
        int padX = 0;
        int padY = 0;

        static Look plain(const QFont& font, OvRgb colour) {
            Look look;
            look.font = font;
            look.colour = colour;
            return look;
        }
        static Look filled(const QFont& font, OvRgb colour, OvRgb fill, qreal radius, int padX, int padY) {
            Look look = plain(font, colour);
            look.fill = fill;
            look.radius = radius;
            look.padX = padX;
            look.padY = padY;
            return look;
        }
    };
    SettingsTextButton(const QString& text, Look look, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    const Look& look() const { return look_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look look_;
};

// A horizontal hairline, 1 point high.
class SettingsDivider final : public QWidget {
public:
    explicit SettingsDivider(OvRgb colour, qreal opacity = 1.0, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OvRgb colour_;
    qreal opacity_;
};

} // namespace MirelumeApp
