// Delivery of plug-in results on the GLib main loop. Callers of a platform service always get
// their callback from the main loop, later than the call that asked for it, never from a worker.
#pragma once

#include <glib.h>

#include <functional>
#include <memory>
#include <utility>

namespace kestrova::platform::plugin {

// Runs `fn` on the default main context at the next iteration, whichever thread calls this.
inline void postToMain(std::function<void()> fn) {
    using Fn = std::function<void()>;
    auto box = std::make_unique<Fn>(std::move(fn));
    // The idle source owns the box from here on and frees it through the destroy notify.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<Fn*>(data))();
            return G_SOURCE_REMOVE;
        },
        box.release(), [](gpointer data) { std::unique_ptr<Fn>(static_cast<Fn*>(data)); });
}

// Posts `callback(value)` to the main loop; a null callback is ignored.
template <class Callback, class Value>
void deliver(Callback callback, Value value) {
    if (!callback)
        return;
    postToMain([callback = std::move(callback), value = std::move(value)]() mutable {
        callback(std::move(value));
    });
}

}  // namespace kestrova::platform::plugin
