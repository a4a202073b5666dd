#include "kit/ViewEnvironment.h"

#include <QCoreApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QWidget>

#include <map>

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
    for (QObject* child : w->children())
        if (child->objectName() == QLatin1String(EnvironmentStore::kName))
            if (auto* s = dynamic_cast<EnvironmentStore*>(child)) return s;
    return create ? new EnvironmentStore(const_cast<QWidget*>(w)) : nullptr;
}

const QWidget* environmentParent(const QWidget* w) {
    if (const QWidget* p = w->parentWidget()) return p;
    // An embedded panel's top-level inherits from the view that shows it.
    if (auto* proxy = w->graphicsProxyWidget(); proxy && proxy->scene()) {
        const auto views = proxy->scene()->views();
        if (!views.isEmpty()) return views.first();
    }
    return nullptr;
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
    QCoreApplication::sendEvent(w, &event);
    for (QObject* child : w->children())
        if (auto* cw = qobject_cast<QWidget*>(child)) notifySubtree(cw, key);
}

} // namespace ViewEnvironment
} // namespace MirelumeApp
