#pragma once
// How the application shows its message boxes: QMessageBoxes in the program, a recorder in tests,
// so a test never blocks on a modal box.
#include <string>

class QWidget;

namespace mirelume::app {

class AppMessages {
public:
    virtual ~AppMessages() = default;
    // A notice with an OK button.
    virtual void show(const std::string& text, const std::string& title) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool askYesNo(const std::string& text, const std::string& title) = 0;
};

// Modal QMessageBoxes over `parent()` (the main window while there is one).
class QtAppMessages final : public AppMessages {
public:
    void setParent(QWidget* parent) { parent_ = parent; }
    void show(const std::string& text, const std::string& title) override;
    bool askYesNo(const std::string& text, const std::string& title) override;

private:
    QWidget* parent_ = nullptr;
};

} // namespace mirelume::app
