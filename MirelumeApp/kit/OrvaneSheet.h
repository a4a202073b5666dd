#pragma once
// The body of the kit's modal settings sheets: a header with the title and a plain "Done" button,
// then the content in a vertical scroll area, on the theme's background, never narrower than 440.
// The sheet never closes itself: "Done" only calls `dismiss`, and whoever presents the sheet stops
// presenting it. GearSheet is the small icon button that presents one in a window-modal dialog.
#include <QAbstractButton>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;

namespace MirelumeApp {

// A text-only button without platform chrome ("Done").
class PlainTextButton final : public QAbstractButton {
public:
    PlainTextButton(const QString& text, const QFont& font, const QColor& colour, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_;
};

class OrvaneSheet final : public QWidget {
public:
    using Content = std::function<QWidget*()>;

    OrvaneSheet(const QString& title, std::function<void()> dismiss, Content content,
                QWidget* parent = nullptr);

    QString title() const;
    QLabel* titleLabel() const { return title_; }
    PlainTextButton* doneButton() const { return done_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // The widget `content` made (owned by the sheet).
    QWidget* content() const { return content_; }

    QSize sizeHint() const override;

    static constexpr int kWidth = 440;
    static constexpr int kPadding = 16;
    static constexpr int kHeaderTop = 10;
    static constexpr int kSpacing = 12;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* title_ = nullptr;
    PlainTextButton* done_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    std::function<void()> dismiss_;
};

// The gear: the symbol on a small dark rounded square, named "<title> settings" for assistive tools
// (no text drawn). A click opens a window-modal dialog with an OrvaneSheet of the title and a fresh
// content, on the editor's real window and wholly on its screen; "Done", Escape or the window
// system's close clears `open`.
class GearSheet final : public QAbstractButton {
public:
    GearSheet(const QString& title, const QString& systemImage, OrvaneSheet::Content content,
              QWidget* parent = nullptr);
    ~GearSheet() override;

    bool isOpen() const { return open_; }
    void setOpen(bool open);
    QString title() const { return title_; }
    // The open dialog and its sheet (null while closed).
    QDialog* dialog() const { return dialog_; }
    OrvaneSheet* sheet() const;

    QSize sizeHint() const override;

    static constexpr qreal kIconSize = 13;
    static constexpr qreal kPadding = 6;
    static constexpr qreal kRadius = 6;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void present();
    void dialogFinished(QDialog* dialog);

    QString title_;
    QString systemImage_;
    OrvaneSheet::Content content_;
    bool open_ = false;
    QPointer<QDialog> dialog_;
};

} // namespace MirelumeApp
