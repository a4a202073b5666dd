// A panel of kit controls shown through a graphics proxy, torn down in each order its window, view,
// scene, proxy and the panel itself can go in, while shown and while hidden. Controls look up their
// environment and their window when hidden and as they go, and a watcher does so from every hide,
// from its own destructor and from the destroyed signals of the view, scene and proxy: none of those
// walks may reach a proxy, scene or view on its way out.
#include "KitFixture.h"

#include "kit/DesktopPointerRegistry.h"
#include "kit/OrvaneFader.h"
#include "kit/OrvaneKnob.h"
#include "kit/OrvaneSelector.h"
#include "kit/QvFitToHeight.h"
#include "kit/QvKeyCatchers.h"
#include "kit/ViewEnvironment.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPointer>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace MirelumeTest;
using namespace MirelumeApp;
namespace Registry = MirelumeApp::DesktopPointerRegistry;

// Every walk a control makes up and out of its panel.
bool walk(const QWidget* w) {
    Registry::windowOf(w);
    Registry::clippedWindowRect(w);
    QvTextEditKeys::hostWindowOf(w);
    return ViewEnvironment::get(w, Env::reduceMotion);
}

class Watcher final : public QWidget {
public:
    Watcher(std::shared_ptr<int> walks, QWidget* parent) : QWidget(parent), walks_(std::move(walks)) {
        setMinimumSize(20, 20);
    }
    ~Watcher() override { look(); }

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::Hide) look();
        return QWidget::event(e);
    }

private:
    void look() {
        walk(this);
        ++*walks_;
    }
    std::shared_ptr<int> walks_;
};

// Which object owns the scene. `host`: the scene is the window's child made before the view, so the
// window's teardown takes the scene while the view still shows it. `fit`: a fit-to-height in the
// window makes both that way.
enum class SceneOwner { host, view, test, fit };
enum class Shown { shown, proxyHidden, viewHidden };
const char* const kShownNames[] = {"shown", "proxy hidden", "view hidden"};

struct Rig {
    Rig(SceneOwner owner, Shown shown) {
        host = new QWidget;
        host->resize(320, 240);
        ViewEnvironment::set(host.data(), Env::reduceMotion, true);
        panel = new QWidget;
        auto* column = new QVBoxLayout(panel);
        KnobInputs knobIn;
        knobIn.label = "bright";
        knobIn.value = [this] { return value; };
        knobIn.setValue = [this](float v) { value = v; };
        column->addWidget(knob = new OrvaneKnob(std::move(knobIn)));
        FaderInputs faderIn;
        faderIn.accessibilityLabel = "Mix";
        faderIn.value = [this] { return value; };
        faderIn.setValue = [this](float v) { value = v; };
        column->addWidget(new OrvaneFader(std::move(faderIn)));
        column->addWidget(new OrvaneSelector(
            std::nullopt, OvBinding<int>{[this] { return choice; }, [this](int c) { choice = c; }},
            std::vector<OrvaneOption<int>>{{"FREE", 0}, {"SYNC", 1}}));
        column->addWidget(new Watcher(walks, panel));

        if (owner == SceneOwner::fit) {
            fit = new QvFitToHeight(panel, host.data());
            fit->setGeometry(0, 0, 300, 220);
            view = fit->view();
            scene = view->scene();
            proxy = fit->proxy();
        } else {
            if (owner == SceneOwner::host) scene = new QGraphicsScene(host.data());
            view = new QGraphicsView(host.data());
            view->setGeometry(0, 0, 300, 220);
            if (owner == SceneOwner::view) scene = new QGraphicsScene(view.data());
            if (owner == SceneOwner::test) scene = new QGraphicsScene;
            view->setScene(scene);
            proxy = scene->addWidget(panel);
        }

        // Each of them may be the last to go; the lookup in its wake must find nothing stale.
        for (QObject* dying : {static_cast<QObject*>(view.data()), static_cast<QObject*>(scene.data()),
                               static_cast<QObject*>(proxy.data())})
            QObject::connect(dying, &QObject::destroyed, panel, [this] {
                if (knob) walk(knob);
                ++*walks;
            });

        host->show();
        QApplication::processEvents();
        if (shown == Shown::proxyHidden) proxy->hide();
        if (shown == Shown::viewHidden) view->hide();
        QApplication::processEvents();
    }
    ~Rig() {
        delete host;
        delete scene;
        delete proxy;
        delete panel;
    }

    QPointer<QWidget> host;
    QPointer<QvFitToHeight> fit;
    QPointer<QGraphicsView> view;
    QPointer<QGraphicsScene> scene;
    QPointer<QGraphicsProxyWidget> proxy;
    QPointer<QWidget> panel;
    QPointer<OrvaneKnob> knob;
    float value = 0.5f;
    int choice = 0;
    std::shared_ptr<int> walks = std::make_shared<int>(0);
};

struct Teardown {
    const char* name;
    SceneOwner owner;
    std::function<void(Rig&)> act;
    bool panelLeftAlone; // the panel outlives the teardown, out of any view
};

void runDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

const std::vector<Teardown>& teardowns() {
    static const std::vector<Teardown> table = {
        {"delete the proxy", SceneOwner::test, [](Rig& r) { delete r.proxy; }, false},
        {"delete the scene", SceneOwner::test, [](Rig& r) { delete r.scene; }, false},
        {"delete the view, then the scene", SceneOwner::test,
         [](Rig& r) {
             delete r.view;
             delete r.scene;
         },
         false},
        {"delete only the view", SceneOwner::test, [](Rig& r) { delete r.view; }, true},
        {"delete the view that owns the scene", SceneOwner::view, [](Rig& r) { delete r.view; }, false},
        {"delete the embedded panel", SceneOwner::test, [](Rig& r) { delete r.panel; }, false},
        {"delete the window holding scene and view", SceneOwner::host, [](Rig& r) { delete r.host; }, false},
        {"delete the window holding the view", SceneOwner::view, [](Rig& r) { delete r.host; }, false},
        {"delete the fit", SceneOwner::fit, [](Rig& r) { delete r.fit; }, false},
        {"delete the window holding the fit", SceneOwner::fit, [](Rig& r) { delete r.host; }, false},
        {"close the window holding scene and view", SceneOwner::host,
         [](Rig& r) {
             r.host->setAttribute(Qt::WA_DeleteOnClose);
             r.host->close();
             runDeferredDeletes();
         },
         false},
        {"remove the item from the scene", SceneOwner::test, [](Rig& r) { r.scene->removeItem(r.proxy); },
         true},
        {"take the panel out of its proxy", SceneOwner::test, [](Rig& r) { r.proxy->setWidget(nullptr); },
         true},
    };
    return table;
}

using ProxyTeardown = KitWindowTest;

TEST_F(ProxyTeardown, EveryOrderLeavesNoWalkThroughWhatIsGoing) {
    const auto registered = Registry::registeredCount();
    for (const auto& t : teardowns()) {
        for (Shown shown : {Shown::shown, Shown::proxyHidden, Shown::viewHidden}) {
            SCOPED_TRACE(testing::Message() << t.name << ", " << kShownNames[static_cast<int>(shown)]);
            {
                Rig rig(t.owner, shown);
                ASSERT_TRUE(walk(rig.knob)) << "the panel inherits from the view's window";
                const int before = *rig.walks;
                t.act(rig);
                if (t.panelLeftAlone) {
                    ASSERT_TRUE(rig.panel);
                    // Out of every view: the defaults, not the view's window, its own top-level.
                    EXPECT_FALSE(walk(rig.knob));
                    EXPECT_NE(Registry::windowOf(rig.knob), rig.host->windowHandle());
                    EXPECT_EQ(QvTextEditKeys::hostWindowOf(rig.knob), rig.panel.data());
                } else {
                    EXPECT_FALSE(rig.panel) << "the teardown took the panel";
                    EXPECT_GT(*rig.walks, before) << "walks were made on the way out";
                }
            }
            runDeferredDeletes();
            EXPECT_EQ(Registry::registeredCount(), registered);
        }
    }
}

} // namespace
