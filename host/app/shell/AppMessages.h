#pragma once
// How the application shows its message boxes: QMessageBoxes in the program, a recorder in tests,
// so a test never blocks on a modal box.
#include <string>
#include <utility>
#include <vector>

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
//
// A notice asked for while there is no window yet (a problem the host finds while it starts) must
// not hold up the start, and no one could answer a modal box then: it waits for the window and
// appears over it, without blocking, once the event loop runs.
class QtAppMessages final : public AppMessages {
public:
    void setParent(QWidget* parent);
    void show(const std::string& text, const std::string& title) override;
    bool askYesNo(const std::string& text, const std::string& title) override;

private:
    QWidget* parent_ = nullptr;
    std::vector<std::pair<std::string, std::string>> held_; // (text, title)
};

} // namespace mirelume::app
