// The plug-in registry of one engine view: plug-ins register typed service objects through a
// registrar, and libmindcore (or a test) finds them by interface. A service interface names itself
// with `static constexpr const char* kServiceName`, so look-ups work across shared libraries.
#pragma once

#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kestrova::engine {

class PluginRegistry;

// Handed to one plug-in's registration function.
class PluginRegistrar {
  public:
    PluginRegistrar(PluginRegistry& registry, std::string pluginName, GtkWidget* view)
        : registry_(registry), pluginName_(std::move(pluginName)), view_(view) {}

    const std::string& pluginName() const { return pluginName_; }
    // The engine view the plug-in serves (may be null in headless tests).
    GtkWidget* view() const { return view_; }
    PluginRegistry& registry() const { return registry_; }

    template <class T>
    void provide(std::shared_ptr<T> service);

  private:
    PluginRegistry& registry_;
    std::string pluginName_;
    GtkWidget* view_;
};

class PluginRegistry {
  public:
    explicit PluginRegistry(GtkWidget* view = nullptr) : view_(view) {}

    // One registrar per plug-in name; the registry remembers the order of the requests.
    std::shared_ptr<PluginRegistrar> registrarForPlugin(const std::string& pluginName) {
        std::lock_guard lock(mutex_);
        order_.push_back(pluginName);
        return std::make_shared<PluginRegistrar>(*this, pluginName, view_);
    }

    // Plug-in names in the order their registrars were requested.
    std::vector<std::string> registeredPlugins() const {
        std::lock_guard lock(mutex_);
        return order_;
    }

    // Registers (or replaces, e.g. with a fake in tests) the service for interface T.
    template <class T>
    void provide(std::shared_ptr<T> service) {
        std::lock_guard lock(mutex_);
        services_[T::kServiceName] = std::move(service);
    }

    // The service for interface T, or null when no plug-in provides it.
    template <class T>
    std::shared_ptr<T> find() const {
        std::lock_guard lock(mutex_);
        auto it = services_.find(T::kServiceName);
        if (it == services_.end())
            return nullptr;
        return std::static_pointer_cast<T>(it->second);
    }

    GtkWidget* view() const { return view_; }

  private:
    GtkWidget* view_;
    mutable std::mutex mutex_;
    std::vector<std::string> order_;
    std::map<std::string, std::shared_ptr<void>> services_;
};

template <class T>
void PluginRegistrar::provide(std::shared_ptr<T> service) {
    registry_.provide<T>(std::move(service));
}

}  // namespace kestrova::engine
