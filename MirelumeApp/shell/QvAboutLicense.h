#pragma once
// The About window: a fixed 460 × 420 card with two tabs, ABOUT (product name, version, copyright
// line and web link) and OPEN SOURCE (the credits as the product gives them, selectable, in their
// own scroll area), and "Done", which runs `onClose`. Every text comes from the product's own
// answers, read each time a tab is drawn; the window holds none. A new window always starts on
// ABOUT. Main thread only.
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QPlainTextEdit;
class QScrollArea;

namespace MirelumeApp {

class OrvaneSelector;

// Where the texts come from: the plug-in's product answers, registered by the editor's services;
// empty texts until then.
struct QvProductTexts {
    QString name;
    QString version;
    QString copyright;
    QString websiteURL;
    QString credits;

    using Provider = std::function<QvProductTexts()>;
    static void setProvider(Provider provider);
    static QvProductTexts current();
};

class QvAboutLicense final : public QWidget {
public:
    enum class Tab { about, credits };

    static constexpr int kWidth = 460;
    static constexpr int kHeight = 420;
    static constexpr int kInset = 16;
    static constexpr qreal kCornerRadius = 8;
    static constexpr int kShadowRadius = 24;
    static constexpr int kShadowOffset = 8;

    explicit QvAboutLicense(std::function<void()> onClose, QWidget* parent = nullptr);

    Tab tab() const { return tab_; }
    void setTab(Tab tab);

    QAbstractButton* doneButton() const { return done_; }
    QAbstractButton* tabButton(Tab tab) const;
    // The ABOUT tab's lines (name, version, copyright, and the link while there is one).
    QList<QLabel*> aboutLines() const;
    QLabel* link() const { return link_; }
    QPlainTextEdit* credits() const { return credits_; }

    // An absolute http or https address, else none (no link is shown).
    static bool isWebURL(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    std::function<void()> onClose_;
    Tab tab_ = Tab::about;
    QAbstractButton* done_ = nullptr;
    QAbstractButton* aboutTab_ = nullptr;
    QAbstractButton* creditsTab_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* aboutContent_ = nullptr;
    QLabel* link_ = nullptr;
    QPlainTextEdit* credits_ = nullptr;
};

} // namespace MirelumeApp
