#pragma once
// The sound browser's rows: the heat swatch, the card of a curated sound, baseline or effect preset,
// the card of a user preset, and the section title. Each card is one painted widget that lays its
// parts out itself (a list of a few hundred stays cheap to build); only its star and delete button
// are child buttons. They hold no state: everything shown is passed in, and a press anywhere on a
// card outside its buttons calls `onPress`. Cards carry objectName "qv-browser-card" and the
// sound's name as accessible name; stars "qv-browser-star", delete buttons "qv-browser-delete".
#include "kit/OvColor.h"

#include <QAbstractButton>
#include <QStaticText>
#include <QWidget>

#include <functional>
#include <optional>

namespace MirelumeApp {

// The 38 × 38 colour chip with its heat meter.
class PresetHeatSwatch final : public QWidget {
public:
    explicit PresetHeatSwatch(float heat, QWidget* parent = nullptr);
    static constexpr int kSide = 38;
    // The chip in `frame` (any size; the meter reads it).
    static void paint(QPainter& p, const QRectF& frame, float heat);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    float heat_;
};

// The favourite star: "star.fill" in accent or "star" in faint ink, in a 34 × 44 hit frame.
class PresetStarButton final : public QAbstractButton {
public:
    PresetStarButton(const QString& name, bool favorite, std::function<void()> onToggle, QWidget* parent);
    bool favorite() const { return favorite_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool favorite_;
};

// The common row of both cards: padding 10, spacing 11, the rounded background and stroke by
// `selected`, a press on the card calls `onPress`.
class PresetCardBase : public QWidget {
public:
    bool selected() const { return selected_; }
    const QString& name() const { return name_; }
    // The star button (null without one) and the delete button (user cards only).
    PresetStarButton* star() const { return star_; }
    QAbstractButton* deleteButton() const { return delete_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    PresetCardBase(const QString& name, bool selected, std::optional<bool> favorite,
                   std::function<void()> onToggleFavorite, std::function<void()> onPress, QWidget* parent);

    // The room the text column gets in a card `width` wide, and the text column's height there.
    double textWidth(double width) const;
    virtual double textHeight(double textWidth) const = 0;
    virtual void paintLeading(QPainter& p, const QRectF& square) const = 0;
    virtual void paintText(QPainter& p, const QRectF& column) const = 0;
    double trailingWidth() const;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    QString name_;
    bool selected_;
    PresetStarButton* star_ = nullptr;
    QAbstractButton* delete_ = nullptr;
    std::function<void()> onPress_;
    // The last height asked for (a card's parts never change after it is made).
    mutable int cachedWidth_ = -1;
    mutable int cachedHeight_ = 0;
};

// A curated sound, a baseline or an effect factory preset.
class PresetRowCard final : public PresetCardBase {
public:
    PresetRowCard(const QString& name, const QString& blurb, float heat, bool selected,
                  std::optional<QString> subtitle, std::optional<bool> favorite,
                  std::function<void()> onToggleFavorite, std::function<void()> onPress = {},
                  QWidget* parent = nullptr);

protected:
    double textHeight(double textWidth) const override;
    void paintLeading(QPainter& p, const QRectF& square) const override;
    void paintText(QPainter& p, const QRectF& column) const override;

private:
    const QStaticText& blurbAt(double width) const;

    QString blurb_;
    float heat_;
    std::optional<QString> subtitle_;
    mutable QStaticText blurbText_;
    mutable double blurbWidth_ = -1;
};

// A user preset: the gradient square, the one-line name, its summary, the star and the delete
// button ("Delete <name>").
class UserPresetRowCard final : public PresetCardBase {
public:
    UserPresetRowCard(const QString& name, bool selected, std::optional<QString> subtitle,
                      std::function<void()> onDelete, std::optional<bool> favorite,
                      std::function<void()> onToggleFavorite, std::function<void()> onPress = {},
                      QWidget* parent = nullptr);

    // A line under the summary, in the accent colour, saying what is wrong with the stored file;
    // also the card's accessible description. Set before the card is shown.
    void setProblem(const QString& problem);
    const std::optional<QString>& problem() const { return problem_; }

protected:
    double textHeight(double textWidth) const override;
    void paintLeading(QPainter& p, const QRectF& square) const override;
    void paintText(QPainter& p, const QRectF& column) const override;

private:
    std::optional<QString> subtitle_;
    std::optional<QString> problem_;
};

// A section title: the 3 × 10 bar in `color`, the tracked title, the note, `topPadding` above.
// `symbol` (the favourites' star) stands between the bar and the title.
class PresetSectionHeader final : public QWidget {
public:
    PresetSectionHeader(const QString& title, const QString& note, QColor color, double topPadding,
                        QWidget* parent = nullptr, const QString& symbol = {});
    const QString& title() const { return title_; }
    // The row's height: the padding and the title's line.
    static double rowHeight(double topPadding);
    // Paints the header's line (without padding) into `line`; returns the right edge of the text.
    static double paintLine(QPainter& p, const QRectF& line, const QString& title, const QString& note,
                            QColor color, const QString& symbol = {});

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    QString note_;
    QColor color_;
    double topPadding_;
    QString symbol_;
};

} // namespace MirelumeApp
