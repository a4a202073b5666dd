// The Qt editor view in a host that is itself a Qt program: the view joins the host's
// application instead of starting one, leaves the pumping to the host's own loop, follows sizes
// from both sides and cleans up. With the host's Qt on another platform than X11 it refuses.
// One program, two runs: X11Host.* on an X server of the test's own, OffscreenHost.* offscreen.
#include "RunLoopFrame.h"
#include "XvfbServer.h"
#include "qtview/QtPlugView.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vst3;
using vst3qt::QtPlugView;

class Owner final : public FUnknown {
public:
    tresult queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return refs_.add(); }
    uint32 release() override { return refs_.drop(); }
    uint32 references() const { return refs_.value(); }

private:
    RefCount refs_;
};

class FakeClient final : public EditorClient {
public:
    bool hasEditor = false;
    int opens = 0, closes = 0, work = 0;
    std::vector<std::pair<int32, int32>> resized;
    QWidget* editor = nullptr;

    EditorSize editorSize() const override { return {}; }
    bool openEditor(void* container) override {
        ++opens;
        if (!hasEditor) return false;
        editor = new QWidget(static_cast<QWidget*>(container));
        editor->setObjectName(QStringLiteral("editor"));
        return true;
    }
    void closeEditor() override {
        ++closes;
        editor = nullptr;
    }
    void editorResized(int32 width, int32 height) override { resized.emplace_back(width, height); }
    void runMainThreadWork() override { ++work; }
    // Deliveries to the host that came after that turn's work.
    int deliveredAfterWork = 0;
    void deliverToHost() override { deliveredAfterWork += work > deliveredAfterWork ? 1 : 0; }
};

QWidget* Container() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "vst3-editor-container") return w;
    return nullptr;
}

struct View {
    Owner owner;
    FakeClient client;
    testhost::RunLoopFrame frame;
    IPlugView* view = nullptr;

    View() {
        view = QtPlugView::create(client, &owner, [](QWidget* parent) {
            auto* placeholder = new QWidget(parent);
            placeholder->setObjectName(QStringLiteral("placeholder"));
            return placeholder;
        });
        view->setFrame(&frame);
    }
    ~View() {
        if (view) view->release();
    }
    QtPlugView& qt() { return *static_cast<QtPlugView*>(view); }
};

// The "host": its X server and its own Qt application on it.
class X11Host : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = new testsupport::XvfbServer;
        if (!server_->Ready()) return;
        ::setenv("DISPLAY", server_->Display().c_str(), 1);
        static int argc = 3;
        static char a0[] = "qt_host", a1[] = "-platform", a2[] = "xcb";
        static char* argv[] = {a0, a1, a2, nullptr};
        app_ = new QApplication(argc, argv);
    }
    static void TearDownTestSuite() {
        delete app_;
        delete server_;
    }
    void SetUp() override {
        if (app_ == nullptr) GTEST_SKIP() << "no X server";
        hostWindow_ = std::make_unique<QWidget>();
        hostWindow_->resize(2600, 1700);
        hostWindow_->show();
        QCoreApplication::processEvents();
    }
    void* parent() const {
        return reinterpret_cast<void*>(static_cast<std::uintptr_t>(hostWindow_->winId()));
    }
    // The host's own loop, and the run loop it offers the view, until `done` (at most 10 s: a
    // loaded machine is slow, never stuck).
    template <class Done> void runUntil(View& v, Done done) {
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (!done() && std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            v.frame.runFor(10ms);
        }
    }

    static inline testsupport::XvfbServer* server_ = nullptr;
    static inline QApplication* app_ = nullptr;
    std::unique_ptr<QWidget> hostWindow_;
};

TEST_F(X11Host, JoinsTheHostsApplicationAndFollowsSizesFromBothSides) {
    View v;
    EXPECT_EQ(v.owner.references(), 2u); // the view keeps the plug-in alive
    ASSERT_EQ(v.view->attached(parent(), "X11EmbedWindowID"), kResultOk);
    EXPECT_EQ(QCoreApplication::instance(), app_); // no application of its own
    EXPECT_EQ(v.client.opens, 1);
    EXPECT_EQ(v.frame.registrations(), 2u);
    QWidget* container = Container();
    ASSERT_NE(container, nullptr);
    QWidget* placeholder = container->findChild<QWidget*>("placeholder");
    ASSERT_NE(placeholder, nullptr);
    // The plug-in's main-thread work runs on the timer the view registered with the host, and
    // what it has for the host goes out at the end of each turn, outside any host call.
    runUntil(v, [&] { return v.client.work >= 3; });
    EXPECT_GE(v.client.work, 3);
    EXPECT_EQ(v.client.deliveredAfterWork, v.client.work);
    EXPECT_GE(v.frame.timerCalls(), 3u);
    EXPECT_EQ(container->size(), QSize(1280, 760));
    EXPECT_EQ(placeholder->size(), QSize(1280, 760));

    // The editor asks; the host's frame answers with onSize, and everything follows.
    struct Case {
        int32 width, height, expectedWidth, expectedHeight;
    };
    for (const Case& c :
         {Case{1400, 800, 1400, 800}, Case{100, 100, 1100, 700}, Case{9000, 9000, 2560, 1600}}) {
        const std::size_t before = v.frame.resizes();
        EXPECT_TRUE(v.qt().requestSize(c.width, c.height));
        EXPECT_EQ(v.frame.resizes(), before + 1);
        const QSize expected(c.expectedWidth, c.expectedHeight);
        EXPECT_EQ(container->size(), expected);
        EXPECT_EQ(placeholder->size(), expected);
        ASSERT_FALSE(v.client.resized.empty());
        EXPECT_EQ(v.client.resized.back(), std::make_pair(c.expectedWidth, c.expectedHeight));
        ViewRect size{};
        v.view->getSize(&size);
        EXPECT_EQ(size.right - size.left, c.expectedWidth);
    }

    ASSERT_EQ(v.view->removed(), kResultOk);
    EXPECT_EQ(v.client.closes, 1);
    EXPECT_EQ(Container(), nullptr);
    EXPECT_EQ(v.frame.registrations(), 0u);
    EXPECT_EQ(v.view->removed(), kResultFalse); // once only
    v.view->release();
    v.view = nullptr;
    EXPECT_EQ(v.owner.references(), 1u);
}

TEST_F(X11Host, AnEditorOfThePluginsOwnTakesThePlaceholdersPlace) {
    View v;
    v.client.hasEditor = true;
    ASSERT_EQ(v.view->attached(parent(), "X11EmbedWindowID"), kResultOk);
    QWidget* container = Container();
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->findChild<QWidget*>("placeholder"), nullptr);
    ASSERT_NE(v.client.editor, nullptr);
    ViewRect wider{0, 0, 1500, 900};
    EXPECT_EQ(v.view->onSize(&wider), kResultOk);
    EXPECT_EQ(v.client.editor->size(), QSize(1500, 900));
    ASSERT_EQ(v.view->removed(), kResultOk);
    EXPECT_EQ(v.client.closes, 1);
    EXPECT_EQ(Container(), nullptr);
    EXPECT_EQ(v.frame.registrations(), 0u);
}

TEST_F(X11Host, RefusesOtherPlatformsAndASecondAttach) {
    View v;
    EXPECT_EQ(v.view->attached(parent(), "HWND"), kResultFalse);
    EXPECT_EQ(v.view->attached(nullptr, "X11EmbedWindowID"), kResultFalse);
    EXPECT_EQ(v.frame.registrations(), 0u);
    ASSERT_EQ(v.view->attached(parent(), "X11EmbedWindowID"), kResultOk);
    EXPECT_EQ(v.view->attached(parent(), "X11EmbedWindowID"), kResultFalse);
    EXPECT_EQ(v.frame.registrations(), 2u);
    EXPECT_EQ(v.view->removed(), kResultOk);
}

TEST(OffscreenHost, AHostWhoseQtIsNotOnX11GetsNoView) {
    static int argc = 1;
    static char a0[] = "qt_host";
    static char* argv[] = {a0, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    View v;
    EXPECT_EQ(v.view->attached(reinterpret_cast<void*>(std::uintptr_t{0x400001}), "X11EmbedWindowID"),
              kResultFalse);
    EXPECT_EQ(v.frame.registrations(), 0u);
    EXPECT_EQ(v.client.opens, 0);
    EXPECT_EQ(Container(), nullptr);
}

} // namespace
