// The overlay key catcher through the window: Escape alone closes and is taken, Escape with a
// modifier goes on to the focused widget, an updated action is the one called, the editing
// shortcuts act on the focused line edit only, and a catcher out of the tree catches nothing.
#include "KitFixture.h"

#include "kit/QvKeyCatchers.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <vector>

namespace {

using namespace MirelumeTest;
using namespace MirelumeApp;
namespace Ev = MirelumeTest::KitEvents;

// A focusable widget that records the keys it receives.
class KeySink final : public QWidget {
public:
    explicit KeySink(QWidget* parent) : QWidget(parent) {
        setFocusPolicy(Qt::StrongFocus);
        setGeometry(10, 10, 40, 40);
    }
    std::vector<int> keys;

protected:
    void keyPressEvent(QKeyEvent* e) override { keys.push_back(e->key()); }
};

class KeyCatchers : public KitWindowTest {
protected:
    KeyCatchers() {
        sinkWidget = new KeySink(window.get());
        line = new QLineEdit(window.get());
        line->setGeometry(60, 10, 200, 24);
        catcher = new QvEscapeKeyCatcher([this] { ++escapes; }, window.get());
        showWindow();
        window->activateWindow();
        sinkWidget->setFocus();
        QApplication::processEvents();
    }
    KeySink* sinkWidget = nullptr;
    QLineEdit* line = nullptr;
    QvEscapeKeyCatcher* catcher = nullptr;
    int escapes = 0;
};

TEST_F(KeyCatchers, EscapeAloneClosesAndIsTaken) {
    ASSERT_TRUE(catcher->active());
    Ev::key(qwindow(), Qt::Key_Escape);
    EXPECT_EQ(escapes, 1);
    EXPECT_TRUE(sinkWidget->keys.empty());
}

TEST_F(KeyCatchers, EscapeWithAModifierGoesOn) {
    for (Qt::KeyboardModifier m :
         {Qt::ShiftModifier, Qt::MetaModifier, Qt::AltModifier, Qt::ControlModifier, Qt::KeypadModifier}) {
        SCOPED_TRACE(static_cast<int>(m));
        sinkWidget->keys.clear();
        Ev::key(qwindow(), Qt::Key_Escape, m);
        EXPECT_EQ(escapes, 0);
        EXPECT_EQ(sinkWidget->keys, std::vector<int>{Qt::Key_Escape});
    }
}

TEST_F(KeyCatchers, AnUpdatedActionIsTheOneCalled) {
    int updated = 0;
    catcher->setOnEscape([&updated] { ++updated; });
    Ev::key(qwindow(), Qt::Key_Escape);
    EXPECT_EQ(escapes, 0);
    EXPECT_EQ(updated, 1);
    // Without an action the key goes on.
    catcher->setOnEscape({});
    Ev::key(qwindow(), Qt::Key_Escape);
    EXPECT_EQ(sinkWidget->keys, std::vector<int>{Qt::Key_Escape});
}

TEST_F(KeyCatchers, OutOfTheTreeItCatchesNothing) {
    delete catcher;
    Ev::key(qwindow(), Qt::Key_Escape);
    EXPECT_EQ(escapes, 0);
    EXPECT_EQ(sinkWidget->keys, std::vector<int>{Qt::Key_Escape});

    // A catcher made later for the shown window watches it once it is shown in it.
    auto* later = new QvEscapeKeyCatcher([this] { ++escapes; }, window.get());
    later->show();
    EXPECT_TRUE(later->active());
    Ev::key(qwindow(), Qt::Key_Escape);
    EXPECT_EQ(escapes, 1);
}

TEST_F(KeyCatchers, SwitchedOffItWatchesNothingAndSwitchedOnItComesFirst) {
    catcher->setWatching(false);
    EXPECT_FALSE(catcher->active());
    Ev::key(qwindow(), Qt::Key_Escape);
    EXPECT_EQ(escapes, 0);
    EXPECT_EQ(sinkWidget->keys, std::vector<int>{Qt::Key_Escape});
    // Shown again inside its window, a switched-off catcher stays off.
    catcher->hide();
    catcher->show();
    EXPECT_FALSE(catcher->active());

    // A catcher made meanwhile comes first until the old one is switched on again.
    int later = 0;
    auto* newer = new QvEscapeKeyCatcher([&later] { ++later; }, window.get());
    newer->show();
    catcher->setWatching(true);
    EXPECT_TRUE(catcher->active());
    Ev::key(qwindow(), Qt::Key_Escape);
    EXPECT_EQ(escapes, 1);
    EXPECT_EQ(later, 0);
    catcher->setWatching(false);
    Ev::key(qwindow(), Qt::Key_Escape);
    EXPECT_EQ(later, 1);
    delete newer;
}

TEST_F(KeyCatchers, UndoInTheFocusedLineEdit) {
    line->setFocus();
    QApplication::processEvents();
    line->insert("abc");
    ASSERT_EQ(line->text(), "abc");
    QKeyEvent undo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(QvTextEditKeys::perform(undo, window.get()));
    EXPECT_EQ(line->text(), "");
    QKeyEvent redo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(QvTextEditKeys::perform(redo, window.get()));
    EXPECT_EQ(line->text(), "abc");
    // Through the window: the catcher takes it and the field undoes.
    Ev::key(qwindow(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(line->text(), "");
    // Focus elsewhere: not ours, the focused widget gets the key.
    sinkWidget->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(QvTextEditKeys::perform(undo, window.get()));
    Ev::key(qwindow(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(sinkWidget->keys, std::vector<int>{Qt::Key_Z});
}

TEST_F(KeyCatchers, TheShortcutsOnALineEdit) {
    line->setFocus();
    QApplication::processEvents();
    line->setText("hello world");
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool handled;
    };
    const Qt::KeyboardModifiers cmd = Qt::ControlModifier;
    // Command-A selects all, Command-C copies, Command-X cuts, Command-V pastes back.
    for (const Case& c : std::vector<Case>{{Qt::Key_A, cmd, true},
                                           {Qt::Key_C, cmd, true},
                                           {Qt::Key_X, cmd, true},
                                           {Qt::Key_V, cmd, true},
                                           {Qt::Key_V, cmd | Qt::ShiftModifier, false},
                                           {Qt::Key_Z, cmd | Qt::AltModifier, false},
                                           {Qt::Key_Z, Qt::MetaModifier, false},
                                           {Qt::Key_Escape, cmd, false}}) {
        SCOPED_TRACE(c.key);
        QKeyEvent e(QEvent::KeyPress, c.key, c.modifiers);
        EXPECT_EQ(QvTextEditKeys::perform(e, window.get()), c.handled);
    }
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "hello world");
    EXPECT_EQ(line->text(), "hello world");

    // Command-Shift-V, Command-Option-Z and Control-Z through the window change nothing.
    line->setText("kept");
    QGuiApplication::clipboard()->setText("pasted");
    Ev::key(qwindow(), Qt::Key_V, cmd | Qt::ShiftModifier);
    Ev::key(qwindow(), Qt::Key_Z, cmd | Qt::AltModifier);
    Ev::key(qwindow(), Qt::Key_Z, Qt::MetaModifier);
    EXPECT_EQ(line->text(), "kept");
}

TEST_F(KeyCatchers, APlainTextEditToo) {
    auto* text = new QPlainTextEdit(window.get());
    text->setGeometry(10, 60, 200, 80);
    text->show();
    text->setFocus();
    QApplication::processEvents();
    text->setPlainText("one two");
    QKeyEvent all(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(QvTextEditKeys::perform(all, window.get()));
    EXPECT_EQ(text->textCursor().selectedText(), "one two");
}

TEST(KeyCatcherModifiers, AsTheHomePlatformNamesThem) {
    EXPECT_EQ(QvTextEditKeys::modifiersOf(Qt::ControlModifier), (KeyModifiers{.command = true}));
    EXPECT_EQ(QvTextEditKeys::modifiersOf(Qt::MetaModifier), (KeyModifiers{.control = true}));
    EXPECT_EQ(QvTextEditKeys::modifiersOf(Qt::AltModifier), (KeyModifiers{.option = true}));
    EXPECT_EQ(QvTextEditKeys::modifiersOf(Qt::ShiftModifier | Qt::KeypadModifier),
              (KeyModifiers{.shift = true}));
}

} // namespace
