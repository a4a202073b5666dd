#include "kit/ViewEnvironment.h"

#include "kit/ProxyCrossing.h"

#include <QCoreApplication>
#include <QGraphicsView>
#include <QPointer>
#include <QWidget>

#include <map>
#include <vector>

namespace MirelumeApp {
namespace {

// Each widget that sets keys owns one store, a child object found by its name.
class EnvironmentStore final : public QObject {
public:
    explicit EnvironmentStore(QWidget* owner) : QObject(owner) { setObjectName(kName); }
    static constexpr const char* kName = "_kit_environment";
    std::map<const void*, std::any> values;
};

EnvironmentStore* storeOf(const QWidget* w, bool create) {
    // Lookups reach widgets that are deleting their children (a panel hidden as its window's scene
    // goes walks up through that window): their places hold null until the window is done.
    for (QObject* child : w->children())
        if (child && child->objectName() == QLatin1String(EnvironmentStore::kName))
            if (auto* s = dynamic_cast<EnvironmentStore*>(child)) return s;
    return create ? new EnvironmentStore(const_cast<QWidget*>(w)) : nullptr;
}

const QWidget* environmentParent(const QWidget* w) {
    if (const QWidget* p = w->parentWidget()) return p;
    // An embedded panel's top-level inherits from the view that shows it.
    return viewEmbedding(w);
}

} // namespace

QEvent::Type EnvironmentChangeEvent::eventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

namespace ViewEnvironment {

const std::any* lookup(const QWidget* w, const void* key) {
    for (; w; w = environmentParent(w)) {
        if (auto* s = storeOf(w, false)) {
            auto it = s->values.find(key);
            if (it != s->values.end()) return &it->second;
        }
    }
    return nullptr;
}

void store(QWidget* w, const void* key, std::any value) { storeOf(w, true)->values[key] = std::move(value); }

void erase(QWidget* w, const void* key) {
    if (auto* s = storeOf(w, false)) s->values.erase(key);
}

void notifySubtree(QWidget* w, const void* key) {
    EnvironmentChangeEvent event(key);
    QPointer<QWidget> alive(w);
    QCoreApplication::sendEvent(w, &event);
    if (!alive) return;
    // Readers may add or delete widgets when told: walk the children as they were, skipping the
    // ones gone since.
    std::vector<QPointer<QWidget>> children;
    for (QObject* child : w->children())
        if (auto* cw = qobject_cast<QWidget*>(child)) children.emplace_back(cw);
    for (const auto& cw : children)
        if (cw) notifySubtree(cw, key);
}

} // namespace ViewEnvironment
} // namespace MirelumeApp
