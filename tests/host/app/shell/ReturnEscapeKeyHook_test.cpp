// Return and Escape on a focused control that is not a text field reach that control before any
// shortcut, once; text fields and modified keys keep the usual path. Offscreen, through QTest's
// key clicks, which go through the shortcut map as a real key press does.
#include "QtTestApp.h"
#include "ReturnEscapeKeyHook.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using mirelume::app::ReturnEscapeKeyHook;

// A focusable control that records the keys it is given; it handles them or leaves them to its
// parent.
class KeyControl final : public QWidget {
public:
    explicit KeyControl(bool handles, QWidget* parent = nullptr) : QWidget(parent), handles_(handles) {
        setFocusPolicy(Qt::StrongFocus);
    }
    std::vector<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        keys.push_back(event->key());
        if (handles_)
            event->accept();
        else
            event->ignore();
    }

private:
    bool handles_;
};

class ParentRecorder final : public QWidget {
public:
    std::vector<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        keys.push_back(event->key());
        event->accept();
    }
};

// A window whose application-wide shortcuts would take Return, Escape and Ctrl+Return.
struct AppFirst {
    AppFirst() { app_testing::EnsureQtApp(); }
};

struct ShortcutWindow {
    AppFirst app; // before any widget
    ParentRecorder window;
    QLineEdit* text = nullptr;
    KeyControl* control = nullptr;
    std::vector<QString> fired;

    explicit ShortcutWindow(bool controlHandles = true) {
        auto* layout = new QVBoxLayout(&window);
        control = new KeyControl(controlHandles);
        text = new QLineEdit;
        layout->addWidget(control);
        layout->addWidget(text);
        for (const char* keys : {"Return", "Esc", "Ctrl+Return"}) {
            auto* action = new QAction(&window);
            action->setShortcut(QKeySequence(QString::fromLatin1(keys)));
            action->setShortcutContext(Qt::ApplicationShortcut);
            QObject::connect(action, &QAction::triggered, [this, keys] { fired.push_back(keys); });
            window.addAction(action);
        }
        window.show();
        // Shortcuts only fire for the active window.
        window.activateWindow();
        active = QTest::qWaitForWindowActive(&window);
        control->setFocus();
    }
    bool active = false;
};

TEST(ReturnEscapeKeyHook, WithoutItTheShortcutsTakeTheKeys) {
    // The baseline the hook changes: a focused control never sees Return or Escape.
    ShortcutWindow w;
    ASSERT_TRUE(w.active);
    QTest::keyClick(w.control, Qt::Key_Return);
    QTest::keyClick(w.control, Qt::Key_Escape);
    EXPECT_TRUE(w.control->keys.empty());
    EXPECT_EQ(w.fired, (std::vector<QString>{"Return", "Esc"}));
}

TEST(ReturnEscapeKeyHook, AFocusedControlGetsReturnAndEscapeBeforeAnyShortcut) {
    ShortcutWindow w;
    ReturnEscapeKeyHook hook;
    qApp->installEventFilter(&hook);
    QTest::keyClick(w.control, Qt::Key_Return);
    QTest::keyClick(w.control, Qt::Key_Escape);
    QTest::keyClick(w.control, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(w.control->keys, (std::vector<int>{Qt::Key_Return, Qt::Key_Escape, Qt::Key_Enter}));
    EXPECT_TRUE(w.fired.empty());
    EXPECT_TRUE(w.window.keys.empty()); // handled by the control, so its parent never saw them
}

TEST(ReturnEscapeKeyHook, LeavesModifiedKeysOtherKeysAndTextFieldsAlone) {
    ShortcutWindow w;
    ReturnEscapeKeyHook hook;
    qApp->installEventFilter(&hook);
    ASSERT_TRUE(w.active);
    QTest::keyClick(w.control, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(w.fired, std::vector<QString>{"Ctrl+Return"});
    w.control->keys.clear();
    QTest::keyClick(w.control, Qt::Key_A);
    EXPECT_EQ(w.control->keys, std::vector<int>{Qt::Key_A});

    // Every kind of text field is left to its own handling (Qt's own fields claim Return and
    // Escape from the shortcuts themselves); plain lists are not text fields.
    QKeyEvent returnKey(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    EXPECT_FALSE(ReturnEscapeKeyHook::Takes(w.text, returnKey));
    QSpinBox spin;
    QComboBox editable, list;
    editable.setEditable(true);
    EXPECT_FALSE(ReturnEscapeKeyHook::Takes(&spin, returnKey));
    EXPECT_FALSE(ReturnEscapeKeyHook::Takes(&editable, returnKey));
    EXPECT_TRUE(ReturnEscapeKeyHook::Takes(&list, returnKey));
    QObject notAWidget;
    EXPECT_FALSE(ReturnEscapeKeyHook::Takes(&notAWidget, returnKey));
}

TEST(ReturnEscapeKeyHook, AKeyTheControlLeavesTravelsUpItsParentsOnce) {
    ShortcutWindow w(/*controlHandles=*/false);
    ReturnEscapeKeyHook hook;
    qApp->installEventFilter(&hook);
    QTest::keyClick(w.control, Qt::Key_Escape);
    EXPECT_EQ(w.control->keys, std::vector<int>{Qt::Key_Escape});
    EXPECT_EQ(w.window.keys, std::vector<int>{Qt::Key_Escape});
    EXPECT_TRUE(w.fired.empty());
}

TEST(ReturnEscapeKeyHook, DialogsStillCloseOnEscapeAndPressTheDefaultButtonOnReturn) {
    app_testing::EnsureQtApp();
    ReturnEscapeKeyHook hook;
    qApp->installEventFilter(&hook);
    for (const auto& [key, result] : {std::pair{Qt::Key_Escape, int(QDialog::Rejected)},
                                      std::pair{Qt::Key_Return, int(QDialog::Accepted)}}) {
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        auto* ok = new QPushButton(QStringLiteral("OK"));
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        auto* control = new KeyControl(false);
        layout->addWidget(ok);
        layout->addWidget(control);
        dialog.show();
        dialog.setResult(-1);
        int finished = 0;
        QObject::connect(&dialog, &QDialog::finished, [&finished] { ++finished; });
        QTest::keyClick(control, key);
        EXPECT_EQ(dialog.result(), result) << key;
        EXPECT_EQ(finished, 1) << key;
    }
}

} // namespace
