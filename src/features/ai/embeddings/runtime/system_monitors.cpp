/*
 * Connects GLib signals to plain callbacks and answers what kind of network is in use. Each
 * monitor passes itself as the signal's user data, so it must stay at one address while connected.
 * A missing system monitor leaves the object inert, and an empty callback is skipped.
 */
#include "features/ai/embeddings/runtime/system_monitors.h"

#include <gio/gio.h>

namespace kestrova::embeddings {

MemoryPressureMonitor::MemoryPressureMonitor(std::function<void()> onPressure)
    : onPressure_(std::move(onPressure)), monitor_(g_memory_monitor_dup_default()) {
    if (monitor_ != nullptr) {
        handler_ = g_signal_connect(monitor_, "low-memory-warning", G_CALLBACK(onWarning), this);
    }
}

MemoryPressureMonitor::~MemoryPressureMonitor() {
    if (monitor_ != nullptr) {
        // The default monitor can outlive this object, so the handler goes first; otherwise a
        // later signal would reach a destroyed object.
        g_signal_handler_disconnect(monitor_, handler_);
        g_object_unref(monitor_);
    }
}

void MemoryPressureMonitor::onWarning(GMemoryMonitor*, int, gpointer self) {
    auto* monitor = static_cast<MemoryPressureMonitor*>(self);
    if (monitor->onPressure_) {
        monitor->onPressure_();
    }
}

NetworkKindMonitor::NetworkKindMonitor(std::function<void()> onChange)
    : onChange_(std::move(onChange)), monitor_(g_network_monitor_get_default()) {
    if (monitor_ != nullptr) {
        // Unlike the dup call above, this getter gives a borrowed reference, so one is taken here
        // to match the unref in the destructor.
        g_object_ref(monitor_);
        handler_ = g_signal_connect(monitor_, "network-changed", G_CALLBACK(onChanged), this);
    }
}

NetworkKindMonitor::~NetworkKindMonitor() {
    if (monitor_ != nullptr) {
        g_signal_handler_disconnect(monitor_, handler_);
        g_object_unref(monitor_);
    }
}

ai::NetworkKind NetworkKindMonitor::current() const {
    if (monitor_ == nullptr) {
        return ai::NetworkKind::unknown;
    }
    // Asked afresh on every call. Availability comes first, because the metered flag says nothing
    // useful without a network.
    if (!g_network_monitor_get_network_available(monitor_)) {
        return ai::NetworkKind::offline;
    }
    return g_network_monitor_get_network_metered(monitor_) ? ai::NetworkKind::metered
                                                           : ai::NetworkKind::unmetered;
}

void NetworkKindMonitor::onChanged(GNetworkMonitor*, int, gpointer self) {
    auto* monitor = static_cast<NetworkKindMonitor*>(self);
    if (monitor->onChange_) {
        monitor->onChange_();
    }
}

}  // namespace kestrova::embeddings
