/*
 * Wraps a closure in a one-shot GLib idle source that runs it, logs what it throws and then frees
 * it.
 */
#include "main_loop.h"

#include <glib.h>

#include <exception>
#include <memory>

namespace kestrova::engine::detail {

namespace {

using Work = std::function<void()>;

gboolean runWork(gpointer data) {
    auto* work = static_cast<Work*>(data);
    try {
        (*work)();
    } catch (const std::exception& e) {
        g_critical("Main-loop callback failed: %s", e.what());
    } catch (...) {
        g_critical("Main-loop callback failed with an unknown exception");
    }
    // Removing the source makes GLib call destroyWork, also after a throw.
    return G_SOURCE_REMOVE;
}

void destroyWork(gpointer data) {
    // The temporary unique_ptr deletes the closure as this statement ends.
    std::unique_ptr<Work>(static_cast<Work*>(data));
}

}  // namespace

void postToMainLoop(std::function<void()> work) {
    auto owned = std::make_unique<Work>(std::move(work));
    // GLib owns the closure from here and frees it through destroyWork.
    g_idle_add_full(G_PRIORITY_DEFAULT, runWork, owned.release(), destroyWork);
}

}  // namespace kestrova::engine::detail
