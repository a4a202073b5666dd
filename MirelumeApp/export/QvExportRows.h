#pragma once
// The small pieces the export sheet and the record row share: the progress row (bar, percentage,
// Cancel) that follows the export's progress clock, the completion row ("Exported <file>", Reveal,
// Done), the error line (red octagon and the wrapping message), a symbol, and a one-line text
// shortened in the middle. Main thread only.
#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

#include <filesystem>
#include <functional>

#include "foundation/Published.h"

namespace MirelumeApp {

class QvExportProgressClock;

// The dark appearance's system colours.
QColor exportSystemRed();
QColor exportSystemGreen();

// One platform symbol, tinted.
class QvSymbolView final : public QWidget {
public:
    QvSymbolView(QString name, QColor colour, int size, QWidget* parent = nullptr);
    const QString& symbol() const { return name_; }
    const QColor& colour() const { return colour_; }
    void setSymbol(const QString& name, const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    QColor colour_;
    int size_;
};

// A label of one line shortened in the middle when it does not fit; `text()` is the whole text.
class QvMiddleElidedLabel final : public QLabel {
public:
    explicit QvMiddleElidedLabel(const QString& text, QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;
    // What is drawn at the current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A plain text button without a bezel, faded while disabled.
class QvExportTextButton final : public QAbstractButton {
public:
    QvExportTextButton(const QString& text, const QFont& font, const QColor& colour,
                       QWidget* parent = nullptr);
    QSize sizeHint() const override;
    const QColor& colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_;
};

// A thin linear progress bar, 0 to 1, filled with the accent.
class QvLinearProgress final : public QWidget {
public:
    explicit QvLinearProgress(QWidget* parent = nullptr);
    double value() const { return value_; }
    void setValue(double value);
    QSize sizeHint() const override { return {120, 6}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double value_ = 0.0;
};

class QvExportProgressRow final : public QWidget {
public:
    QvExportProgressRow(QvExportProgressClock& clock, std::function<void()> onCancel,
                        QWidget* parent = nullptr);
    QvLinearProgress* bar() const { return bar_; }
    QLabel* percent() const { return percent_; }
    QAbstractButton* cancelButton() const { return cancel_; }

private:
    QvLinearProgress* bar_;
    QLabel* percent_;
    QAbstractButton* cancel_;
    foundation::Subscription watch_;
};

class QvExportCompletionRow final : public QWidget {
public:
    QvExportCompletionRow(const std::filesystem::path& url, std::function<void()> onReveal,
                          std::function<void()> onDone, QWidget* parent = nullptr);
    QvMiddleElidedLabel* text() const { return text_; }
    QAbstractButton* revealButton() const { return reveal_; }
    QAbstractButton* doneButton() const { return done_; }

private:
    QvMiddleElidedLabel* text_;
    QAbstractButton* reveal_;
    QAbstractButton* done_;
};

// The red octagon with the message beside it, aligned to its top, wrapping onto as many lines as
// it needs (at most `maxTextWidth` wide when given).
class QvExportErrorLine final : public QWidget {
public:
    // With `action`, a text button titled `actionTitle` stands under the message (the way out of
    // the failure, such as saving a kept video elsewhere).
    QvExportErrorLine(const QString& message, int maxTextWidth = 0, QWidget* parent = nullptr,
                      const QString& actionTitle = {}, std::function<void()> action = {});
    QLabel* text() const { return text_; }
    QAbstractButton* actionButton() const { return action_; }

private:
    QLabel* text_;
    QAbstractButton* action_ = nullptr;
};

} // namespace MirelumeApp
