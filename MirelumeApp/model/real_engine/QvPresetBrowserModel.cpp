#include "model/QvPresetBrowserModel.h"

#include <cstdint>
#include <utility>

namespace MirelumeApp {

namespace {

// The plug-in whose shadow the model reads and writes: none when detached or absent.
void* shadowPlugin(const QvEngineFacade& facade) {
    return facade.pluginDetached() ? nullptr : facade.attachedPlugin();
}

} // namespace

QvPresetBrowserModel::QvPresetBrowserModel(const std::shared_ptr<QvEngineFacade>& facade,
                                           QvPresetBrowserStore store)
    : store_(std::move(store)), facade_(facade) {
    if (facade) tracker_.baseline = facade->patch().params.get();

    std::optional<std::string> initial;
    if (facade) {
        if (void* plugin = shadowPlugin(*facade)) {
            // The port's text lives in a buffer the next call overwrites: copy it at once.
            const char* shadow = facade->port().getPresetNameShadow(plugin);
            if (shadow && *shadow) initial = std::string(shadow);
        }
    }
    setCurrentName(std::move(initial));

    userPresetNames.set(store_.list());

    if (!facade) return;
    // The value the facade holds now is the one the shadow was just read for; only later restores
    // replace the name.
    bag_.push_back(facade->hostRestoredPresetName.subscribe(
        [this](const std::optional<std::string>& name) {
            auto live = facade_.lock();
            if (!live) return;
            takeBaseline(*live);
            setCurrentName(name);
        },
        {.dropFirst = 1}));
    bag_.push_back(facade->patch().params.subscribe(
        [this](const OrvaneKit::OrvanePresetParams& params) { patchChanged(params); }));
}

QvPresetBrowserModel::~QvPresetBrowserModel() {
    debounce_.cancel();
    bag_.clear();
}

void QvPresetBrowserModel::setCurrentName(std::optional<std::string> name) {
    currentName_.set(std::move(name));
    auto facade = facade_.lock();
    if (!facade) return;
    void* plugin = shadowPlugin(*facade);
    if (!plugin) return;
    const std::optional<std::string>& now = currentName_.get();
    facade->port().setPresetNameShadow(plugin, now ? now->c_str() : "");
}

void QvPresetBrowserModel::takeBaseline(QvEngineFacade& facade) {
    tracker_.baseline = facade.patch().params.get();
    tracker_.isDirty = false;
    isDirty.set(false);
}

void QvPresetBrowserModel::loadFactoryPreset(int index, const std::string& name) {
    auto facade = facade_.lock();
    if (!facade) return;
    facade->loadFactoryPreset(index);
    takeBaseline(*facade);
    setCurrentName(name);
}

void QvPresetBrowserModel::syncAfterExternalApply(const std::string& name) {
    auto facade = facade_.lock();
    if (!facade) return;
    takeBaseline(*facade);
    setCurrentName(name);
    facade->forgetRememberedModKinds();
    facade->modRevision.set(facade->modRevision.get() + 1);
    facade->refreshSnapshot();
    facade->scheduleReseed();
}

void QvPresetBrowserModel::stepFactoryPreset(int delta) {
    auto facade = facade_.lock();
    if (!facade) return;
    QvPluginPort& port = facade->port();
    const auto target = factoryStepTarget(
        port.factoryPresetCount(), [&port](int i) { return port.factoryPresetName(i); }, currentName(),
        delta);
    if (!target) return;
    // Copied before loading: the port's text may not outlive its next call.
    const std::string name = port.factoryPresetName(*target);
    loadFactoryPreset(*target, name);
}

void QvPresetBrowserModel::patchChanged(const OrvaneKit::OrvanePresetParams& params) {
    // Every change restarts the wait; only the last patch of a burst is compared.
    pending_ = params;
    debounce_ = foundation::MainQueue::main().startTimer(kDirtyDebounceSeconds, [this] { compare(); });
}

void QvPresetBrowserModel::compare() {
    debounce_.cancel();
    // A patch still waiting when the facade went is not compared: the sound it belonged to is gone.
    if (!pending_ || facade_.expired()) return;
    const bool dirty = !(*pending_ == tracker_.baseline);
    pending_.reset();
    tracker_.isDirty = dirty;
    isDirty.set(dirty);
}

std::optional<int> factoryStepTarget(int count, const std::function<const char*(int)>& nameAt,
                                     const std::optional<std::string>& name, int delta) {
    if (count < 1) return std::nullopt;
    if (name) {
        for (int i = 0; i < count; ++i) {
            const char* candidate = nameAt(i);
            if (candidate && *name == candidate) {
                // In 64 bits so no delta can overflow on the way.
                const std::int64_t n = count;
                return static_cast<int>(((static_cast<std::int64_t>(i) + delta) % n + n) % n);
            }
        }
    }
    return delta < 1 ? count - 1 : 0;
}

} // namespace MirelumeApp
